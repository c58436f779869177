#!/usr/bin/env python3
"""Makes the wheel of the Python package for Windows with Python's standard
library alone: the package's files with quorvantidel.dll beside them, and the
metadata pip reads (WHEEL, METADATA, RECORD). The same input gives the same
file, byte for byte.

    make_wheel.py PACKAGE_DIR DLL VERSION OUTPUT_DIR
"""

import base64
import hashlib
import os
import sys
import zipfile

NAME = "quorvantidel"
TAG = "py3-none-win_amd64"
# Zip entries carry a date: the earliest one zip knows, so that a build is reproducible.
STAMP = (1980, 1, 1, 0, 0, 0)


def record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}"


def metadata(version):
    return (f"Metadata-Version: 2.1\nName: {NAME}\nVersion: {version}\n"
            "Summary: The Quorvantidel broadband light source from Python scripts, over its C interface\n"
            "License: GPL-3.0-or-later\nRequires-Python: >=3.10\n"
            "Classifier: Operating System :: Microsoft :: Windows\n"
            "Classifier: License :: OSI Approved :: GNU General Public License v3 or later (GPLv3+)\n")


def wheel_file():
    return f"Wheel-Version: 1.0\nGenerator: {NAME} make_wheel.py\nRoot-Is-Purelib: false\nTag: {TAG}\n"


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    package_dir, dll, version, output_dir = sys.argv[1:]
    files = []  # (path in the wheel, bytes)
    for name in sorted(os.listdir(package_dir)):
        if name.endswith((".py", ".pyi")) or name == "py.typed":
            with open(os.path.join(package_dir, name), "rb") as f:
                files.append((f"{NAME}/{name}", f.read()))
    with open(dll, "rb") as f:
        files.append((f"{NAME}/{NAME}.dll", f.read()))
    info = f"{NAME}-{version}.dist-info"
    files.append((f"{info}/METADATA", metadata(version).encode()))
    files.append((f"{info}/WHEEL", wheel_file().encode()))
    files.append((f"{info}/top_level.txt", f"{NAME}\n".encode()))
    record = "\n".join(record_line(path, data) for path, data in files) + f"\n{info}/RECORD,,\n"
    files.append((f"{info}/RECORD", record.encode()))

    os.makedirs(output_dir, exist_ok=True)
    wheel = os.path.join(output_dir, f"{NAME}-{version}-{TAG}.whl")
    with zipfile.ZipFile(wheel + ".part", "w", zipfile.ZIP_DEFLATED) as archive:
        for path, data in files:
            entry = zipfile.ZipInfo(path, STAMP)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o644 << 16
            archive.writestr(entry, data)
    os.replace(wheel + ".part", wheel)


if __name__ == "__main__":
    main()

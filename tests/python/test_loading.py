"""Where the package finds its library: beside itself first, then the
system's, then the file QUORVANTIDEL_LIBRARY names; when none loads, the
ImportError names every place tried."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest
import quorvantidel as qv
import quorvantidel._library as L

LIBRARY_NAME = "quorvantidel.dll" if sys.platform == "win32" else "libquorvantidel.so.0"
SHOW_LIBRARY = "import quorvantidel._library as L; print(L.lib._name)"


def package_without_library(folder):
    """A copy of the package's Python files alone, in folder/quorvantidel."""
    built = Path(qv.__file__).parent
    copy = folder / "quorvantidel"
    copy.mkdir()
    for file in built.iterdir():
        if file.suffix in (".py", ".pyi"):
            shutil.copy(file, copy)
    return built / LIBRARY_NAME


def import_in(folder, **environment):
    env = {k: v for k, v in os.environ.items() if k != "QUORVANTIDEL_LIBRARY"}
    env.update(environment, PYTHONPATH=str(folder))
    return subprocess.run([sys.executable, "-c", SHOW_LIBRARY], capture_output=True, text=True, env=env, timeout=60)


def test_the_library_beside_the_package_is_taken_first(tmp_path):
    library = package_without_library(tmp_path)
    shutil.copy(library, tmp_path / "quorvantidel")
    done = import_in(tmp_path, QUORVANTIDEL_LIBRARY=str(tmp_path / "elsewhere.so"))
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == str(tmp_path / "quorvantidel" / LIBRARY_NAME)


@pytest.fixture
def no_system_library():
    """The system's library comes before QUORVANTIDEL_LIBRARY: these cases need a machine without one."""
    for place in L.SYSTEM_PLACES:
        # In a process of its own: this one has the build's library loaded under its soname.
        tried = subprocess.run([sys.executable, "-c", f"import ctypes; ctypes.CDLL({place!r})"], capture_output=True)
        if tried.returncode == 0:
            pytest.skip(f"the system's library loads from {place}")


def test_without_one_beside_it_quorvantidel_library_names_it(tmp_path, no_system_library):
    library = package_without_library(tmp_path)
    done = import_in(tmp_path, QUORVANTIDEL_LIBRARY=str(library))
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == str(library)


def test_when_none_loads_the_import_error_names_every_place_tried(tmp_path, no_system_library):
    package_without_library(tmp_path)
    done = import_in(tmp_path, QUORVANTIDEL_LIBRARY=str(tmp_path / "missing.so"))
    assert done.returncode != 0
    message = done.stderr.strip().splitlines()[-1]
    assert message.startswith(f"ImportError: quorvantidel cannot load its library {LIBRARY_NAME}; tried ")
    for place in (tmp_path / "quorvantidel" / LIBRARY_NAME, LIBRARY_NAME, tmp_path / "missing.so"):
        assert f"{place}: " in message, message
    unset = import_in(tmp_path)
    assert "QUORVANTIDEL_LIBRARY: not set" in unset.stderr

"""A Tango database of a test's or a bench's own: a MariaDB server in a
temporary folder (its own socket, its own port on 127.0.0.1, run as the
current user, none of the machine's configuration files read), Tango's tables
from the tango-db package's installation script, and Tango's database server
DataBaseds on a free port. Servers and clients reach it with
TANGO_HOST=127.0.0.1:<port> (env()).

Run alone, it starts everything, prints how long each step took and stops:

    /usr/bin/python3 tests/tango/private_database.py
"""

import getpass
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python_support"))
from device_server import DeviceServer, free_port  # noqa: E402
from processes import start_process, stop_process  # noqa: E402

TANGO_SCHEMA = "/usr/share/dbconfig-common/data/tango-db/install/mysql"
DATABASE_SERVER = "/usr/lib/tango/DataBaseds"
# The schema script registers the database server as DataBaseds/2.
DATABASE_INSTANCE = "2"
# DataBaseds connects over TCP as this user; MYSQL_HOST takes host:port.
SQL_USER, SQL_PASSWORD = "tango", "tango"
START_DEADLINE_S = 60
# A small redo log: 20 MB in the temporary folder rather than 110, which
# takes seconds to write while other work keeps the disk busy.
SMALL_INNODB = ("--innodb-log-file-size=4M", "--innodb-buffer-pool-size=16M")


def program(name):
    """A MariaDB program, also where /usr/sbin is not on the PATH."""
    return shutil.which(name) or shutil.which(name, path="/usr/sbin:/usr/bin")


class PrivateDatabase:
    """Everything runs below `folder`; stop() ends it in reverse order. The
    seconds each step took are in `timings`."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self.socket = str(self.folder / "mariadb.sock")
        self.sql_port = free_port()
        self.mariadb = None
        self.database_server = None
        self.timings = {}
        try:
            self.timed("mariadb-install-db", self.install_mariadb)
            self.timed("mariadbd start", self.start_mariadb)
            self.timed("Tango schema", self.load_tango_schema)
            self.timed("DataBaseds start", self.start_database_server)
        except BaseException:
            self.stop()
            raise

    def timed(self, step, function):
        start = time.monotonic()
        function()
        self.timings[step] = time.monotonic() - start

    def install_mariadb(self):
        subprocess.run([program("mariadb-install-db"), "--no-defaults", f"--datadir={self.folder / 'data'}",
                        f"--user={getpass.getuser()}", "--auth-root-authentication-method=socket",
                        "--skip-test-db", *SMALL_INNODB],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)

    def start_mariadb(self):
        self.mariadb = start_process(
            [program("mariadbd"), "--no-defaults", f"--datadir={self.folder / 'data'}",
             f"--socket={self.socket}", f"--port={self.sql_port}", "--bind-address=127.0.0.1",
             f"--user={getpass.getuser()}", f"--pid-file={self.folder / 'mariadb.pid'}",
             f"--log-error={self.folder / 'mariadb.log'}", "--skip-name-resolve", *SMALL_INNODB],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + START_DEADLINE_S
        while self.sql("SELECT 1", check=False).returncode != 0:
            if self.mariadb.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("mariadbd did not start:\n" + (self.folder / "mariadb.log").read_text())
            time.sleep(0.05)

    def sql(self, statements, database=None, check=True):
        """Runs SQL text as the server's root user over its socket."""
        return subprocess.run([program("mariadb"), "--no-defaults", f"--socket={self.socket}", "--user=root",
                               *([database] if database else [])],
                              input=statements, text=True, capture_output=True, check=check, timeout=120)

    def load_tango_schema(self):
        self.sql("CREATE DATABASE tango;"
                 f"CREATE USER '{SQL_USER}'@'127.0.0.1' IDENTIFIED BY '{SQL_PASSWORD}';"
                 f"GRANT ALL ON tango.* TO '{SQL_USER}'@'127.0.0.1';")
        self.sql(Path(TANGO_SCHEMA).read_text(), database="tango")

    def start_database_server(self):
        port = free_port()
        self.tango_host = f"127.0.0.1:{port}"
        self.database_server = DeviceServer(
            DATABASE_SERVER, DATABASE_INSTANCE, self.folder, port=port,
            env={"MYSQL_HOST": f"127.0.0.1:{self.sql_port}", "MYSQL_USER": SQL_USER,
                 "MYSQL_PASSWORD": SQL_PASSWORD, "TANGO_HOST": self.tango_host})

    def env(self):
        """The environment a server or client of this database needs."""
        return {"TANGO_HOST": self.tango_host}

    def pids(self):
        return [p.pid for p in (self.mariadb, self.database_server and self.database_server.process) if p]

    def stop(self):
        if self.database_server:
            self.database_server.stop()
        if self.mariadb:
            stop_process(self.mariadb, timeout=60)


def main():
    with tempfile.TemporaryDirectory() as folder:
        start = time.monotonic()
        database = PrivateDatabase(folder)
        total = time.monotonic() - start
        try:
            for step, seconds in database.timings.items():
                print(f"{step:20} {seconds * 1000:7.0f} ms")
            print(f"{'together':20} {total * 1000:7.0f} ms   TANGO_HOST={database.tango_host}")
        finally:
            database.stop()


if __name__ == "__main__":
    main()

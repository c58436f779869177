"""One call at a time on a source, from any thread of the script.

The library's call runs in a worker thread while the script's thread waits in
short steps, so that Ctrl+C (KeyboardInterrupt, which reaches a script only in
Python code) comes at once: it cancels the call through the library, which
stops it at its next command and puts the instrument back, and is raised once
the call has ended. A call waiting for another thread's call waits here, not in
the library, so Ctrl+C ends its wait without touching the other call.

Closing is decided under the same lock the calls take: a call queued behind
close() finds the source closed and never reaches the port. The call in flight
is cancelled and waited for (up to 10 s); a longer one, or the one whose
callback closes, closes the source itself when it ends."""

import threading

from . import _library as L
from ._errors import CLOSED, Error, raise_for

# How often a waiting thread looks for Ctrl+C and for what a call has to tell.
LOOK_EVERY_S = 0.02
CLOSE_WAIT_S = 10.0


class Worker:
    """A call of the library in a thread of its own: its code and, for a
    failure, the message, read in the same thread right after (without a
    handle, why this thread's opening failed)."""

    def __init__(self, call, handle):
        self.code = L.OK
        self.message = ""
        self.error = None
        self._call = call
        self._handle = handle
        self._done = threading.Event()
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        try:
            self.code = self._call()
            if self.code != L.OK:
                self.message = L.last_error(self._handle)
        except BaseException as error:  # reaches the script's thread
            self.error = error
        finally:
            self._done.set()

    def wait(self, step):
        return self._done.wait(step)

    def wait_to_end(self, cancel=None):
        """Waits for the call's end whatever else comes meanwhile (a second
        Ctrl+C). cancel() is repeated meanwhile: a cancel stops only a call
        that has begun, and the worker may not have reached the library yet."""
        while True:
            try:
                while not self._done.is_set():
                    if cancel:
                        cancel()
                    self._done.wait(LOOK_EVERY_S)
                return
            except KeyboardInterrupt:
                continue


class Calls:
    """The calls on one source (a handle of the library)."""

    def __init__(self, handle):
        self.handle = handle
        self._lock = threading.Lock()  # one call at a time
        self._state = threading.Lock()  # guards the fields below
        self._caller = None  # the thread whose call holds the lock
        self._closed = False
        self._close_pending = False

    @property
    def closed(self):
        return self._closed

    def _acquire(self):
        if self._caller == threading.get_ident():
            raise Error("The Source is in a call already: a callback of that call cannot use it")
        # In short steps: Ctrl+C ends the wait.
        while not self._lock.acquire(timeout=LOOK_EVERY_S):
            pass

    def _release(self):
        with self._state:
            self._caller = None
            pending = self._close_pending
        try:
            if pending:
                self._close_now()
        finally:
            self._lock.release()

    def run(self, call, between=None):
        """Runs call(handle) -> code of the library in a worker; raises for its
        failure. between() runs in this thread while the call goes on; what it
        raises stops the call as Ctrl+C does and reaches the script."""
        self._acquire()
        try:
            if self._closed:
                raise Error(CLOSED)
            with self._state:
                self._caller = threading.get_ident()
            worker = Worker(lambda: call(self.handle), self.handle)
            try:
                while not worker.wait(LOOK_EVERY_S):
                    if self._closed:
                        # Closed meanwhile (another thread, a callback): the call stops.
                        L.lib.qv_cancel(self.handle)
                    if between:
                        between()
            except BaseException:
                # No other call of this source runs meanwhile: this thread holds the lock.
                worker.wait_to_end(lambda: L.lib.qv_cancel(self.handle))
                raise
        finally:
            self._release()
        if worker.error:
            raise worker.error
        if self._closed:
            raise Error(CLOSED)
        if worker.code != L.OK:
            raise_for(worker.code, worker.message)

    def read(self, read):
        """read(handle) for what the library knows without asking the
        instrument: once no other thread's call runs, or at once from a
        callback of this thread's call."""
        if self._caller == threading.get_ident():
            if self._closed:
                raise Error(CLOSED)
            return read(self.handle)
        self._acquire()
        try:
            if self._closed:
                raise Error(CLOSED)
            return read(self.handle)
        finally:
            self._lock.release()

    def release(self, call):
        """call() once no call runs, also once the source is closed: what a
        recording took is given back. From a callback of this thread's call it
        is left to the source's close."""
        if self._caller == threading.get_ident():
            return
        self._acquire()
        try:
            call()
        finally:
            self._lock.release()

    def close(self):
        with self._state:
            if self._closed:
                return
            self._closed = True
            calling = self._caller == threading.get_ident()
            if calling:
                self._close_pending = True
        # The call in flight stops at its next command.
        L.lib.qv_cancel(self.handle)
        if calling:
            return
        if self._lock.acquire(timeout=CLOSE_WAIT_S):
            try:
                self._close_now()
            finally:
                self._lock.release()
            return
        with self._state:
            self._close_pending = True
        # The call may have ended meanwhile.
        if self._lock.acquire(blocking=False):
            try:
                self._close_now()
            finally:
                self._lock.release()

    def _close_now(self):
        """Under the lock: hands the instrument back and lets go of the handle."""
        with self._state:
            handle, self.handle = self.handle, None
            self._close_pending = False
        if handle is not None:
            L.lib.qv_close(handle)

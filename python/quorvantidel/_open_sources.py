"""The Sources a script has opened, so that the interpreter's exit closes every
one still open: a daemon thread inside a call (a recording) is stopped at its
next command and the instrument handed back, instead of the process ending
under it with the instrument left under remote control."""

import atexit
import threading
import weakref

_opened = weakref.WeakSet()
_guard = threading.Lock()


def note_opened(source):
    with _guard:
        _opened.add(source)


def _close_all():
    with _guard:
        opened = list(_opened)
    for source in opened:
        source.close()


atexit.register(_close_all)

"""The package's exceptions, with the command line's messages: one subclass of
Error for each kind of failure the command line tells by its exit status."""

from . import _library as L


class Error(Exception):
    """Any failure of a call on the instrument, with the command line's message."""


class PortError(Error):
    """The port cannot be opened (the message says why and what to do), or no
    supported instrument answers on it."""


class NoAnswer(Error):
    """The instrument does not answer."""


class Refused(Error):
    """The instrument refused the command, or reported a fault."""


class Lost(Error):
    """The instrument went away (unplugged, switched off). The Source finds it
    again by itself once it is back; Source.wait_for_instrument() waits for that."""


for _class in (Error, PortError, NoAnswer, Refused, Lost):
    _class.__module__ = "quorvantidel"

CLOSED = "The Source is closed"

_BY_CODE = {
    L.ERROR_PORT: PortError,
    L.ERROR_NO_ANSWER: NoAnswer,
    L.ERROR_REFUSED: Refused,
    L.ERROR_LOST: Lost,
    L.ERROR_ARGUMENT: ValueError,
}


def raise_for(code, message):
    """Raises the exception for a failed call's code."""
    if code == L.ERROR_CLOSED:
        raise Error(CLOSED)
    if code == L.ERROR_CANCELLED:
        raise KeyboardInterrupt
    raise _BY_CODE.get(code, Error)(message)

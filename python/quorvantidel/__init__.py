"""The Quorvantidel light source from a Python script, over the C interface of its programs.

    import quorvantidel as qv
    with qv.Source("/dev/ttyUSB0") as src:     # qv.Source() takes the saved port
        src.remote()
        src.sld[1].on()
        print(src.status())

Every call on the instrument lets the script's other threads run while it
waits, and Ctrl+C (KeyboardInterrupt) stops a long call at its next command,
after putting the instrument back as the command line does.
"""

from ._errors import Error, Lost, NoAnswer, PortError, Refused
from ._monitor import Monitor
from ._recording import Recording
from ._source import Sld, SldList, Source

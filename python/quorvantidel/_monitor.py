"""The measured values of one SLD as a named tuple."""

import collections

Monitor = collections.namedtuple("Monitor", ["I_TEC", "T_REAL", "I_REAL", "IPD_REAL"], module="quorvantidel")
Monitor.__doc__ = "The measured values of one SLD, as the window shows them: I_TEC [A], T_REAL [Ohm], I_REAL [mA], IPD_REAL [uA]."

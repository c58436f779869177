"""Every number a script gives is checked for being finite and in range before
it becomes a duration."""

import math


def seconds(name, value, *, none=None, positive=False):
    """value as float seconds; none stands for None. ValueError for a value
    that is not finite, negative, or (positive) not more than 0."""
    if value is None and none is not None:
        return none
    number = float(value)
    if not math.isfinite(number):
        raise ValueError(f"The {name} must be a finite number of seconds, not {value!r}")
    if positive and number <= 0:
        raise ValueError(f"The {name} must be more than 0 seconds")
    if number < 0:
        raise ValueError(f"The {name} must be 0 seconds or more, not {value!r}")
    return number

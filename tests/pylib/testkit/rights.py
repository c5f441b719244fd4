"""The player as most users run it: without the right to realtime
scheduling or to raise a thread's priority.  Root drops CAP_SYS_NICE from
what the program may have and sets RLIMIT_RTPRIO and RLIMIT_NICE to 0; any
other user only lowers the limits, which it may."""

import os
import shutil

_LIMITS = ["prlimit", "--rtprio=0", "--nice=0", "--"]


def without_realtime_unavailable():
    """Why the player cannot be run without realtime rights here, or
    None."""
    for tool in ("setpriv", "prlimit"):
        if shutil.which(tool) is None:
            return "%s is not installed" % tool
    return None


def without_realtime():
    """The command prefix that runs a program without realtime rights."""
    if os.geteuid() == 0:
        return ["setpriv", "--bounding-set=-sys_nice"] + _LIMITS
    return list(_LIMITS)

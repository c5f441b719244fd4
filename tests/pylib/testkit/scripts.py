"""Tone scripts and what the player makes of them: the CR LF lines, the
stop file, the name rule, the pitch it sounds and its error report."""

STOP_FILE = "STPSND.ELE"
# The longest script name the player uses.
NAME_LIMIT = 79
# The PC's timer clock; the player sounds it divided by a whole number.
TIMER_HZ = 1193181

# The offset in "Runtime error NNN at 0001:OOOO." of each check.
OPEN, READ, END_TEST, REOPEN, CLOSE = 1, 2, 3, 4, 5


def crlf(*lines):
    """A script of `lines` with CR LF line ends."""
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


# Lines of 10 ms: the player looks at the keys and the stop file after
# each, without end.
SHORT_LINES = crlf("TONE 440 1", "TONE 880 1")
# One tone of ten seconds: a long wait.
TEN_SECONDS = crlf("TONE 440 1000")


def heard_hz(frequency):
    """The pitch sounded for a script frequency: the timer's clock divided
    by the truncated divisor."""
    return TIMER_HZ / (TIMER_HZ // frequency)


def report(number, offset):
    """The player's report of error `number` at the check `offset`."""
    return ("Runtime error %03d at 0001:%04X.\r\n"
            % (number, offset)).encode("ascii")

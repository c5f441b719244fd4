"""The one analyser of recorded sound: the segments of steady pitch in a
recorded square wave, where each begins and ends, its pitch, gaps and
phase jumps.

The player's pitch changes continue the wave's phase, so the crossings of
each segment lie on a straight line of crossing count against time, and a
change lies where the lines of the two segments meet: far finer than a
period.  Crossings are taken around the middle between the extremes, so a
recording with an offset reads as one without."""

# The rate of the player's live output (its devices and the sound
# server's sink).
PLAYER_RATE = 48000


class Segment:
    """A stretch of one pitch: start and end in samples, pitch in Hz, and
    `span`, the samples between the crossings its pitch was measured
    over."""

    def __init__(self, start, end, hz, span):
        self.start, self.end, self.hz, self.span = start, end, hz, span

    def __repr__(self):
        return "Segment(%.1f..%.1f, %.2f Hz)" % (self.start, self.end, self.hz)


def zero_crossings(samples, threshold, middle=0.0):
    """Where the wave passes `middle` on its way between `middle` -
    `threshold` and `middle` + `threshold`, in samples (interpolated).  The
    hysteresis keeps the small ripples of a band-limited edge and the noise
    floor out."""
    crossings = []
    side, last_beyond = 0, 0
    for index, value in enumerate(samples):
        if value > middle + threshold:
            now = 1
        elif value < middle - threshold:
            now = -1
        else:
            continue
        if now != side and side != 0:
            crossings.append(
                _interpolate_crossing(samples, middle, last_beyond, index))
        side, last_beyond = now, index
    return crossings


def _interpolate_crossing(samples, middle, begin, end):
    """The crossing of `middle` between samples[begin] and samples[end],
    which lie on opposite sides of it: the first change of side in
    between."""
    for index in range(begin + 1, end + 1):
        a, b = samples[index - 1] - middle, samples[index] - middle
        if b == 0:
            continue
        if (a < 0) != (b < 0) or a == 0:
            return index - 1 + a / (a - b)
    return float(end)


def fit_line(points):
    """Least squares n = slope * t + intercept over (t, n) pairs."""
    count = len(points)
    mean_t = sum(t for t, _ in points) / count
    mean_n = sum(n for _, n in points) / count
    var = sum((t - mean_t) ** 2 for t, _ in points)
    cov = sum((t - mean_t) * (n - mean_n) for t, n in points)
    slope = cov / var
    return slope, mean_n - slope * mean_t


def _runs_of_equal_half_periods(crossings, tolerance):
    """Index ranges [first, last] of crossings between which every half
    period agrees with the one before it.  The half period that holds a
    change differs from both neighbours and is left out, unless the change
    falls so near a crossing that it hardly shows."""
    runs, first = [], 0
    for index in range(1, len(crossings) - 1):
        before = crossings[index] - crossings[index - 1]
        half = crossings[index + 1] - crossings[index]
        if abs(half - before) > tolerance * before:
            runs.append((first, index))
            first = index
    runs.append((first, len(crossings) - 1))
    return [run for run in runs if run[1] - run[0] >= 3]


class ToneAnalysis:
    """The segments of a recorded square wave of changing pitch, with
    `rate` samples a second.  A recording whose extremes lie within
    `floor` of its middle is silence."""

    def __init__(self, samples, rate=PLAYER_RATE, tolerance=0.03, floor=0):
        high = max(samples, default=0)
        low = min(samples, default=0)
        self.rate = rate
        self.middle = (high + low) / 2
        self.peak = (high - low) / 2 if (high - low) / 2 > floor else 0
        self.samples = samples
        self.crossings = []
        self.onset = None
        if self.peak:
            self.crossings = zero_crossings(samples, self.peak * 0.3,
                                            self.middle)
            self.onset = next(
                (i for i, v in enumerate(samples)
                 if abs(v - self.middle) > self.peak * 0.5), None)
        self.lines = []
        self.segments = []
        self.misfits = []  # the worst distance of each segment from its line
        for first, last in _runs_of_equal_half_periods(self.crossings,
                                                       tolerance):
            # The crossings at either end may belong to the half period that
            # holds a change: only the inner ones make the line.
            inner = range(first + 1, last) if last - first >= 5 else range(
                first, last + 1)
            points = [(self.crossings[n], n) for n in inner]
            slope, intercept = fit_line(points)
            worst = max(abs(n - (slope * t + intercept)) for t, n in points)
            self.misfits.append(worst)
            self.lines.append((first, last, slope, intercept,
                               points[-1][0] - points[0][0]))
        self._cut_segments()

    def _change_window(self, index):
        """Where the change into line `index` may lie: between the
        crossings around it, give or take a half period."""
        before, after = self.lines[index - 1], self.lines[index]
        slack = 1 / min(before[2], after[2])
        return (self.crossings[before[1]] - slack,
                self.crossings[after[0]] + slack)

    def _cut_segments(self):
        # Where each line meets the one before it.  Lines of one pitch (the
        # phase jumped, or the recording lost samples, between them) meet
        # far away or never: misplaced_changes tells those, and the
        # segments are cut within the crossings around the change instead.
        self.meetings = []
        starts = []
        for index, (first, _, slope, intercept, _) in enumerate(self.lines):
            if index == 0:
                # The tone starts rising out of silence; its first crossing
                # is half a cycle in.
                self.meetings.append((first - 1 - intercept) / slope)
                starts.append(self.meetings[-1])
                continue
            _, _, before_slope, before_intercept, _ = self.lines[index - 1]
            meeting = (float("inf") if before_slope == slope else
                       (intercept - before_intercept) / (before_slope - slope))
            self.meetings.append(meeting)
            low, high = self._change_window(index)
            starts.append(min(max(meeting, low), high))
        for index, (_, last, slope, _, span) in enumerate(self.lines):
            end = (starts[index + 1] if index + 1 < len(starts)
                   else self.crossings[last])
            self.segments.append(
                Segment(starts[index], end, slope / 2 * self.rate, span))

    def misplaced_changes(self):
        """Changes whose meeting point lies more than a half period outside
        the crossings around it: the phase jumped there."""
        bad = []
        for index in range(1, len(self.lines)):
            low, high = self._change_window(index)
            if not low <= self.meetings[index] <= high:
                bad.append(index)
        return bad

    def quiet_runs(self, longest):
        """Stretches between the first and the last sound where the wave stays
        near its middle for more than `longest` samples: gaps in the
        sound."""
        if not self.crossings:
            return []
        level = self.peak * 0.1
        runs, begin = [], None
        first, last = int(self.crossings[0]), int(self.crossings[-1])
        for index in range(first, last + 1):
            if abs(self.samples[index] - self.middle) < level:
                if begin is None:
                    begin = index
            elif begin is not None:
                if index - begin > longest:
                    runs.append((begin, index))
                begin = None
        return runs

    def longest_period(self):
        """The longest time, in samples, over two successive crossings: a
        whole period, or a gap."""
        return max((b - a for a, b in zip(self.crossings,
                                          self.crossings[2:])), default=0)

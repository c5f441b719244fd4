"""Which output the player sounds on: ALSA when no sound server answers
(here ALSA's own route into a private server, so that what ALSA plays can
be recorded), a line on standard error when nothing can sound, and no
sound or graphics library linked: they are loaded at run time, after the
signal handlers.  Through ALSA, a stop request never costs a whole extra
line."""

import glob
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from testkit import pulse as tp
from testkit import rights
from testkit import stop_timing
from testkit.cases import PlayerTestCase
from testkit.paths import PLAYER, SANITIZED
from testkit.scripts import crlf

NOTHING_SOUNDS = (b"tonescript: no sound: tried the PC speaker, the sound "
                  b"server and ALSA\n")

# How close to a line boundary a request may come before the recording's
# own timing can no longer tell which side of it it came on.
NEAR_BOUNDARY_MS = 5
# Through ALSA's route the device's delay takes in the server's sink, which
# renders some milliseconds before the sound is heard, and the recording
# keeps the time it rendered: the player's look as the line sounds comes up
# to about 10 ms after the boundary recorded.  A request in that stretch
# after a boundary may count for either side of it.
ROUTE_LOOK_AFTER_MS = 12


def pc_speaker_writable():
    return any(os.access(path, os.W_OK)
               for path in glob.glob("/dev/input/by-path/*-event-spkr"))


def without_outputs(directory):
    """Variables under which no output can open: the server's socket and
    ALSA's default device name nothing that exists."""
    path = os.path.join(directory, "asound.conf")
    with open(path, "w") as f:
        f.write("pcm.!default {\n  type hw\n  card 42\n}\n")
    return {"ALSA_CONFIG_PATH": path,
            "PULSE_SERVER": "unix:" + os.path.join(directory, "nobody")}


class AlsaRouteTest(unittest.TestCase):
    """The player's own connection to the server fails; ALSA's default
    device is the pulse plugin into the private server."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-alsa-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.server = tp.PulseServer(self.dir)
        try:
            self.server.start()
        except tp.ServerUnavailable as reason:
            self.skipTest(str(reason))
        self.addCleanup(self.server.stop)

    def test_first_sound_and_every_line_exact_from_the_first(self):
        streams = []

        def note_streams(player):
            time.sleep(1.0)
            streams.extend(stream["properties"].get("media.name")
                           for stream in self.server.sink_inputs())

        samples, _, _ = tp.play_and_record(
            self.dir, self.server, tp.PASS_SCRIPT, 1.5,
            on_started=note_streams, variables=self.server.alsa_route())
        self.assertEqual(len(streams), 1, streams)
        self.assertNotEqual(streams[0], "tone", "not through ALSA")
        analysis = tp.ToneAnalysis(samples)
        self.assertIsNotNone(analysis.onset, "nothing heard")
        self.assertEqual(analysis.quiet_runs(tp.RATE // 1000), [])
        whole = analysis.segments[:-1]
        self.assertGreaterEqual(len(whole), 2 * len(tp.PASS_TONES))
        for index, segment in enumerate(whole):
            hz, ms = tp.PASS_TONES[index % len(tp.PASS_TONES)]
            with self.subTest(line=index):
                self.assertAlmostEqual(segment.hz / tp.heard_hz(hz), 1.0,
                                       delta=0.002)
                self.assertAlmostEqual(
                    (segment.end - segment.start) * 1000 / tp.RATE, ms,
                    delta=1.0)


    # The sleeps (voluntary context switches) over 10 s of a long tone, of
    # the player's threads and of the server's for it: each period the
    # device asks for wakes the feeding thread and the plugin's, and the
    # route makes the period the server's request size and its sink's
    # latency, so the server wakes for each too.  `sox` through the same
    # route sleeps about 550 times in 10 s, and its server about 850; a
    # player that wakes more often than that costs the machine more than
    # playing a tone should (periods of 10 and 20 ms slept 3,000 and 1,600
    # times, their server 4,000 and 2,000).  No recording runs meanwhile:
    # its own requests would wake the server.
    MOST_SLEEPS_IN_10_S = 1000
    MOST_SERVER_SLEEPS_IN_10_S = 1300

    def test_few_wake_ups_for_a_long_tone(self):
        with open(os.path.join(self.dir, "play.ra"), "wb") as f:
            f.write(crlf("TONE 440 1500"))
        env = dict(self.server.env)
        env.pop("TONESCRIPT_TEST_OUTPUT", None)
        env.update(self.server.alsa_route())
        server = self.server.process.pid
        ways = {"with the rights": []}
        if rights.without_realtime_unavailable() is None:
            ways["without realtime rights"] = rights.without_realtime()
        for way, prefix in ways.items():
            with self.subTest(way=way):
                player = subprocess.Popen(
                    prefix + [PLAYER, "play.ra"], cwd=self.dir, env=env,
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
                try:
                    time.sleep(1.0)
                    before = (voluntary_switches(player.pid),
                              voluntary_switches(server))
                    time.sleep(10.0)
                    sleeps = voluntary_switches(player.pid) - before[0]
                    server_sleeps = voluntary_switches(server) - before[1]
                    self.assertIsNone(player.poll(), "the player ended")
                finally:
                    tp.stop_process(player)
                self.assertLessEqual(sleeps, self.MOST_SLEEPS_IN_10_S)
                self.assertLessEqual(server_sleeps,
                                     self.MOST_SERVER_SLEEPS_IN_10_S)

    def test_a_stop_request_never_costs_a_whole_extra_line(self):
        # ALSA cannot take back what it was given: the player looks for the
        # stop file and ESC some milliseconds before the sound reaches the
        # line's start.  Requests aimed just after that look, on lines of
        # 300 ms, still silence the player within a fraction of the line.
        # The sound starts a few milliseconds after exec, and the player's
        # look comes its lag (about 30 ms) before: the moments around 0.6 s
        # cover that stretch before the third line's start.
        line_ms = 300
        for by_key in (False, True):
            for offset_ms in (-20, -13, -6, 1, 8, 15):
                with self.subTest(esc=by_key, offset_ms=offset_ms):
                    moment = 0.6 + offset_ms / 1000
                    extra, before, status = stop_timing.stop_extra(
                        self.server, self.dir, line_ms, by_key,
                        settle=(moment, moment),
                        variables=self.server.alsa_route())
                    self.assertEqual(status, 0)
                    if extra >= line_ms / 2 and before < NEAR_BOUNDARY_MS:
                        # The recording cannot tell a request this close
                        # to a boundary from one just after it.
                        extra -= line_ms
                    elif (extra <= -line_ms / 2 and
                          before > line_ms - ROUTE_LOOK_AFTER_MS):
                        # Nor one just after it from one just before.
                        extra += line_ms
                    self.assertLess(extra, line_ms / 2, (extra, before))
                    self.assertGreater(extra, -NEAR_BOUNDARY_MS,
                                       (extra, before))


    # Without realtime rights, as most users run the player, a stop through
    # ALSA on 10 ms lines: the device plays up to the boundary and drops
    # what it holds beyond, so neither request costs more than the sink's
    # render block (ESC: after the pause that tells it from a key
    # sequence).  Periods of 20 ms, written ahead and never dropped, cost
    # the stop file up to 42 ms and ESC up to 92.
    MOST_EXTRA_MS = {False: 20, True: 70}
    TRIALS = 5

    def test_a_stop_without_realtime_rights_costs_at_most_the_sinks_block(self):
        missing = rights.without_realtime_unavailable()
        if missing:
            self.skipTest(missing)
        for by_key, most_ms in self.MOST_EXTRA_MS.items():
            with self.subTest(esc=by_key):
                extras = []
                for _ in range(self.TRIALS):
                    extra, before, status = stop_timing.stop_extra(
                        self.server, self.dir, 10, by_key,
                        variables=self.server.alsa_route(),
                        prefix=rights.without_realtime())
                    self.assertEqual(status, 0)
                    extras.append(extra)
                self.assertLessEqual(max(extras), most_ms, extras)
                self.assertGreaterEqual(min(extras), -2.0, extras)


def voluntary_switches(pid):
    """The sleeps of every thread of `pid` so far."""
    total = 0
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(status) as f:
                total += sum(int(line.split()[1]) for line in f
                             if line.startswith("voluntary_ctxt_switches"))
        except OSError:
            pass
    return total


def pulse_route(directory, server_socket):
    """Variables that send the player's own connection and ALSA's default
    device (its pulse plugin) to the server at `server_socket`."""
    path = os.path.join(directory, "asound.conf")
    with open(path, "w") as f:
        for kind in ("pcm", "ctl"):
            f.write('%s.!default {\n  type pulse\n  server "unix:%s"\n}\n'
                    % (kind, server_socket))
    return {"ALSA_CONFIG_PATH": path, "PULSE_SERVER": "unix:" + server_socket}


class SilentSocket:
    """A Unix socket that takes every connection and never says a word,
    as a server that hangs does."""

    def __init__(self, path):
        self.listener = socket.socket(socket.AF_UNIX)
        self.listener.bind(path)
        self.listener.listen(64)
        self.taken = []
        threading.Thread(target=self._take, daemon=True).start()

    def _take(self):
        while True:
            try:
                self.taken.append(self.listener.accept()[0])
            except OSError:
                return

    def close(self):
        self.listener.close()
        for connection in self.taken:
            connection.close()


class SilentServerTest(unittest.TestCase):
    """A server that takes the connection and never answers counts as
    none: after the half second the one line on standard error, ALSA
    tried (its route into the same server hangs as well), the script timed
    on; once the server answers, the sound comes to it."""

    SCRIPT = crlf("TONE 440 10", "TONE 880 10")

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-silent-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        with open(os.path.join(self.dir, "play.ra"), "wb") as f:
            f.write(self.SCRIPT)

    def start_player(self, env):
        player = subprocess.Popen(
            [PLAYER, "play.ra"], cwd=self.dir, env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE)
        self.addCleanup(tp.stop_process, player)
        return player

    def said(self, player, timeout=5.0):
        """What the player wrote on standard error within `timeout`
        seconds, once a whole line has come."""
        out = b""
        end = time.monotonic() + timeout
        while not out.endswith(b"\n") and time.monotonic() < end:
            if select.select([player.stderr], [], [], 0.05)[0]:
                chunk = os.read(player.stderr.fileno(), 4096)
                if not chunk:
                    break
                out += chunk
        return out

    def stop(self, player):
        open(os.path.join(self.dir, tp.STOP_FILE), "wb").close()
        return player.wait(10)

    def test_a_socket_that_never_answers(self):
        path = os.path.join(self.dir, "silent")
        silent = SilentSocket(path)
        self.addCleanup(silent.close)
        env = dict(os.environ, **pulse_route(self.dir, path))
        env.pop("TONESCRIPT_TEST_OUTPUT", None)
        player = self.start_player(env)
        self.assertEqual(self.said(player), NOTHING_SOUNDS)
        self.assertEqual(self.stop(player), 0, "the script timed on")
        self.assertEqual(player.stderr.read(), b"", "said once")

    def test_a_stopped_server_that_wakes_later(self):
        server = tp.PulseServer(self.dir)
        try:
            server.start()
        except tp.ServerUnavailable as reason:
            self.skipTest(str(reason))
        self.addCleanup(server.stop)
        recording = tp.MonitorRecording(server.env)
        recording.start()
        time.sleep(0.3)
        env = dict(server.env, **pulse_route(
            self.dir, os.path.join(self.dir, "native")))
        env.pop("TONESCRIPT_TEST_OUTPUT", None)
        os.kill(server.process.pid, signal.SIGSTOP)
        try:
            player = self.start_player(env)
            self.assertEqual(self.said(player), NOTHING_SOUNDS)
        finally:
            os.kill(server.process.pid, signal.SIGCONT)
        time.sleep(2.0)
        self.assertEqual(self.stop(player), 0)
        samples, _ = recording.stop()
        analysis = tp.ToneAnalysis(samples)
        self.assertIsNotNone(analysis.onset, "nothing heard once it woke")
        self.assertTrue(any(abs(s.hz / tp.heard_hz(880) - 1) < 0.01
                            for s in analysis.segments), "the script heard")


class NothingSoundsTest(PlayerTestCase):
    def setUp(self):
        super().setUp()
        if pc_speaker_writable():
            self.skipTest("this machine's PC speaker would sound")
        del self.env["TONESCRIPT_TEST_OUTPUT"]
        self.env.update(without_outputs(self.dir))
        self.write("page.ra", crlf("TONE 440 1", "TONE 880 1"))

    def test_one_line_once_and_the_script_timed_on(self):
        # Past the first half second the output's thread has tried again
        # a few times.
        p = self.start()
        self.assert_still_playing(p, 1.5)
        self.assertEqual(self.stop_with_file(p), (0, b"", NOTHING_SOUNDS))

    def test_a_standard_error_nobody_reads(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            p = subprocess.Popen([PLAYER], cwd=self.dir, env=self.env,
                                 stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=write_end)
        finally:
            os.close(write_end)
        self.processes.append(p)
        self.assert_still_playing(p, 1.0)
        self.assertEqual(self.stop_with_file(p)[:2], (0, b""))

    @unittest.skipIf(SANITIZED, "the sanitizers' runtime starts first")
    def test_sigterm_right_after_exec_is_a_break(self):
        # The sound libraries are loaded after the handlers are in place:
        # a signal at any moment after exec ends the player as a break.
        for attempt in range(10):
            with self.subTest(attempt=attempt):
                p = self.start()
                time.sleep(0.003)
                p.send_signal(signal.SIGTERM)
                self.assertEqual(self.finish(p), (255, b"", b""))


class LinkedLibrariesTest(unittest.TestCase):
    def test_no_graphics_and_no_sound_library_linked(self):
        if shutil.which("ldd") is None:
            self.skipTest("ldd is not installed")
        linked = subprocess.run(["ldd", PLAYER], capture_output=True,
                                text=True, check=True).stdout
        names = re.findall(r"^\s*(\S+)", linked, re.MULTILINE)
        graphics = re.compile(r"lib(X11|X[a-z]|xcb|wayland|drm|gbm|EGL|GL|"
                              r"vulkan|xkbcommon|decor|SDL)")
        sound = re.compile(r"lib(pulse|asound|sndfile)")
        self.assertEqual([n for n in names if graphics.match(n)], [])
        self.assertEqual([n for n in names if sound.match(n)], [])


if __name__ == "__main__":
    unittest.main()

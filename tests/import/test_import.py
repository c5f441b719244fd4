"""End-to-end tests of tonescript-import: melodies made here, imported by
the built program, and the scripts it writes checked, timed and rendered."""

import math
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import tempfile
import unittest

from testkit.midi import MIDIFile, midi_bytes, smf, track_chunk
from testkit.paths import CHECK, IMPORT, RENDER, SANITIZED
from testkit.recordings import read_wave
from testkit.scripts import heard_hz
from testkit.spectrum import decibels, loudest_below

LINE = re.compile(rb"(TONE (\d+)|WAIT) (\d+)\r\n")


def equal_tempered(key):
    return 440.0 * 2 ** ((key - 69) / 12)


def cents(heard, wanted):
    return 1200 * math.log2(heard / wanted)


def parse(script):
    """The script's lines as (frequency or None for WAIT, units); it must
    be nothing but such lines, each ending in CR LF."""
    lines, at = [], 0
    for match in LINE.finditer(script):
        assert match.start() == at, script[at:at + 40]
        at = match.end()
        frequency = match.group(2)
        lines.append((int(frequency) if frequency else None,
                      int(match.group(3))))
    assert at == len(script), script[at:at + 40]
    return lines


def melody(notes, tempo=120, tracks=1):
    """A format-1 file of (track, channel, key, beat, beats) notes."""
    midi = MIDIFile(tracks, adjust_origin=False)
    midi.addTempo(0, 0, tempo)
    for track, channel, key, beat, beats in notes:
        midi.addNote(track, channel, key, beat, beats, 100)
    return midi_bytes(midi)


class ImportTestCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-import-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        if isinstance(data, str):
            data = data.encode()
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_import(self, data, *options, name="in.mid", output="out.ra"):
        source = self.write(name, data)
        return subprocess.run([IMPORT, *options, source, self.path(output)],
                              capture_output=True, timeout=60)

    def imported(self, data, *options, name="in.mid"):
        """The lines of the script imported from `data`, and the warnings."""
        done = self.run_import(data, *options, name=name)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("out.ra"), "rb") as f:
            return parse(f.read()), done.stderr.decode()


class PitchTest(ImportTestCase):
    def test_every_key_of_a_piano_is_heard_as_near_as_the_speaker_can(self):
        keys = range(21, 109)
        lines, _ = self.imported(
            melody([(0, 0, key, i / 4, 0.25) for i, key in enumerate(keys)]))
        self.assertEqual(len(lines), len(keys))
        for key, (frequency, _) in zip(keys, lines):
            wanted = equal_tempered(key)
            error = abs(cents(heard_hz(frequency), wanted))
            # No frequency within 10 % is heard nearer.
            for other in range(int(wanted * 0.9), int(wanted * 1.1) + 2):
                self.assertGreaterEqual(
                    abs(cents(heard_hz(other), wanted)), error - 1e-9,
                    (key, frequency, other))
            # Whole hertz part low notes, whole divisors high ones, both
            # in between.
            self.assertLess(error, 866 / wanted + wanted / 1378, key)

    def test_a4_is_440_heard_at_440_13_in_midi_and_rtttl(self):
        for name, data in (("a.mid", melody([(0, 0, 69, 0, 1)])),
                           ("a.txt", "a:d=4,o=4,b=120:a")):
            with self.subTest(name):
                lines, _ = self.imported(data, name=name)
                self.assertEqual(lines, [(440, 50)])
                self.assertAlmostEqual(heard_hz(440), 440.13, places=2)

    def test_transpose_shifts_every_note(self):
        lines, _ = self.imported(melody([(0, 0, 69, 0, 1)]), "--transpose",
                                 "12")
        self.assertEqual(lines, [(880, 50)])

    def test_a_note_below_19_hz_moves_up_by_octaves_with_a_warning(self):
        lines, warnings = self.imported(melody([(0, 0, 12, 0, 1)]))
        self.assertEqual(lines, [(33, 50)])
        self.assertIn("below the 19 Hz", warnings)
        self.assertIn("played 1 octave up", warnings)


class VoiceTest(ImportTestCase):
    # A held C major chord on one track, a melody over it on another, the
    # drums (channel 10) above everything.
    SONG = [(0, 0, 60, 0, 4), (0, 0, 64, 0, 4), (0, 0, 67, 0, 4),
            (1, 1, 72, 1, 1), (1, 1, 74, 2, 1), (0, 9, 100, 0, 4)]

    def test_the_highest_note_sounding_drums_left_out(self):
        lines, warnings = self.imported(melody(self.SONG, tracks=2))
        self.assertEqual([f for f, _ in lines], [392, 523, 587, 392])
        self.assertEqual([n for _, n in lines], [50, 50, 50, 50])
        self.assertIn("channel 10, the drums, is left out", warnings)

    def test_track_and_channel_choose_what_is_read(self):
        # midiutil writes the tempo in a track of its own: track 1.
        cases = [(("--track", "2"), [392]), (("--track", "3"), [523, 587]),
                 (("--channel", "2"), [523, 587]),
                 (("--channel", "10"), [2637])]
        for options, frequencies in cases:
            with self.subTest(options):
                lines, _ = self.imported(melody(self.SONG, tracks=2),
                                         *options)
                heard = [f for f, _ in lines if f != 65535]
                self.assertEqual(heard, frequencies)


class TimingTest(ImportTestCase):
    def test_tempo_changes_time_the_notes(self):
        midi = MIDIFile(1, adjust_origin=False)
        midi.addTempo(0, 0, 120)
        midi.addTempo(0, 2, 60)
        midi.addTempo(0, 3, 240)
        for beat in range(5):
            midi.addNote(0, 0, 69 + beat, beat, 1, 100)
        lines, _ = self.imported(midi_bytes(midi))
        self.assertEqual([n for _, n in lines], [50, 50, 100, 25, 25])

    def test_240_sixteenths_at_137_bpm_end_within_10_ms_of_their_time(self):
        sixteenth = 0.25
        notes = [(0, 0, 69 + i % 5, i * sixteenth, sixteenth)
                 for i in range(240)]
        lines, _ = self.imported(melody(notes, tempo=137))
        self.assertEqual(len(lines), 240)
        end_ms = 0
        for i, (_, units) in enumerate(lines):
            end_ms += units * 10
            true_ms = (i + 1) * 60000 / 137 / 4
            self.assertLessEqual(abs(end_ms - true_ms), 5.0, i)

    def test_running_status_velocity_0_and_smpte_time(self):
        # 25 frames of 40 ticks: 1,000 ticks a second.  A note-on, then
        # under running status the same key with velocity 0 (its end) and
        # the next note.
        events = [(0, b"\x90\x45\x64"), (500, b"\x45\x00"), (0, b"\x48\x64"),
                  (250, b"\x80\x48\x00")]
        data = smf([track_chunk(events)], division=0xE728, format_=0)
        lines, _ = self.imported(data)
        self.assertEqual(lines, [(440, 50), (523, 25)])

    def test_a_note_shorter_than_10_ms_joins_its_neighbour(self):
        # 96 ticks a quarter note at 120 beats a minute: A4 for 960 ticks,
        # 5 s, then A5 for one tick, 5.2 ms.
        events = [(0, b"\x90\x45\x64"), (960, b"\x80\x45\x00"),
                  (0, b"\x90\x51\x64"), (1, b"\x80\x51\x00")]
        lines, warnings = self.imported(smf([track_chunk(events)]))
        self.assertEqual(lines, [(440, 501)])
        self.assertIn("track 1, 5.000 s: warning: A5 (880.00 Hz) lasts 5.2 ms",
                      warnings)
        self.assertIn("joined to the note before", warnings)


class RestTest(ImportTestCase):
    TUNE = "rests:d=4,o=5,b=120:a,p,a,2p,a"

    def test_a_rest_sounds_above_hearing_or_holds_the_note(self):
        lines, _ = self.imported(self.TUNE, name="t.txt")
        self.assertEqual(lines, [(880, 50), (65535, 50), (880, 50),
                                 (65535, 100), (880, 50)])
        self.assertGreater(heard_hz(65535), 60000)
        lines, _ = self.imported(self.TUNE, "--legato", name="t.txt")
        self.assertEqual(lines, [(880, 100), (880, 150), (880, 50)])

    def test_a_rest_is_silent_in_the_render(self):
        self.imported(self.TUNE, name="t.txt")
        for rate in (48000, 44100, 96000):
            with self.subTest(rate=rate):
                wav = self.path("out.wav")
                done = subprocess.run(
                    [RENDER, "--rate", str(rate), self.path("out.ra"), wav],
                    capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                samples = read_wave(wav).samples
                size = 4096
                # The middle of the first note and of the long rest.
                note = loudest_below(samples, rate, int(0.25 * rate) -
                                     size // 2, 16000, size)
                rest = loudest_below(samples, rate, int(2.0 * rate) -
                                     size // 2, 16000, size)
                self.assertLess(decibels(rest / note), -50)


class CheckerTest(ImportTestCase):
    def test_the_checker_warns_only_of_the_inaudible_rests(self):
        cases = [((), "t.txt", "x:d=8,o=5,b=140:c,p,e,p,g,2c6,p"),
                 (("--legato",), "t.txt", "x:d=8,o=5,b=140:p,c,p,e"),
                 ((), "s.mid", melody(VoiceTest.SONG, tracks=2))]
        for options, name, data in cases:
            with self.subTest(options=options, name=name):
                lines, _ = self.imported(data, *options, name=name)
                done = subprocess.run([CHECK, "-q", self.path("out.ra")],
                                      capture_output=True, timeout=60)
                warned = done.stdout.decode().splitlines()
                rests = sum(1 for f, _ in lines if f == 65535)
                self.assertEqual(len(warned), rests, warned)
                for line in warned:
                    self.assertIn("warning: inaudible", line)
                self.assertEqual(done.returncode, 1 if rests else 0)


class RefusalTest(ImportTestCase):
    GOOD = melody([(0, 0, 69, 0, 1), (0, 0, 71, 1, 1)])

    def refused(self, data, *options, name="in.mid"):
        """The message of a refused import; the output it was to replace
        is left as it was."""
        self.write("out.ra", b"kept")
        done = self.run_import(data, *options, name=name)
        self.assertEqual(done.returncode, 2, done.stderr)
        with open(self.path("out.ra"), "rb") as f:
            self.assertEqual(f.read(), b"kept")
        self.assertEqual([n for n in os.listdir(self.dir)
                          if n.startswith("out.ra")], ["out.ra"])
        return done.stderr.decode()

    def test_every_bad_input_says_where_and_why(self):
        no_notes = smf([track_chunk([(0, b"\xb0\x07\x64")])])
        cases = [
            ("cut in the header", self.GOOD[:10], "in.mid", "byte 10: ",
             "the file ends inside the header"),
            ("cut in a track", self.GOOD[:len(self.GOOD) - 7], "in.mid",
             "byte %d (track 2): " % (len(self.GOOD) - 7),
             "the file ends inside the track that starts at byte"),
            ("cut in a chunk header", self.GOOD[:16], "in.mid",
             "byte 16 (track 1): ", "the file ends inside a track's header"),
            ("a tempo of no bytes", smf([track_chunk([(0, b"\xff\x51\x00")])]),
             "in.mid", "byte 23 (track 1): ",
             "a meta event of type 81 holds 0 bytes, fewer than its 3"),
            ("data without a status", smf([track_chunk([(0, b"\x45\x64")])]),
             "in.mid", "byte 23 (track 1): ",
             "data without a status byte before it"),
            # A chunk of another kind is passed over: the track announced
            # is not there.
            ("no track, another chunk", smf([b"XTrk\x00\x00\x00\x00"]),
             "in.mid", "byte 22 (track 1): ",
             "the file ends inside a track's header"),
            ("another chunk cut short", smf([b"XFIH\x00\x00\x00\x09abc"]),
             "in.mid", "byte 25 (track 1): ",
             "the file ends inside the chunk that starts at byte 14, 9 bytes"),
            ("binary, not MIDI", b"RIFF\x00\x01\x02", "in.mid", "byte 4: ",
             "neither a Standard MIDI File"),
            ("a control byte in a ringtone", "Tune:d=4,o=5,b=90:c\x01,d",
             "in.txt", "byte 19: ", "neither a Standard MIDI File"),
            ("text, not a ringtone", "hello\n", "in.txt", "1:1: ",
             "neither a Standard MIDI File"),
            ("a bad RTTTL token", "x:d=4,o=5,b=120:8e6,8z6,a", "in.txt",
             "1:21: ", '"8z6": a note is a letter a to g'),
            ("a bad RTTTL default", "x:d=5:a", "in.txt", "1:3: ",
             '"d=5": a duration is'),
            ("only rests", "x:d=4:p,p", "in.txt", "", "empty melody"),
            ("no notes in a MIDI file", no_notes, "in.mid", "",
             "empty melody: the file has no notes"),
            ("format 2", smf([track_chunk([])], format_=2), "in.mid",
             "byte 14: ", "format 2"),
            ("division 0", smf([track_chunk([])], division=0), "in.mid",
             "byte 14: ", "the header's time division 0"),
            ("an empty file", b"", "in.mid", "1:1: ", "neither"),
            # 400 whole notes of 240 s: 26 h, refused at the 361st.
            ("a day and more", "x:d=1,b=1:" + ",".join(["a"] * 400),
             "in.txt", "1:731: ", "the melody lasts more than 24 h (this "
             "note ends at 24.1 h); at most 24 h is imported"),
            ("a day and a final pause", "x:d=1,b=1:" + ",".join(["a"] * 360)
             + ",p", "in.txt", "", "the melody lasts more than 24 h with "
             "its final pause"),
            ("a tempo of five digits", "X:d=4,o=5,b=10000:c", "in.txt",
             "1:11: ", '"b=10000": the tempo is 1 to 9999 beats a minute'),
        ]
        for label, data, name, where, why in cases:
            with self.subTest(label):
                said = self.refused(data, name=name)
                self.assertIn(name + ": " + where + why, said)
                self.assertEqual(said.count("\n"), 1, said)

    def test_a_track_without_notes_and_options_a_ringtone_has_not(self):
        said = self.refused(self.GOOD, "--track", "1")
        self.assertIn("track 1 has no notes; the file's notes are on track 2",
                      said)
        said = self.refused("x::a", "--channel", "1", name="in.txt")
        self.assertIn("a ringtone has no tracks or channels", said)

    def test_bad_options_and_inputs_that_cannot_be_read(self):
        for options in (("--track", "0"), ("--channel", "17"),
                        ("--transpose", "49"), ("--nope",)):
            with self.subTest(options):
                self.refused(self.GOOD, *options)
        for source, message in [
                (self.path("none.mid"), "none.mid: No such file or directory"),
                (self.dir, ": Is a directory"),
                ("/dev/zero", "/dev/zero: larger than the 64 MiB")]:
            with self.subTest(source):
                done = subprocess.run([IMPORT, source, self.path("new.ra")],
                                      capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr.decode())
                self.assertFalse(os.path.exists(self.path("new.ra")))


class FilesTest(ImportTestCase):
    def test_standard_input_and_output(self):
        done = subprocess.run([IMPORT, "-", "-"], input=b"x:d=4,b=120:a4",
                              capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stdout), (0, b"TONE 440 50\r\n"))

    def test_names_that_start_with_a_dash_go_after_two(self):
        self.write("-tune.txt", "x:d=4,b=120:a4")
        done = subprocess.run([IMPORT, "--", "-tune.txt", "-out.ra"],
                              cwd=self.dir, capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("-out.ra"), "rb") as f:
            self.assertEqual(f.read(), b"TONE 440 50\r\n")

    def test_the_input_is_never_the_output(self):
        source = self.write("in.txt", "x:d=4,b=120:a4")
        os.symlink(source, self.path("link.ra"))
        for out in (self.path("link.ra"), source, "-", "/dev/stdout"):
            with self.subTest(out=out):
                # Standard output appends to the melody for the last two.
                with open(source, "ab") as melody_file:
                    done = subprocess.run([IMPORT, source, out],
                                          stdout=melody_file,
                                          stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(b"is the melody", done.stderr)
                with open(source, "rb") as f:
                    self.assertEqual(f.read(), b"x:d=4,b=120:a4")

    def test_a_full_disk_is_a_failure_and_a_link_is_kept(self):
        source = self.write("in.txt", "x:d=4,b=120:a4")
        with open("/dev/full", "wb") as full:
            done = subprocess.run([IMPORT, source, "-"], stdout=full,
                                  stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertIn("cannot write standard output: No space left",
                      done.stderr.decode())
        target = self.write("target.ra", b"old")
        os.symlink(target, self.path("tune.ra"))
        subprocess.run([IMPORT, source, self.path("tune.ra")], check=True)
        self.assertTrue(os.path.islink(self.path("tune.ra")))
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"TONE 440 50\r\n")

    def test_version_is_that_of_the_other_programs(self):
        def version(program):
            return subprocess.run([program, "--version"], capture_output=True,
                                  timeout=10).stdout.split()[-1]
        self.assertEqual(version(IMPORT), version(CHECK))
        self.assertEqual(version(IMPORT), version(RENDER))


def peak_kib(command, preexec_fn=None):
    """Runs `command`; its status, standard error and peak resident memory
    in KiB."""
    with tempfile.TemporaryFile() as err:
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                 stderr=err, preexec_fn=preexec_fn)
        try:
            _, status, usage = os.wait4(child.pid, 0)
        except BaseException:
            child.kill()
            raise
        child.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        return child.returncode, err.read().decode(), usage.ru_maxrss


def sixteenths(count):
    """A ringtone of `count` sixteenths at 200 beats a minute: 75 ms each,
    a million of them 20.8 h."""
    return "Long:d=16,o=5,b=200:" + ",".join("cdefgab"[i % 7]
                                             for i in range(count))


class LimitsTest(ImportTestCase):
    @unittest.skipIf(SANITIZED, "the sanitizers' shadow memory and quarantine")
    def test_memory_does_not_grow_with_the_melody(self):
        peaks = {}
        for count in (10000, 1000000):
            source = self.write("long.txt", sixteenths(count))
            status, said, peaks[count] = peak_kib(
                [IMPORT, source, self.path("long.ra")])
            self.assertEqual((status, said), (0, ""))
            lines = parse(self.read("long.ra"))
            self.assertEqual(len(lines), count)
        # The melody is held as it was read, 2 bytes a note, and nothing
        # else grows with it.
        self.assertLess(peaks[1000000], peaks[10000] + 3 * 2000 + 4096,
                        peaks)

    @unittest.skipIf(SANITIZED, "the sanitizers' shadow memory and quarantine")
    def test_a_million_short_notes_under_a_small_address_space(self):
        # 3,000,000 thirty-seconds at 9999 beats a minute, 0.75 ms each: 6
        # MB of ringtone, joined into one note of 37.5 minutes (the first
        # 13 to the note after them, until it lasts 10 ms).
        source = self.write("short.txt", "Fast:d=32,o=5,b=9999:" +
                            "c," * 2999999 + "c")

        def small_address_space():
            limit = 1 << 30
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        status, said, peak = peak_kib(
            [IMPORT, source, self.path("short.ra")], small_address_space)
        self.assertEqual(status, 0, said[-2000:])
        lines = parse(self.read("short.ra"))
        self.assertEqual(sum(units for _, units in lines), 225023)
        self.assertLess(peak, 64 * 1024)
        # One line sums the short notes up.
        self.assertEqual(said.count("\n"), 2, said)
        self.assertIn("1:22: warning: 13 notes last less than the script's 10 "
                      "ms: joined to the note after (at 1:22; 1:24; 1:26; 10 "
                      "more, named with --verbose)\n", said)
        self.assertIn("1:50: warning: 2,999,986 notes last less than the "
                      "script's 10 ms: joined to the note before (at 1:50; "
                      "1:52; 1:54; 2,999,983 more, named with --verbose)\n",
                      said)

    @unittest.skipIf(SANITIZED, "the sanitizers' shadow memory and quarantine")
    def test_too_little_memory_for_the_file_is_told_not_an_abort(self):
        # A 40 MB ringtone, read whole, under a 32 MB address space.
        source = self.write("big.txt", "Big:d=4,o=5,b=120:" + "c," * (20 << 20)
                            + "c")
        small = self.write("small.txt", "x:d=4,b=120:a4")
        self.write("out.ra", b"kept")

        def small_address_space():
            limit = 32 << 20
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        status, said, _ = peak_kib([IMPORT, source, self.path("out.ra")],
                                   small_address_space)
        self.assertEqual(status, 1, said)
        self.assertEqual(said, "tonescript-import: out of memory: the melody "
                         "file is read whole, and its notes sounding at once "
                         "are kept\n")
        self.assertEqual(self.read("out.ra"), b"kept")
        status, said, _ = peak_kib([IMPORT, small, self.path("small.ra")],
                                   small_address_space)
        self.assertEqual((status, said), (0, ""))
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["big.txt", "out.ra", "small.ra", "small.txt"])

    def test_verbose_tells_every_warning_in_time_order(self):
        tune = "Fast:d=32,o=5,b=9999:" + ",".join(["c"] * 50) + ",1c0,1c0"
        _, said = self.imported(tune, "--verbose", name="t.txt")
        kinds = [re.search(r"\d+:\d+: warning: .*(after|before|below)",
                           line).group(1) for line in said.splitlines()]
        self.assertEqual(kinds, ["after"] * 13 + ["before"] * 36 +
                         ["below"] * 2, said)
        self.assertIn("1:22: warning: C5 (523.25 Hz) lasts 0.8 ms", said)
        _, said = self.imported(tune, name="t.txt")
        self.assertEqual(len(said.splitlines()), 3, said)
        self.assertIn("2 notes of C0 (16.35 Hz), below the 19 Hz", said)

    def test_a_file_size_limit_is_a_failure_to_write_told(self):
        source = self.write("in.txt", "x:d=4,b=120:a4")
        self.write("out.ra", b"kept")

        def no_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))

        for output in (self.path("out.ra"), "-"):
            with self.subTest(output=output):
                with open(self.path("stdout"), "wb") as stdout:
                    done = subprocess.run([IMPORT, source, output],
                                          stdout=stdout,
                                          stderr=subprocess.PIPE,
                                          preexec_fn=no_file_size, timeout=60)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(b": File too large\n", done.stderr)
        self.assertEqual(self.read("out.ra"), b"kept")
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["in.txt", "out.ra", "stdout"])

    def test_a_pipe_closed_early_ends_it_by_sigpipe_as_a_filter(self):
        source = self.write("long.txt", sixteenths(100000))
        child = subprocess.Popen([IMPORT, source, "-"], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
        child.stdout.read(10)
        child.stdout.close()
        self.assertEqual(child.wait(timeout=60), -signal.SIGPIPE)


class RingtoneTest(ImportTestCase):
    def test_the_loop_and_the_style_of_rtx_are_ignored_with_a_note(self):
        lines, said = self.imported("Kylie:b=140,l=15,s=n,o=5:F,F,F.",
                                    name="k.rtx")
        self.assertEqual([f for f, _ in lines], [698, 698, 698])
        self.assertEqual([n for _, n in lines], [43, 43, 64])
        self.assertIn('1:13: warning: "l=15": the loop count is ignored: the '
                      "player repeats every script without end", said)
        self.assertIn('1:18: warning: "s=n": the style is ignored', said)

    def test_the_final_pause_is_kept(self):
        # A quarter note at 90 beats a minute: 66.7 units.
        for options, expected in (
                ((), [(65535, 67), (523, 66), (65535, 67)]),
                (("--legato",), [(None, 67), (523, 133)])):
            with self.subTest(options=options):
                lines, _ = self.imported("LeadPause:d=4,o=5,b=90:p,c,p",
                                         *options, name="t.txt")
                self.assertEqual(lines, expected)


class MidiTest(ImportTestCase):
    def test_a_chunk_of_an_unknown_kind_is_passed_over(self):
        note = track_chunk([(0, b"\x90\x45\x64"), (96, b"\x80\x45\x00")])
        unknown = b"XFIH" + struct.pack(">I", 5) + b"hello"
        data = smf([note])[:14] + unknown + note + unknown
        lines, _ = self.imported(data)
        self.assertEqual(lines, [(440, 50)])

    def test_exact_halves_of_10_ms_round_up_in_any_timing(self):
        # Four notes of 625 ms: ends at 62.5, 125, 187.5 and 250 units.
        tempo = b"\xff\x51\x03" + (625000).to_bytes(3, "big")
        quarter = [(0, tempo)] + [
            event for key in (69, 71, 69, 71)
            for event in ((0, bytes([0x90, key, 100])),
                          (480, bytes([0x80, key, 0])))]
        # 25 frames of 40 ticks: 1,000 ticks a second.
        frames = [(0, tempo)] + [
            event for key in (69, 71, 69, 71)
            for event in ((0, bytes([0x90, key, 100])),
                          (625, bytes([0x80, key, 0])))]
        for label, data in (
                ("480 ticks a quarter", smf([track_chunk(quarter)],
                                            division=480)),
                ("SMPTE", smf([track_chunk(frames)], division=0xE728))):
            with self.subTest(label):
                lines, _ = self.imported(data)
                self.assertEqual([n for _, n in lines], [63, 62, 63, 62])

    def test_range_warnings_come_in_time_order(self):
        # B8 and A8 an octave and more above hearing once transposed, B8
        # first.
        tune = "x:d=4,o=8,b=120:b,a,b"
        _, said = self.imported(tune, "--transpose", "48", name="t.txt")
        lines = said.splitlines()
        self.assertEqual(len(lines), 2, said)
        self.assertIn("1:17: warning: 2 notes of B12", lines[0])
        self.assertIn("1:19: warning: A12", lines[1])


if __name__ == "__main__":
    unittest.main()

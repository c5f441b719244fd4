#!/usr/bin/env python3
"""How many faults in the live engine the unit suite catches: puts random
operator changes into the engine's files one at a time (`<` for `<=`, `+`
for `-`, `&&` for `||`, `min` for `max`, a constant one more or less...),
rebuilds, runs the unit tests with a timeout, and puts the file back.
Prints each change with what came of it, then the share caught.

    bench/engine_mutations.py [--build BUILD] [--count N] [--seed S]
                              [--timeout SECONDS] [--exclude REGEX] [FILE...]

BUILD is a configured build folder with the unit tests (default: build).
--exclude leaves out the unit tests whose names match (ctest -E): the
share without them, e.g. without the engine's test bench.
A change that does not compile is not counted.  A change survives when
every unit test passes with it; some survivors change nothing a test could
see (an equivalent change), the rest show where the tests are thin.
The files are put back even when the run is interrupted.
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

# The engine: the device clock, the engine and its history, the placer, the
# ring and the synth's feeding, and the drain.
ENGINE_FILES = [
    "src/live/device_clock.cpp",
    "src/live/sound_engine.cpp",
    "src/live/sound_engine_history.cpp",
    "src/live/event_placer.cpp",
    "src/live/speaker_events.h",
    "src/live/speaker_render.h",
    "src/live/sound_drain.h",
]

# Each kind of change: a pattern for the operator and what it becomes.
SWAPS = {
    "<=": "<", ">=": ">", "<": "<=", ">": ">=", "==": "!=", "!=": "==",
    "&&": "||", "||": "&&", "+": "-", "-": "+", "+=": "-=", "-=": "+=",
    "++": "--", "--": "++", "*": "/", "/": "*",
    "std::min": "std::max", "std::max": "std::min",
    "true": "false", "false": "true",
}
OPERATOR = re.compile(
    r"std::min|std::max|\btrue\b|\bfalse\b|&&|\|\||<=|>=|==|!=|\+=|-=|\+\+|--"
    r"|(?<=\s)[<>*/+-](?=\s)|!(?=[\w(])")
NUMBER = re.compile(r"(?<![\w.])(\d+)(?:\.(\d+))?(?![\w.])")
# Template arguments (static_cast<double>, std::min<int64_t>): no operators.
TEMPLATE = re.compile(r"\w\s*<[\w:\s,*&]*>")


def code_of(line):
    """The line without its comment and string literals (blanked)."""
    line = re.sub(r'"(\\.|[^"\\])*"', lambda m: " " * len(m.group(0)), line)
    cut = line.find("//")
    return line if cut < 0 else line[:cut] + " " * (len(line) - cut)


def sites(path):
    """Every change that can be made in the file: (line, start, end, new)."""
    found = []
    with open(os.path.join(ROOT, path)) as f:
        lines = f.read().split("\n")
    in_assert = False  # A static_assert runs on to its semicolon.
    for number, line in enumerate(lines):
        stripped = line.strip()
        if "static_assert" in line:
            in_assert = True
        if in_assert:
            in_assert = not code_of(line).rstrip().endswith(";")
            continue
        if stripped.startswith(("#", "//")):
            continue
        code = code_of(line)
        templates = [m.span() for m in TEMPLATE.finditer(code)]

        def in_template(position):
            return any(start < position < end for start, end in templates)

        for match in OPERATOR.finditer(code):
            text = match.group(0)
            if in_template(match.start()):
                continue
            if text == "!":
                found.append((number, match.start(), match.end(), ""))
            else:
                found.append((number, match.start(), match.end(), SWAPS[text]))
        for match in NUMBER.finditer(code):
            whole, fraction = match.group(1), match.group(2)
            if fraction is not None:
                value = float(match.group(0))
                for new in (value + 1, value - 1):
                    found.append((number, match.start(), match.end(), repr(new)))
                continue
            value = int(whole)
            for new in (value + 1, value - 1):
                if new >= 0:
                    found.append((number, match.start(), match.end(), str(new)))
    return [(path,) + site for site in found]


def run(command, timeout=None):
    try:
        result = subprocess.run(command, cwd=ROOT, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True,
                                timeout=timeout)
        return result.returncode, result.stdout
    except subprocess.TimeoutExpired:
        return None, ""


def build(folder, jobs):
    code, _ = run(["cmake", "--build", folder, "-j%d" % jobs])
    return code == 0


def unit_suite(folder, timeout, exclude):
    """True when every unit test passes; the names of those that failed."""
    started = time.monotonic()
    command = ["ctest", "--test-dir", folder, "-L", "unit", "-j4",
               "--timeout", str(timeout)]
    if exclude:
        command += ["-E", exclude]
    code, output = run(command, timeout=timeout * 40)
    failed = re.findall(r"\d+ - (\S+) \((?:Failed|Timeout|SEGFAULT|"
                        r"Subprocess aborted|Child aborted|Exception)", output)
    return code == 0, failed, time.monotonic() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--count", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=int, default=10)
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--exclude", default="")
    parser.add_argument("files", nargs="*", default=None)
    options = parser.parse_args()
    folder = os.path.abspath(options.build)
    files = [f for f in (options.files or ENGINE_FILES)
             if os.path.exists(os.path.join(ROOT, f))]

    if not build(folder, options.jobs):
        sys.exit("the build fails before any change")
    passed, failed, seconds = unit_suite(folder, options.timeout,
                                         options.exclude)
    if not passed:
        sys.exit("the unit suite fails before any change: %s" % failed)
    print("unit suite: %.1f s" % seconds)

    every = [site for path in files for site in sites(path)]
    chosen = random.Random(options.seed).sample(
        every, min(options.count, len(every)))
    saved = tempfile.mkdtemp(prefix="engine_mutations.")
    current = []  # The file changed now, to be put back.

    def put_back(*_):
        for path in current:
            shutil.copy2(os.path.join(saved, os.path.basename(path)),
                         os.path.join(ROOT, path))
            os.utime(os.path.join(ROOT, path))
        current.clear()

    def interrupted(number, _):
        put_back()
        sys.exit(128 + number)

    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)
    caught = survived = broken = 0
    survivors = []
    try:
        for index, (path, number, start, end, new) in enumerate(chosen):
            full = os.path.join(ROOT, path)
            shutil.copy2(full, os.path.join(saved, os.path.basename(path)))
            current.append(path)
            with open(full) as f:
                lines = f.read().split("\n")
            old = lines[number][start:end]
            lines[number] = lines[number][:start] + new + lines[number][end:]
            with open(full, "w") as f:
                f.write("\n".join(lines))
            where = "%s:%d %r -> %r" % (path, number + 1, old, new)
            if not build(folder, options.jobs):
                broken += 1
                print("[%2d] does not compile  %s" % (index + 1, where))
            else:
                passed, failed, _ = unit_suite(folder, options.timeout,
                                               options.exclude)
                if passed:
                    survived += 1
                    survivors.append(where + "   " + lines[number].strip())
                    print("[%2d] SURVIVED          %s" % (index + 1, where))
                else:
                    caught += 1
                    print("[%2d] caught            %s  (%s%s)" % (
                        index + 1, where, ", ".join(failed[:2]),
                        ", ..." if len(failed) > 2 else ""))
            put_back()
            sys.stdout.flush()
    finally:
        put_back()
        build(folder, options.jobs)
        shutil.rmtree(saved, ignore_errors=True)
    counted = caught + survived
    print("\nsurvivors:")
    for line in survivors:
        print("  " + line)
    print("\n%d changes: %d caught, %d survived, %d did not compile" %
          (len(chosen), caught, survived, broken))
    if counted:
        print("caught: %.0f %% of %d that compiled" %
              (100.0 * caught / counted, counted))


if __name__ == "__main__":
    main()

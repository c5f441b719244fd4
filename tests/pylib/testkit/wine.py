"""tonescript.exe under Wine: a private Wine prefix in a test's own folder,
booted once, and a small launcher that runs the player in it, so that a
test of the Linux player (a path and its arguments) runs the Windows one
as it is."""

import os
import shutil
import subprocess
import tempfile
import unittest

from testkit import paths
from testkit import pulse as tp

# Where the Linux build builds the Windows one (cmake/windows_player.cmake).
PLAYER = os.path.join(paths.build_dir(), "windows", "tonescript.exe")


# Windows runs a program's audio thread at the priority its "Pro Audio"
# task asks for (MMCSS), above every ordinary program; Wine stubs that task
# and leaves all of its threads, its own audio driver's included, at the
# normal priority, where on a machine busy on every core they are held off
# long enough for the sound server to play silence.  The launcher gives the
# player the real-time round-robin class where it may (as root), as Windows
# would its audio thread, below the test's sound server (PulseAudio's sink
# thread takes 5); elsewhere it runs as it is.
AUDIO_PRIORITY = ('chrt --rr 4 true 2>/dev/null && '
                  'exec chrt --rr 4 wine "%s" "$@"\n' % PLAYER)


def wine_missing():
    """Why the Windows player cannot run here, or None."""
    for program in ("wine", "wineboot", "wineserver"):
        if shutil.which(program) is None:
            return "%s is not installed" % program
    if not os.path.exists(PLAYER):
        return "no %s: the Linux build makes it where mingw-w64 is" % PLAYER
    return None


class Prefix:
    """A Wine prefix below `directory`, booted at once, with its own
    wineserver, which close() ends."""

    def __init__(self, directory):
        self.path = os.path.join(directory, "wineprefix")
        os.makedirs(self.path)
        # Nothing of Wine's own on standard error; no Mono or Gecko asked
        # for, and nothing written outside the test's folder (its home
        # there too: CI may give none).
        self.env = dict(os.environ, WINEPREFIX=self.path, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=",
                        WINEARCH="win64", HOME=directory)
        subprocess.run(["wineboot", "-i"], env=self.env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=120)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
        self.launcher = os.path.join(directory, "tonescript-wine")
        with open(self.launcher, "w") as f:
            f.write('#!/bin/sh\n%sexec wine "%s" "$@"\n'
                    % (AUDIO_PRIORITY, PLAYER))
        os.chmod(self.launcher, 0o755)

    def variables(self):
        """What a player run in this prefix needs in its environment."""
        return {name: self.env[name] for name in
                ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "WINEARCH")}

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=30)


class WineCase:
    """A test case mixin: one Wine prefix for the class, below a folder of
    its own (self.top), and a private PulseAudio server with a null sink
    that Wine's audio driver plays into (self.server); skipped where
    either cannot run."""

    @classmethod
    def setUpClass(cls):
        missing = wine_missing()
        if missing:
            raise unittest.SkipTest(missing)
        cls.top = tempfile.mkdtemp(prefix="tonescript-wine-")
        cls.server = tp.PulseServer(cls.top)
        try:
            cls.server.start()
        except tp.ServerUnavailable as reason:
            shutil.rmtree(cls.top, ignore_errors=True)
            raise unittest.SkipTest("no PulseAudio server: %s" % reason)
        try:
            cls.prefix = Prefix(cls.top)
        except Exception:
            cls.server.stop()
            shutil.rmtree(cls.top, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.prefix.close()
        cls.server.stop()
        shutil.rmtree(cls.top, ignore_errors=True)

    def player_env(self):
        """The environment a player plays on the server in the prefix."""
        return dict(self.server.env, **self.prefix.variables())

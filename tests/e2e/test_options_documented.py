"""Every option a program's --help lists is in its man page and its bash
completion, and the completions offer what a user types next."""

import os
import re
import subprocess
import tempfile
import unittest

from testkit.paths import CHECK, IMPORT, PLAYER, RENDER, SOURCE_ROOT

PROGRAMS = (PLAYER, CHECK, RENDER, IMPORT)
OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z-]*)")


def help_options(program):
    out = subprocess.run([program, "--help"], capture_output=True,
                         stdin=subprocess.DEVNULL, timeout=10).stdout.decode()
    return set(OPTION.findall(out))


def source(*parts):
    with open(os.path.join(SOURCE_ROOT, *parts)) as f:
        return f.read()


def complete(name, *words, cwd=None):
    """What the completion of `name` offers for the command line `words`, the
    last one being completed."""
    script = (f'source "{os.path.join(SOURCE_ROOT, "completion", name)}"\n'
              f'COMP_WORDS=({name} "$@"); COMP_CWORD=$#\n'
              f'{complete_function(name)}\n'
              'printf "%s\\n" "${COMPREPLY[@]}"\n')
    p = subprocess.run(["bash", "-c", script, "bash", *words], cwd=cwd,
                       capture_output=True, text=True, timeout=10)
    return set(p.stdout.split())


def complete_function(name):
    return re.search(r"complete -F (\S+) " + re.escape(name),
                     source("completion", name)).group(1)


class OptionsDocumentedTest(unittest.TestCase):
    def test_every_option_is_in_the_man_page_and_the_completion(self):
        for program in PROGRAMS:
            name = os.path.basename(program)
            with self.subTest(name):
                options = help_options(program)
                self.assertIn("--version", options)
                man = source("doc", name + ".1").replace("\\-", "-")
                completion = source("completion", name)
                for option in options - {"-h"}:
                    self.assertRegex(man, r"(?<![\w-])" + option + r"\b",
                                     f"{option} not in {name}.1")
                    self.assertRegex(completion, r"(?<![\w-])" + option +
                                     r"\b", f"{option} not completed")

    def test_completions(self):
        folder = tempfile.mkdtemp(prefix="tonescript-complete-")
        for name in ("page.ra", "old.svg"):
            open(os.path.join(folder, name), "w").close()
        cases = [
            ("tonescript", ["--"], {"--help", "--version"}),
            ("tonescript", ["p"], {"page.ra"}),
            ("tonescript", ["page.ra", ""], set()),
            ("tonescript-check", ["--f"], {"--fix-line-ends"}),
            ("tonescript-check", ["--svg", ""], {"old.svg", "-"}),
            ("tonescript-check", ["-q", "pa"], {"page.ra"}),
            ("tonescript-render", ["--rate", "44"], {"44100"}),
            ("tonescript-render", ["--v"], {"--version"}),
            ("tonescript-render", ["page.ra", "o"], {"old.svg"}),
            ("tonescript-import", ["--l"], {"--legato"}),
            ("tonescript-import", ["--channel", "1"],
             {"1", "10", "11", "12", "13", "14", "15", "16"}),
            ("tonescript-import", ["--transpose", ""], set()),
            ("tonescript-import", ["pa"], {"page.ra"}),
        ]
        try:
            for name, words, offered in cases:
                with self.subTest(" ".join([name, *words])):
                    self.assertEqual(complete(name, *words, cwd=folder),
                                     offered)
        finally:
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
            os.rmdir(folder)


if __name__ == "__main__":
    unittest.main()

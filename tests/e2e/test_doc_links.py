"""Every relative link in README.md, CHANGELOG.md and doc/*.md leads
somewhere: to a file or folder of the source tree and, with a #fragment,
to a heading of the page it names.  Links to other sites are not
followed (the tests run offline)."""

import glob
import os
import re
import unittest

from testkit.paths import SOURCE_ROOT

# [text](target) and ![alt](target), the text possibly over lines; a
# target may carry a "title".
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
# [label]: target, a reference definition on a line of its own.
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s.*)?$", re.MULTILINE)
FENCE = re.compile(r"^```.*?^```", re.MULTILINE | re.DOTALL)
CODE_SPAN = re.compile(r"`[^`\n]*`")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$", re.MULTILINE)
EXTERNAL = re.compile(r"^[a-z][a-z0-9+.-]*:", re.IGNORECASE)


def pages():
    return [os.path.join(SOURCE_ROOT, name) for name in ("README.md", "CHANGELOG.md")] + \
        sorted(glob.glob(os.path.join(SOURCE_ROOT, "doc", "*.md")))


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def prose(text):
    """The text without its code: a link shown in a code block or a code
    span is an example, not a link."""
    return CODE_SPAN.sub("", FENCE.sub("", text))


def links(text):
    body = prose(text)
    return [m.group(1) for m in INLINE_LINK.finditer(body)] + \
        [m.group(1) for m in REFERENCE.finditer(body)]


def anchor(heading):
    """A heading's anchor as the usual Markdown renderers make it: lower
    case, code marks and punctuation dropped, spaces made hyphens."""
    heading = heading.replace("`", "").lower()
    return re.sub(r"[^\w\- ]", "", heading).replace(" ", "-")


def anchors(text):
    return {anchor(h) for h in HEADING.findall(FENCE.sub("", text))}


def broken_links(page, text):
    """The links of `text`, read as the page at path `page`, that lead
    nowhere, each with the reason."""
    broken = []
    for target in links(text):
        if not target or EXTERNAL.match(target):
            continue
        path, _, fragment = target.partition("#")
        resolved = os.path.normpath(os.path.join(os.path.dirname(page), path)) \
            if path else page
        if not os.path.exists(resolved):
            broken.append("%s: no such file" % target)
        elif fragment and resolved.endswith(".md"):
            if fragment not in anchors(text if not path else read(resolved)):
                broken.append("%s: no such heading" % target)
    return broken


class LinkFinderTest(unittest.TestCase):
    """The finder itself: what it takes for a link and what it lets pass."""

    CASES = (
        # (label, text, broken targets)
        ("a file that exists", "[the man page](doc/tonescript.1)", []),
        ("a file that does not", "see [nowhere](doc/nowhere.md)", ["doc/nowhere.md"]),
        ("a picture whose alt text spans lines",
         "![a long\ncaption](doc/missing.png)", ["doc/missing.png"]),
        ("a heading of this page", "# Two words\n[up](#two-words)", []),
        ("a heading this page lacks", "# Two words\n[up](#three-words)", ["#three-words"]),
        ("a heading with code in it", "## The `--svg` picture\n[p](#the---svg-picture)", []),
        ("another site", "[site](https://example.org/none)", []),
        ("a link inside a code block", "```\n[x](gone.md)\n```", []),
        ("a link inside a code span", "`[x](gone.md)`", []),
        ("a reference definition", "[x][r]\n\n[r]: gone/file.md", ["gone/file.md"]),
        ("a folder", "[examples](examples/)", []),
    )

    def test_cases(self):
        page = os.path.join(SOURCE_ROOT, "README.md")
        for label, text, expected in self.CASES:
            with self.subTest(label):
                self.assertEqual(expected,
                                 [b.split(": ")[0] for b in broken_links(page, text)])


class DocLinksTest(unittest.TestCase):
    def test_every_relative_link_resolves(self):
        for page in pages():
            with self.subTest(os.path.relpath(page, SOURCE_ROOT)):
                self.assertEqual([], broken_links(page, read(page)))


if __name__ == "__main__":
    unittest.main()

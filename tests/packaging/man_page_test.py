#!/usr/bin/env python3
"""The man pages as man shows them: packaging/man_page.py on a small help
text, and the pages the build wrote, rendered by man itself.

    man_page_test.py MAN_PAGE_PY BUILT_PAGES_FOLDER
"""
import gzip
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

HELP = r"""usage: fixture --in FILE

Reads the stored settings (in $XDG_CONFIG_HOME/Varox/
Fixture.conf) where they are set.

Example: one command on two lines:
  fixture --in /srv/input.txt \
          --limit 5

Options:
  --in FILE     the input, read from $XDG_DATA_HOME/fixture/
                input.txt unless given

Exit status: 0 when it worked.
"""

TEMPLATE = """.TH FIXTURE 1
.SH NAME
fixture \\- a help text set as a man page
.SH SYNOPSIS
@SYNOPSIS@
.SH DESCRIPTION
@DESCRIPTION@
.SH OPTIONS
@OPTIONS@
.SH EXIT STATUS
@EXIT_STATUS@
"""


def render(page):
    """man's text of a page and what it warned of."""
    environment = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    shown = subprocess.run(["man", "--warnings", "-l", str(page)], env=environment,
                           capture_output=True, text=True, check=True)
    return shown.stdout, shown.stderr


class ManPageTest(unittest.TestCase):
    generator = None
    built_pages = None

    def fixture_page(self):
        with tempfile.TemporaryDirectory() as folder:
            return self.render_fixture(pathlib.Path(folder))

    def render_fixture(self, work):
        program = work / "fixture"
        program.write_text("#!/bin/sh\ncat <<'EOF'\n" + HELP + "EOF\n")
        program.chmod(0o755)
        (work / "fixture.1.in").write_text(TEMPLATE)
        subprocess.run([sys.executable, self.generator, "--program", str(program),
                        "--template", str(work / "fixture.1.in"), "--output",
                        str(work / "fixture.1.gz"), "--version", "1", "--datadir", "/d",
                        "--docdir", "/doc"], check=True)
        return render(work / "fixture.1.gz")

    def test_a_path_the_help_wraps_is_shown_whole(self):
        text, _ = self.fixture_page()
        words = text.split()
        for path in ("$XDG_CONFIG_HOME/Varox/Fixture.conf)", "$XDG_DATA_HOME/fixture/input.txt"):
            self.assertIn(path, words)

    def test_an_example_keeps_its_lines_indented(self):
        text, _ = self.fixture_page()
        lines = text.splitlines()
        intro = next(i for i, t in enumerate(lines) if t.strip().startswith("Example:"))
        first, second = lines[intro + 1], lines[intro + 2]
        self.assertEqual(first.strip(), "fixture --in /srv/input.txt \\")
        self.assertEqual(second.strip(), "--limit 5")
        indent = len(first) - len(first.lstrip())
        self.assertGreater(indent, len(lines[intro]) - len(lines[intro].lstrip()))
        self.assertEqual(len(second) - len(second.lstrip()), indent + 8)

    def test_man_warns_of_nothing(self):
        pages = sorted(pathlib.Path(self.built_pages).glob("*.1.gz"))
        self.assertTrue(pages, "no man pages in " + self.built_pages)
        for page in pages:
            with self.subTest(page=page.name):
                self.assertEqual(render(page)[1], "")
        with self.subTest(page="fixture"):
            self.assertEqual(self.fixture_page()[1], "")


if __name__ == "__main__":
    ManPageTest.generator, ManPageTest.built_pages = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1])

#!/usr/bin/env python3
"""Writes a program's man page from its --help text and a template.

The template is roff with placeholders that this fills from the help text:
@SYNOPSIS@ (the usage lines), @DESCRIPTION@ (the paragraphs that are neither
options nor the exit statuses), @OPTIONS@ (every option line, under the
help's own section headings), @EXIT_STATUS@ (the paragraph that begins "Exit
status:"), and @VERSION@, @DATADIR@ and @DOCDIR@ from the command line. The
program is run with settings of its own, so that its defaults are the
built-in ones, and with TEMP set to the text "$TEMP", so that the log's
default reads as a rule.
A line of the help that fits none of these stops the build, so that the man
page cannot leave an option out.
"""
import argparse
import gzip
import itertools
import os
import re
import subprocess
import sys
import tempfile

OPTION = re.compile(r"^  (-\S.*?)(?:\s{2,}(\S.*))?$")
CONTINUATION = re.compile(r"^\s{4,}(\S.*)$")
HEADING = re.compile(r"^(\S.*):$")


def escape(text):
    """Roff text: backslashes kept, option names with minus signs; option
    names, paths and URLs never hyphenated."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"(?<!\S)(?=\S*/)", r"\\%", text)
    return re.sub(r"(?<![\w%-])(--?[\w][\w-]*)",
                  lambda m: "\\%" + m.group(1).replace("-", "\\-"), text)


def line(text):
    return "\\&" + text if text.startswith((".", "'")) else text


def option_names(names):
    """--url URL, --x, --y -> bold names, italic values."""
    parts = []
    for alternative in names.split(", "):
        words = alternative.split(" ")
        roff = "\\fB" + escape(words[0]) + "\\fR"
        for word in words[1:]:
            roff += " \\fI" + escape(word) + "\\fR"
        parts.append(roff)
    return ", ".join(parts)


def paragraphs(lines):
    block = []
    for text in lines:
        if text.strip():
            block.append(text)
        elif block:
            yield block
            block = []
    if block:
        yield block


def parse(help_text):
    lines = help_text.rstrip("\n").split("\n")
    synopsis = []
    while lines and (lines[0].startswith("usage: ") or (synopsis and lines[0].startswith(" "))):
        synopsis.append(lines.pop(0).removeprefix("usage: ").strip())
    if not synopsis:
        sys.exit("man_page.py: the help does not begin with its usage")
    description, options, exit_status = [], [], []
    for block in paragraphs(lines):
        if block[0].startswith("Exit status: "):
            exit_status.append([block[0].removeprefix("Exit status: ")] + block[1:])
            continue
        heading = HEADING.match(block[0])
        if not OPTION.match(block[0]) and not (heading and len(block) > 1 and OPTION.match(block[1])):
            description.append(block)
            continue
        for text in block:
            if heading and text == block[0]:
                options.append((".SS " + heading.group(1), None))
            elif match := OPTION.match(text):
                options.append((match.group(1), [match.group(2)] if match.group(2) else []))
            elif (match := CONTINUATION.match(text)) and options and options[-1][1] is not None:
                options[-1][1].append(match.group(1))
            else:
                sys.exit("man_page.py: cannot place this line of the help: " + repr(text))
    return synopsis, description, options, exit_status


def joined(lines):
    """A line that ends in "/" goes on with the next without a blank: the help
    wraps a long path there."""
    out = []
    for text in lines:
        if out and out[-1].endswith("/"):
            out[-1] += text
        else:
            out.append(text)
    return out


def roff_paragraph(block):
    """Indented lines (an example's command) are set as they stand, indented;
    the others are filled."""
    out = []
    for indented, group in itertools.groupby(block, key=lambda t: t.startswith(" ")):
        group = list(group)
        if indented:
            margin = min(len(t) - len(t.lstrip(" ")) for t in group)
            out += [".RS", ".EX"] + [line(escape(t[margin:])) for t in group] + [".EE", ".RE"]
        else:
            out += [line(escape(t)) for t in joined([t.strip() for t in group])]
    return "\n".join(out)


def roff_paragraphs(blocks):
    return "\n.PP\n".join(roff_paragraph(block) for block in blocks)


def roff_synopsis(synopsis):
    out = []
    for usage in synopsis:
        command, _, rest = usage.partition(" ")
        out.append(".B " + command + ("\n" + line(escape(rest)) if rest else "") + "\n.br")
    return "\n".join(out)


def roff_options(options):
    out = []
    for names, text in options:
        if text is None:
            out.append(names)
        else:
            out.append(".TP\n" + option_names(names))
            out.extend(line(escape(t)) for t in joined(text))
    return "\n".join(out)


def help_text(program):
    with tempfile.TemporaryDirectory() as config:
        environment = {k: v for k, v in os.environ.items() if k not in ("TMPDIR", "DISPLAY")}
        environment.update(XDG_CONFIG_HOME=config, TEMP="$TEMP")
        return subprocess.run([program, "--help"], env=environment, check=True,
                              capture_output=True, text=True).stdout


def main():
    arguments = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    arguments.add_argument("--program", required=True)
    arguments.add_argument("--template", required=True)
    arguments.add_argument("--output", required=True, help="the man page, gzip-compressed")
    arguments.add_argument("--version", required=True)
    arguments.add_argument("--datadir", required=True, help="the installed data folder")
    arguments.add_argument("--docdir", required=True, help="the installed manual's folder")
    a = arguments.parse_args()

    text = help_text(a.program)
    # The build's own folder stands for the installed data folder.
    text = text.replace(os.path.dirname(os.path.realpath(a.program)) + "/", a.datadir + "/")
    synopsis, description, options, exit_status = parse(text)
    with open(a.template, encoding="utf-8") as template:
        page = template.read()
    for placeholder, value in (("@SYNOPSIS@", roff_synopsis(synopsis)),
                               ("@DESCRIPTION@", roff_paragraphs(description)),
                               ("@OPTIONS@", roff_options(options)),
                               ("@EXIT_STATUS@", roff_paragraphs(exit_status)),
                               ("@VERSION@", a.version), ("@DATADIR@", a.datadir),
                               ("@DOCDIR@", a.docdir)):
        page = page.replace(placeholder, value)
    # No name and no time in the gzip header, so that builds are reproducible.
    with open(a.output, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw,
                                                    compresslevel=9, mtime=0) as out:
        out.write(page.encode("utf-8"))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Compares what a reader of a gathered flat file gets with lynx -dump's
rendering of the same pages (bench/compare_doc_sets runs it): the share of
lynx's lines whose words appear, in order, within one line of gtxview --dump,
and the characters of the pages that the flat file lost (written as "?" or
as a stand-in)."""

import argparse
import collections
import concurrent.futures
import os
import re
import subprocess
import sys

CHARACTER_CODE = re.compile(r"<CH:(\d+)>")
# What gtxview --dump shows of codes beside the text: destinations, link
# targets, objects.
DUMP_MARKS = re.compile(r"\[#[^\]]*\]| ?\[-> [^\]]*\]| ?\[run: [^\]]*\]|\[object [^\]]*\]")
# What lynx puts before a list item's text, a mark for each level of nesting.
BULLET = re.compile(r"^[*+o#@=-] ")
WORDS = re.compile(r"\s+")


def windows_1252(c):
    try:
        c.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


def normal(line):
    return WORDS.sub(" ", line).strip()


def dump_pages(dump):
    """The lines of gtxview --dump by page URL. A character code that the
    viewer does not show yet stands as its "<CH:n>"; it is read here."""
    pages = {}
    lines = None
    for line in dump.splitlines():
        if line.startswith("== Page "):
            lines = []
            continue
        if lines is not None and line.startswith("URL: ") and not lines:
            pages[line[5:]] = lines
            continue
        if lines is not None:
            line = CHARACTER_CODE.sub(lambda m: chr(int(m.group(1))), DUMP_MARKS.sub("", line))
            lines.append(normal(line))
    return pages


def lynx_lines(path):
    """lynx -dump's lines of the page that hold words, and all it wrote."""
    out = subprocess.run(
        ["lynx", "-dump", "-nolist", "-width=4000", "-display_charset=utf-8", path],
        capture_output=True, check=False).stdout.decode("utf-8", "replace")
    lines = []
    for line in out.splitlines():
        line = BULLET.sub("", normal(line))
        # "#" begins lynx's line of the page's LINK elements, no text of it.
        if any(c.isalnum() for c in line) and not line.startswith("#"):
            lines.append(line)
    return lines, out


def compare(lynx, dumped):
    """Lines of lynx found within one dumped line, and the characters lost."""
    lines, rendered = lynx
    joined = "\n".join(" " + line + " " for line in dumped)
    found = sum(1 for line in lines if (" " + line + " ") in joined)
    # lynx -dump shows no page title: the flat file's title record (the
    # document's note, whose "URL ID" line the title follows) is left out.
    shown = (line for line in dumped if not line.startswith(("[Title]", "URL ID:")))
    have = collections.Counter("".join(shown))
    want = collections.Counter(rendered)
    lost = 0
    for c, count in want.items():
        if not windows_1252(c) and c.isprintable() and not c.isspace():
            lost += max(0, count - have[c])
    lost += max(0, have["?"] - want["?"])
    return found, lost


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--name", required=True)
    parser.add_argument("--root", required=True, help="the directory the server serves")
    parser.add_argument("--prefix", required=True, help="URL of --root")
    parser.add_argument("--dump", required=True, help="gtxview --dump of the flat file")
    args = parser.parse_args()
    with open(args.dump, encoding="utf-8", errors="replace") as f:
        pages = dump_pages(f.read())
    work = {}
    for url, dumped in pages.items():
        if not url.startswith(args.prefix):
            continue
        path = os.path.join(args.root, url[len(args.prefix):].split("#")[0])
        if path.endswith(".html") and os.path.isfile(path):
            work[path] = dumped
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        rendered = dict(zip(work, pool.map(lynx_lines, work)))
    lines = found = lost = 0
    lossy_pages = 0
    for path, dumped in work.items():
        page_found, page_lost = compare(rendered[path], dumped)
        lines += len(rendered[path][0])
        found += page_found
        lost += page_lost
        lossy_pages += 1 if page_lost else 0
    share = 100.0 * found / lines if lines else 0.0
    print(f"{args.name}: {len(work)} pages, {found} of {lines} lynx lines as one dumped line "
          f"({share:.1f}%), {lost} characters lost on {lossy_pages} pages")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""One line of bench/compare_crawled_pages: what wget found of a documentation
set and what gtrx32 gathered of it, compared by the pages' paths."""

import argparse
import collections
import os
import re
import urllib.parse

CONVERTED = re.compile(r'^Info:  Converted URL:  "(.*)"\r?$')


def wget_pages(root):
    """The paths of the HTML pages in wget's tree, as URL paths."""
    pages = set()
    for directory, _, files in os.walk(root):
        for name in files:
            path = os.path.join(directory, name)
            if name.split("?")[0].endswith((".html", ".htm")):
                pages.add("/" + os.path.relpath(path, root).split("?")[0])
    return pages


def gtrx_pages(log, base):
    """The paths of the documents gtrx32 converted, each as often as it was."""
    paths = collections.Counter()
    with open(log, encoding="latin-1") as lines:
        for line in lines:
            match = CONVERTED.match(line.rstrip("\n"))
            if match and match.group(1).startswith(base):
                url = urllib.parse.urlsplit(match.group(1))
                path = urllib.parse.unquote(url.path)
                paths[path + ("index.html" if path.endswith("/") else "")] += 1
    return paths


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--set", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--wget-dir", required=True)
    parser.add_argument("--base", required=True)
    parser.add_argument("--seconds", nargs=2, type=float, required=True)
    arguments = parser.parse_args()
    found = wget_pages(arguments.wget_dir)
    gathered = gtrx_pages(arguments.log, arguments.base)
    twice = sum(1 for count in gathered.values() if count > 1)
    missing = sorted(found - set(gathered))
    print("%-18s %6d %6d %6d %6d %7.1fs %7.1fs" % (
        arguments.set, len(found), sum(gathered.values()), twice, len(missing),
        arguments.seconds[0], arguments.seconds[1]))
    for path in missing[:5]:
        print("    missing: " + path)


if __name__ == "__main__":
    main()

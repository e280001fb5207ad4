#!/usr/bin/python3
"""Compares a flat file gathered from a documentation site with what wget
found there and with lynx -dump's rendering of a sample of its pages
(bench/compare_python_docs runs it)."""

import argparse
import collections
import os
import re
import subprocess
import sys

NOTE = re.compile(rb"<NT:[^>]*>(.*?)<CR>URL ID: (\d{5})#</NT>", re.S)
JUMP_LINK = re.compile(rb'<JL:Jump,"([^"]*)">')
DESTINATION = re.compile(rb'<JD:"([^"]*)">')
# Codes that separate words as a line or paragraph break does.
BREAKS = {b"CR", b"TB", b"RD", b"HR"}


def code_end(flat, at):
    """The index after the code that starts at flat[at] ("<XX...>")."""
    i = at + 1
    while i < len(flat) and flat[i : i + 1] != b">":
        if flat[i : i + 1] == b'"':
            i = flat.find(b'"', i + 1)
            if i < 0:
                return len(flat)
        i += 1
    return i + 1


def render(flat):
    """The text a reader sees: characters decoded from Windows-1252, breaks
    as spaces, the line ends of the file itself ignored, comments and notes
    left out."""
    out = []
    i = 0
    hidden = 0  # inside a comment or note
    while i < len(flat):
        c = flat[i : i + 1]
        if c == b"<" and flat[i + 1 : i + 2] == b"<":
            if not hidden:
                out.append("<")
            i += 2
            continue
        if c == b"<":
            end = code_end(flat, i)
            code = flat[i + 1 : end - 1]
            name = code.lstrip(b"/")[:2]
            if name in (b"CM", b"NT"):
                hidden += -1 if code.startswith(b"/") else 1
            elif not hidden and name == b"CH":
                out.append(bytes([int(code[3:]) & 0xFF]).decode("cp1252", "replace"))
            elif not hidden and name in BREAKS:
                out.append(" ")
            i = end
            continue
        if c not in (b"\r", b"\n") and not hidden:
            out.append(c.decode("cp1252", "replace"))
        i += 1
    return "".join(out)


def documents(flat):
    """{URL: (number, flat bytes of the document)} from the notes that open
    each document record."""
    notes = list(NOTE.finditer(flat))
    result = {}
    for k, note in enumerate(notes):
        end = notes[k + 1].start() if k + 1 < len(notes) else len(flat)
        url = render(re.sub(rb"<PL:[^>]*>|<EL>", b"", note.group(1))).strip()
        result[url] = (note.group(2).decode(), flat[note.end() : end])
    return result


def utf8_as_byte_codes(docs, base, root):
    """How often a character of a page appears in its document's text as
    the Windows-1252 characters of its UTF-8 bytes ("\u00c3\u00a9" for
    "\u00e9"), where the page itself does not hold that text."""
    count = 0
    for url, (_, flat) in docs.items():
        path = os.path.join(root, url[len(base) + 1 :])
        if not url.startswith(base + "/") or not os.path.isfile(path):
            continue
        source = open(path, "rb").read().decode("utf-8", "replace")
        text = render(flat)
        for character in {c for c in source if ord(c) > 127}:
            garbled = character.encode("utf-8").decode("cp1252", "replace")
            if garbled not in source:
                count += text.count(garbled)
    return count


def words(text):
    return collections.Counter(re.findall(r"\w+", text))


def lynx_words(path):
    """The words of lynx's rendering, without what lynx draws itself: the
    line of the head's LINK titles it starts with, list bullets and rules."""
    dump = subprocess.run(
        ["lynx", "-dump", "-nolist", "-nonumbers", "-width=4000", "-force_html",
         "-assume_charset=utf-8", "-display_charset=utf-8", path],
        capture_output=True, check=True).stdout.decode("utf-8", "replace")
    dump = re.sub(r"^\s*#.*\n", "", dump)
    dump = re.sub(r"(?m)^(\s*)[*+o#@] ", r"\1", dump)
    dump = re.sub(r"_{4,}", " ", dump)
    return words(dump)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--flat", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--wget-dir", required=True)
    parser.add_argument("--base", required=True)
    parser.add_argument("--docs", required=True)
    parser.add_argument("--sample", type=int, default=60)
    args = parser.parse_args()

    flat = open(args.flat, "rb").read()
    log = open(args.log, "rb").read().decode("cp1252")
    docs = documents(flat)
    converted = log.count("Info:  Converted URL:  ")
    not_converted = collections.Counter(
        m.group(1) for m in re.finditer(r"Warning:  ([^.]*)\.  URL \"[^\"]*\" not converted", log))
    failed = re.findall(r"Error:  Could not retrieve URL:  \"([^\"]*)\"", log)
    print(f"flat file: {len(flat) / 1e6:.1f} MB, {len(docs)} documents; "
          f"{converted} logged \"Converted URL\"; not converted: {dict(not_converted) or 0}; "
          f"could not retrieve: {failed}")

    pages = sorted(
        os.path.relpath(os.path.join(root, name), args.wget_dir)
        for root, _, names in os.walk(args.wget_dir) for name in names
        if name.endswith(".html"))
    missing = [page for page in pages if f"{args.base}/{page}" not in docs]
    print(f"HTML pages wget found: {len(pages)}; in the flat file: {len(pages) - len(missing)}; "
          f"missing: {len(missing)} {missing[:10]}")

    destinations = set(DESTINATION.findall(flat))
    numbers = {number.encode() for number, _ in docs.values()}
    links = JUMP_LINK.findall(flat)
    dangling = [name for name in links if name not in destinations]
    unretrieved = [name for name in dangling if name.split(b"#")[0] not in numbers]
    share = 100.0 * len(dangling) / max(len(links), 1)
    print(f"jump links: {len(links)}; without destination: {len(dangling)} ({share:.2f}%): "
          f"{len(unretrieved)} to documents not in the flat file (failed retrievals), "
          f"{len(dangling) - len(unretrieved)} to places their document lacks")
    for name, count in collections.Counter(dangling).most_common(5):
        print(f"    {name.decode('cp1252')} x{count}")

    print("UTF-8 characters written as byte codes: "
          f"{utf8_as_byte_codes(docs, args.base, args.docs)}")

    step = max(len(pages) // max(args.sample, 1), 1)
    sample = [page for page in pages[::step] if f"{args.base}/{page}" in docs][: args.sample]
    total = found = 0
    lost = collections.Counter()
    for page in sample:
        expected = lynx_words(os.path.join(args.docs, page))
        ours = words(render(docs[f"{args.base}/{page}"][1]))
        for word, count in expected.items():
            total += count
            found += min(count, ours[word])
            if ours[word] < count:
                lost[word] += count - ours[word]
    print(f"recall of lynx -dump's words over {len(sample)} pages: {100.0 * found / max(total, 1):.2f}% "
          f"({found} of {total})")
    print("    most often missed: " + ", ".join(f"{w} x{n}" for w, n in lost.most_common(12)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

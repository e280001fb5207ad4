#!/usr/bin/python3
"""A small news server speaking the reader commands of RFC 3977 that the
library uses: MODE READER, GROUP, XOVER (and OVER), ARTICLE and QUIT.

Usage: nntp_server.py PORT [--greeting TEXT] [--greeting-in-two-parts]
                           [--refuse-mode-reader]

Listens on 127.0.0.1:PORT, one thread per connection. Its groups:

  test.big       articles 1 to 1000
  test.small     articles 990 to 1000
  test.empty     no articles ("211 0 1 0")
  test.hangup    like test.small, but the server closes the connection
                 right after answering XOVER
  test.stall     like test.small, but XOVER sends a few lines and then
                 nothing for 60 s
  test.cut       like test.small, but XOVER ends with the connection, not
                 with its "." line
  test.endless   like test.small, but XOVER sends lines without end
  test.<long>    any group name of more than 60 characters: articles 1 to 3

Overview lines give "Article N" as subject, "userN@example.com (User N)" as
sender and "<N.GROUP@example.com>" as message id. Articles: every listed
message id, and the special ones in ARTICLES below. ARTICLE of
"split@example.com" sends its end marker in a second write, a moment later;
"split-DIGITS@example.com" (the same article) sends the last bytes of its
response as pieces of those sizes, a moment apart ("split-41": the last 5
bytes as 4, then 1); "cut@example.com" ends with the connection, not with
its "." line.

Options: --greeting replaces the greeting line; --greeting-in-two-parts
sends it in two writes half a second apart; --refuse-mode-reader answers
MODE READER with 500.
"""

import argparse
import socket
import socketserver
import time

from loopback import LoopbackServer

GROUPS = {
    "test.big": (1, 1000),
    "test.small": (990, 1000),
    "test.empty": (1, 0),
    "test.hangup": (990, 1000),
    "test.stall": (990, 1000),
    "test.cut": (990, 1000),
    "test.endless": (990, 1000),
}

LONG_SUBJECT = "A subject line that goes on and on well past sixty-four characters"

ARTICLES = {
    "special@example.com": [
        "Path: news.example!not-shown",
        "From: Jane Doe <jane@example.com>",
        "Newsgroups: test.misc",
        "Subject: " + LONG_SUBJECT,
        "Date: Mon, 6 Jan 2025 10:00:00 +0000",
        "Organization: Example & Sons",
        "Message-ID: <special@example.com>",
        "References: <older@example.com>",
        "X-Unknown: not shown",
        "",
        "Dear <readers> & friends,",
        ".",
        ".a line that begins with a dot",
        "",
        "the end",
    ],
    "refused@example.com": None,
    "split@example.com": [
        "From: someone@example.com (Some One)",
        "Subject: Split",
        "",
        "body before the split",
    ],
}


def group_range(name):
    if name in GROUPS:
        return GROUPS[name]
    if name.startswith("test.") and len(name) > 60:
        return (1, 3)
    return None


def overview_line(group, number):
    return "%d\tArticle %d\tuser%d@example.com (User %d)\tMon, 6 Jan 2025 10:00:00 +0000\t" \
           "<%d.%s@example.com>\t\t100\t5" % (number, number, number, number, number, group)


def trailing_pieces(message_id):
    """The sizes of the pieces in which the response's last bytes go out."""
    name = message_id.partition("@")[0]
    if name == "split":
        return [3]
    if name.startswith("split-") and name[6:].isdigit():
        return [int(digit) for digit in name[6:]]
    return []


def article_lines(message_id):
    if trailing_pieces(message_id):
        return ARTICLES["split@example.com"]
    if message_id in ARTICLES:
        return ARTICLES[message_id]
    number, _, rest = message_id.partition(".")
    group = rest.rpartition("@")[0]
    span = group_range(group)
    if not number.isdigit() or span is None or not span[0] <= int(number) <= span[1]:
        return None
    return ["From: user%s@example.com (User %s)" % (number, number),
            "Subject: Article %s" % number, "Newsgroups: " + group, "",
            "Body of article %s." % number]


def dot_stuffed(lines):
    return "".join(("." + line if line.startswith(".") else line) + "\r\n" for line in lines)


class Handler(socketserver.StreamRequestHandler):
    def send(self, text):
        self.wfile.write(text.encode("latin-1"))
        self.wfile.flush()

    def handle(self):
        options = self.server.options
        if options.greeting_in_two_parts:
            self.send(options.greeting[:10])
            time.sleep(0.5)
            self.send(options.greeting[10:] + "\r\n")
        else:
            self.send(options.greeting + "\r\n")
        self.group = None
        for raw in self.rfile:
            words = raw.decode("latin-1").strip().split()
            if not words:
                continue
            command = words[0].upper()
            handler = getattr(self, "command_" + command.lower(), None)
            if handler is None:
                self.send("500 Unknown command\r\n")
            elif handler(words[1:]) == "close":
                return

    def command_quit(self, arguments):
        self.send("205 Bye\r\n")
        return "close"

    def command_mode(self, arguments):
        if self.server.options.refuse_mode_reader:
            self.send("500 Unknown command\r\n")
        else:
            self.send("200 Reader mode, posting permitted\r\n")

    def command_group(self, arguments):
        span = group_range(arguments[0]) if arguments else None
        if span is None:
            self.send("411 No such group\r\n")
            return
        self.group = arguments[0]
        first, last = span
        self.send("211 %d %d %d %s\r\n" % (max(0, last - first + 1), first, last, self.group))

    def command_xover(self, arguments):
        if self.group is None:
            self.send("412 No newsgroup selected\r\n")
            return
        first, last = group_range(self.group)
        low, _, high = (arguments[0] if arguments else "").partition("-")
        low = max(first, int(low or first))
        high = min(last, int(high or last))
        if low > high:
            self.send("423 No articles in that range\r\n")
            return
        lines = [overview_line(self.group, n) for n in range(low, high + 1)]
        if self.group == "test.endless":
            self.send("224 Overview information follows\r\n")
            line = dot_stuffed(lines) * 50
            while True:
                self.send(line)  # until the client closes
        if self.group == "test.cut":
            self.send("224 Overview information follows\r\n" + dot_stuffed(lines))
            return "close"
        if self.group == "test.stall":
            self.send("224 Overview information follows\r\n" + dot_stuffed(lines[:3]))
            time.sleep(60)
            return "close"
        self.send("224 Overview information follows\r\n" + dot_stuffed(lines) + ".\r\n")
        if self.group == "test.hangup":
            return "close"

    command_over = command_xover

    def command_article(self, arguments):
        message_id = arguments[0].strip("<>") if arguments else ""
        if message_id == "cut@example.com":
            self.send("220 0 <cut@example.com> article retrieved\r\nSubject: cut\r\n\r\nbody\r\n")
            return "close"
        lines = article_lines(message_id)
        if lines is None:
            self.send("430 No such article\r\n")
            return
        response = "220 0 <%s> article retrieved\r\n" % message_id + dot_stuffed(lines) + ".\r\n"
        pieces = trailing_pieces(message_id)
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        start = len(response) - sum(pieces)
        self.send(response[:start])
        for size in pieces:
            time.sleep(0.1)
            self.send(response[start:start + size])
            start += size


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("--greeting", default="200 news.example ready")
    parser.add_argument("--greeting-in-two-parts", action="store_true")
    parser.add_argument("--refuse-mode-reader", action="store_true")
    options = parser.parse_args()
    with LoopbackServer(options.port, Handler) as server:
        server.options = options
        server.serve_forever()


if __name__ == "__main__":
    main()

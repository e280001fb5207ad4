#!/usr/bin/python3
"""A CSO phone-book server with canned answers.

Usage: cso_script_server.py PORT

Listens on 127.0.0.1:PORT, one thread per connection. It reads the command
line "query WORDS \\r\\n", and after a short pause whatever else came with
it, answers by WORDS, and then waits for "quit" (or the client closing). A
connection that sends anything else is closed without an answer. The
answers:

  two        two entries with name, email and phone; the second one's email
             "not available"
  odd        one entry with a four-colon line, a blank-padded field name
             with an underscore, markup in values, a line longer than 255
             characters whose end reads like an entry of its own, and a line
             after it
  stall      the start of an entry, then silence for 60 s
  echo...    a message (one colon, no "200") showing everything received
             before the answer, as Python bytes
  (anything else) the message "501:No matches to your query." alone,
             without the closing "200:Ok."

Add a behaviour by adding a function to ROUTES (exact queries) or
PREFIX_ROUTES.
"""

import socket
import socketserver
import sys
import time

from loopback import LoopbackServer

OK = "200:Ok.\r\n"


def lines(*texts):
    return "".join(text + "\r\n" for text in texts)


def two(handler, received):
    return lines("102:There were 2 matches to your request.",
                 "-200:1:         name: Doe John",
                 "-200:1:        email: jdoe@example.org",
                 "-200:1:        phone: 555-1234",
                 "-200:2:         name: Roe Jane",
                 "-200:2:        email: not available",
                 "-200:2:        phone: 555-9876") + OK


LONG_START = "-200:1:         long: "
LONG_LINE = LONG_START + "a" * (255 - len(LONG_START)) + "-200:9:     injected: yes"


def odd(handler, received):
    return lines("102:There was 1 match to your request.",
                 "-200:1:         name: Poe <Edgar> & Co",
                 "-200:1:      address: Room 3: Hall B",
                 "-200:1:        phone_number: 555-0000",
                 "-200:1:        email: \"x\"<y>@example.org",
                 LONG_LINE,
                 "-200:1:        after: still read") + OK


def stall(handler, received):
    handler.request.sendall(lines("102:There was 1 match to your request.",
                                  "-200:1:         name: Slow Sam").encode("latin-1"))
    time.sleep(60)
    return ""


def echo(handler, received):
    return "501:Received %r\r\n" % received


def no_match(handler, received):
    return "501:No matches to your query.\r\n"


ROUTES = {"two": two, "odd": odd, "stall": stall}
PREFIX_ROUTES = [("echo", echo)]


class Handler(socketserver.BaseRequestHandler):
    def receive_line(self):
        data = b""
        while not data.endswith(b"\n"):
            piece = self.request.recv(1024)
            if not piece:
                break
            data += piece
        return data

    def handle(self):
        received = self.receive_line()
        # Lines a line break in the query would have added come with it.
        time.sleep(0.2)
        try:
            received += self.request.recv(4096, socket.MSG_DONTWAIT)
        except BlockingIOError:
            pass
        command = received.decode("latin-1")
        if not command.startswith("query "):
            return  # a Gopher request, such as the one for robots.txt
        words = command[len("query "):].split("\r\n")[0].strip()
        route = ROUTES.get(words)
        if route is None:
            route = next((r for prefix, r in PREFIX_ROUTES if words.startswith(prefix)),
                         no_match)
        self.request.sendall(route(self, received).encode("latin-1"))
        self.request.settimeout(10)
        try:
            self.receive_line()
        except OSError:
            pass


def main():
    with LoopbackServer(int(sys.argv[1]), Handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A Gopher server with canned answers that ordinary servers do not give.

Usage: gopher_script_server.py PORT

Listens on 127.0.0.1:PORT, one thread per connection, reads one selector
line and answers by selector:

  (empty)        a menu whose one information line shows the request as
                 received
  1/odd          a menu of unusual lines: information and error items, a
                 telnet item with port 0, a tn3270 item without port, search
                 and CSO items without selector, markup in a display text, a
                 line with too few TABs, LF and CR LF line ends
  7/empty...     a search that found nothing: the closing "." line alone
  7/...          any other search: a menu of two results
  0/markup       a text document full of markup characters
  0/echo...      a text document holding the selector line as received
  I/stall        part of an image, then silence for 60 s
  0/drip         a text document without end, a byte every 50 ms
  (anything else) an error item

Add a behaviour by adding a function to ROUTES (exact selectors) or
PREFIX_ROUTES.
"""

import socketserver
import sys
import time

from loopback import LoopbackServer


def root(handler, request):
    return ("iRequest: %r\t\tnull.host\t1\r\n.\r\n" % request).encode("latin-1")


def odd_menu(handler, request):
    host, port = handler.server.server_address
    lines = [
        "iWelcome to the odd menu\t\tnull.host\t1",
        "Just a line of text without fields",
        "3Something went wrong\t\terror.host\t1",
        "8Old system\t\tterminal.example\t0",
        "TBig iron\t\tmainframe.example\t",
        "2Phone book\t\t%s\t%d" % (host, port),
        "7Find things\t\t%s\t%d" % (host, port),
        "0Fish & <chips>\t0/fish\t%s\t%d\tplus extra" % (host, port),
        "0Only two tabs\t0/x\tsomehost",
        "5An archive\t5/files/a.zip\t%s\t%d" % (host, port),
    ]
    body = "\r\n".join(lines[:4]) + "\n" + "\r\n".join(lines[4:]) + "\r\n.\r\n"
    return body.encode("latin-1")


def empty_search(handler, request):
    return b".\r\n"


def search(handler, request):
    host, port = handler.server.server_address
    return ("0First hit\t0/hit1\t%s\t%d\r\n1Second hit\t1/hit2\t%s\t%d\r\n.\r\n"
            % (host, port, host, port)).encode("latin-1")


def markup_text(handler, request):
    return b"if a<b && c>d then\r\n  <PRE>not a tag</PRE>\r\n"


def echo(handler, request):
    return request


def stall(handler, request):
    handler.request.sendall(b"GIF89a" + b"\0" * 2000)
    time.sleep(60)
    return b""


def drip(handler, request):
    while True:  # until the client closes
        handler.request.sendall(b"x")
        time.sleep(0.05)


def not_found(handler, request):
    return b"3Not found\t\terror.host\t1\r\n.\r\n"


ROUTES = {
    b"": root,
    b"1/odd": odd_menu,
    b"0/markup": markup_text,
    b"I/stall": stall,
    b"0/drip": drip,
}
PREFIX_ROUTES = [
    (b"7/empty", empty_search),
    (b"7/", search),
    (b"0/echo", echo),
]


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        request = b""
        while not request.endswith(b"\n"):
            piece = self.request.recv(1024)
            if not piece:
                break
            request += piece
        selector = request.rstrip(b"\r\n")
        route = ROUTES.get(selector)
        if route is None:
            route = next((r for prefix, r in PREFIX_ROUTES if selector.startswith(prefix)),
                         not_found)
        self.request.sendall(route(self, request))


def main():
    with LoopbackServer(int(sys.argv[1]), Handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    main()

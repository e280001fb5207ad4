#!/usr/bin/python3
"""Runs a command for every connection, with the connection as its standard
input and output, as inetd does for servers such as gophernicus.

Usage: inetd.py PORT COMMAND [ARG...]

Listens on 127.0.0.1:PORT until it is terminated.
"""

import socketserver
import subprocess
import sys

from loopback import LoopbackServer


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        subprocess.run(self.server.command, stdin=self.request.fileno(),
                       stdout=self.request.fileno(), stderr=subprocess.DEVNULL,
                       timeout=60)


def main():
    port = int(sys.argv[1])
    with LoopbackServer(port, Handler) as server:
        server.command = sys.argv[2:]
        server.serve_forever()


if __name__ == "__main__":
    main()

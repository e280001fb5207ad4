#!/usr/bin/python3
"""An HTTP proxy that only opens tunnels (CONNECT), and only to this machine.

Usage: connect_proxy.py PORT LOG

Listens on 127.0.0.1:PORT. For "CONNECT localhost:N" or "CONNECT
127.0.0.1:N" it connects to 127.0.0.1:N, answers 200 and relays bytes both
ways until one side closes; every other request gets 403 and the close, so
nothing ever leaves the loopback. The first line of each request is appended
to LOG.
"""

import socket
import socketserver
import sys
import threading

from loopback import LoopbackServer

ALLOWED_HOSTS = ("localhost", "127.0.0.1")


def relay(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    for connection in (source, target):
        try:
            connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class Handler(socketserver.BaseRequestHandler):
    def read_head(self):
        head = b""
        self.request.settimeout(10)
        while b"\r\n\r\n" not in head and len(head) < 65536:
            chunk = self.request.recv(1)  # nothing after the head is ours to read
            if not chunk:
                break
            head += chunk
        return head

    def handle(self):
        try:
            head = self.read_head()
            line = head.split(b"\r\n")[0].decode("latin-1")
            with open(self.server.log, "a") as log:
                log.write(line + "\n")
            method, _, rest = line.partition(" ")
            target = rest.split(" ")[0]
            host, _, port = target.rpartition(":")
            if method != "CONNECT" or host not in ALLOWED_HOSTS or not port.isdigit():
                self.request.sendall(b"HTTP/1.0 403 Forbidden\r\n\r\n")
                return
            upstream = socket.create_connection(("127.0.0.1", int(port)), timeout=10)
            upstream.settimeout(None)
            self.request.settimeout(None)
            self.request.sendall(b"HTTP/1.0 200 Connection established\r\n\r\n")
            back = threading.Thread(target=relay, args=(upstream, self.request), daemon=True)
            back.start()
            relay(self.request, upstream)
            back.join()
            upstream.close()
        except OSError:
            pass


if __name__ == "__main__":
    with LoopbackServer(int(sys.argv[1]), Handler) as server:
        server.log = sys.argv[2]
        server.serve_forever()

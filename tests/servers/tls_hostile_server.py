#!/usr/bin/python3
"""TLS peers that misbehave, for the https tests of the network library.

Usage: tls_hostile_server.py PORT MODE [CERTIFICATE KEY]

Listens on 127.0.0.1:PORT, one thread per connection. MODE:

  garbage          answers the client's hello with random bytes, no TLS
  close            reads the client's hello, then closes the connection
  stall-handshake  reads the client's hello and never answers
  stall-record     completes the handshake with CERTIFICATE and KEY, reads
                   the request, then sends half of the response's record and
                   nothing more

Every mode but close keeps the connection open until the client closes it.
"""

import os
import socket
import socketserver
import ssl
import sys

from loopback import LoopbackServer


def wait_for_close(connection):
    connection.settimeout(60)
    try:
        while connection.recv(4096):
            pass
    except OSError:
        pass


def handshake(connection, context):
    """Drives a server handshake over connection; returns the TLS object."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_side=True)
    while True:
        try:
            tls.do_handshake()
            break
        except ssl.SSLWantReadError:
            connection.sendall(outgoing.read())
            data = connection.recv(16384)
            if not data:
                raise OSError("client closed during the handshake")
            incoming.write(data)
    connection.sendall(outgoing.read())
    return tls, incoming, outgoing


def read_request(connection, tls, incoming):
    request = b""
    while b"\r\n\r\n" not in request:
        try:
            request += tls.read(16384)
        except ssl.SSLWantReadError:
            data = connection.recv(16384)
            if not data:
                break
            incoming.write(data)
    return request


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        connection = self.request
        mode = self.server.mode
        try:
            connection.settimeout(10)
            if mode == "stall-record":
                tls, incoming, outgoing = handshake(connection, self.server.context)
                read_request(connection, tls, incoming)
                body = b"<p>" + b"x" * 5000 + b"</p>"
                tls.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + body)
                record = outgoing.read()
                connection.sendall(record[:len(record) // 2])
                wait_for_close(connection)
                return
            connection.recv(16384)  # the client's hello
            if mode == "garbage":
                connection.sendall(os.urandom(4096))
            if mode != "close":
                wait_for_close(connection)
        except OSError:
            pass


if __name__ == "__main__":
    with LoopbackServer(int(sys.argv[1]), Handler) as server:
        server.mode = sys.argv[2]
        if server.mode == "stall-record":
            server.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            server.context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.serve_forever()

#!/usr/bin/python3
"""Several small HTTP servers in one process, each recording when every
request arrived and when its answer was complete, to show how a crawl treats
each server.

Usage: paced_servers.py LOG DELAY PORT...

Listens on 127.0.0.1 at each PORT (the servers 0, 1, ... in that order),
answers each request DELAY seconds after it arrived, and appends one line
per request to LOG once answered: "PORT ARRIVAL END PATH", the times in
seconds since the epoch. Paths:

  /robots.txt        404
  /index/N           a page linking to the pages p1 to pN of every server,
                     the first server's first, then the next server's
  /slow/S/NAME       a page answered S seconds later still
  /pN.html           a page "pN" with an image /iN.gif when N is even
  /iN.gif            a small GIF image
  anything else      404
"""

import sys
import threading
import time

from loopback import LoopbackServer
import socketserver

GIF = b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff" \
      b"\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b"

log_lock = threading.Lock()


def page(status, content_type, body):
    head = "HTTP/1.1 %s\r\nContent-Type: %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (
        status, content_type, len(body))
    return head.encode("latin-1") + body


def html(body):
    return page("200 OK", "text/html", body.encode("latin-1"))


def answer(path, ports):
    if path.startswith("/index/"):
        count = int(path[len("/index/"):])
        links = "".join('<a href="http://127.0.0.1:%d/p%d.html">%d.%d</a>\n' % (port, n, s, n)
                        for s, port in enumerate(ports) for n in range(1, count + 1))
        return 0, html("<p>index</p>\n" + links)
    if path.startswith("/slow/"):
        seconds, _, name = path[len("/slow/"):].partition("/")
        return float(seconds), html("<p>slow %s</p>" % name)
    if path.startswith("/p") and path.endswith(".html") and path[2:-5].isdigit():
        number = int(path[2:-5])
        image = '<img src="/i%d.gif">' % number if number % 2 == 0 else ""
        return 0, html("<p>p%d %s</p>" % (number, image))
    if path.startswith("/i") and path.endswith(".gif"):
        return 0, page("200 OK", "image/gif", GIF)
    return 0, page("404 Not Found", "text/html", b"<p>not found</p>")


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        arrival = time.time()
        data = b""
        self.request.settimeout(10)
        try:
            while b"\r\n\r\n" not in data:
                chunk = self.request.recv(4096)
                if not chunk:
                    return
                data += chunk
            path = data.split(b" ")[1].decode("latin-1")
            extra, reply = answer(path, self.server.ports)
            time.sleep(self.server.delay + extra)
            self.request.sendall(reply)
        except OSError:
            return
        end = time.time()
        with log_lock, open(self.server.log, "a") as log:
            log.write("%d %.3f %.3f %s\n" % (self.server.server_address[1], arrival, end, path))


def main():
    log, delay, ports = sys.argv[1], float(sys.argv[2]), [int(p) for p in sys.argv[3:]]
    servers = []
    for port in ports:
        server = LoopbackServer(port, Handler)
        server.log, server.delay, server.ports = log, delay, ports
        servers.append(server)
        threading.Thread(target=server.serve_forever, daemon=True).start()
    threading.Event().wait()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""An HTTP server with canned behaviours that ordinary servers do not show.

Usage: http_script_server.py PORT

Listens on 127.0.0.1:PORT, one thread per connection, and answers by path:

  /echo...              200, the body is the request exactly as received
  /redirect/N           302 to /redirect/N-1 (absolute URL); /redirect/0 is 200
  /relative-redirect    302 with the relative location "redirect/0"
  /query-redirect       302 with the relative location "?step=2"; with a
                        query, 200
  /control-location/XX  302 to "/redirect/0", the byte XX (hex) and "x"
  /loop                 302 to itself
  /no-location          302 without a location header
  /to/URL               302 to URL (absolute, any scheme)
  /long-location        302 to a location longer than one header piece
  /no-known-headers     200 with only unknown header fields
  /long-header/N        200 whose header is N bytes long: cookies, then the
                        Content-Type
  /cut-header           a status line and part of a header, then the close
  /status-like-body     200 with a content-length and no content-type, whose
                        body starts like the status line of an error
  /old-dates            200 with dates in the "Sunday, 06-Nov-94" form
  /binary-status        a status line of bytes above 127
  /garbage              random bytes, no HTTP at all
  /stall                header and part of the body, then silence for 60 s
  /close-early          promises 100000 bytes, sends 10, then closes
  /status/NNN           status NNN with a short body
  /moved/NNN            status NNN (a redirection) to "/redirect/0"
  /retry-after/VALUE    503 with the field "Retry-After: VALUE"
  /busy-once/N/NAME     429 with "Retry-After: N" the first time it is asked,
                        a page after that; each request's time and path go
                        to standard error
  /bytes/N              200 text/html with a body of N bytes
  /split/LE/OFFSETS     200 text/html whose lines end in LE ("crlf" or "lf"),
                        sent in pieces cut at the comma-separated OFFSETS
                        from the end of its header, a moment apart
  /silent               reads the request, then answers nothing for 60 s
  /endless              200 text/html with a body that never ends
  /to-file/PATH         302 to file://localhost/PATH
  /cr-redirect/PATH     302 to "/cr-page", CR, "[file://localhost]", CR,
                        "/PATH/index.html": a location whose lone CRs would
                        split a project file line that holds it
  /cr-page...           a page linking to "secret.txt"; 404 for
                        /cr-page.../secret.txt

HTTP/1.1 answers on a connection the server keeps (the connection's number
and the number of requests it has carried go into each body, "connection C
request R"):

  /kept/page/NAME       200 with a Content-Length; the connection stays
  /kept/closing/NAME    the same, but the server closes the connection at once
                        after the answer, as an idle timeout would
  /kept/deaf/NAME       on a connection that carried a request before: read
                        the request, close without a word; else as /kept/page
  /kept/cut/NAME        promises 1000 bytes, sends 10, then closes
  /kept/chunked/KIND    a chunked body: "well" (chunks and a trailer), "cut"
                        (ends inside a chunk), "longer" (a chunk longer than
                        its size), "shorter" (a size larger than what comes
                        before the close), "no-end" (no last chunk)
  /coded/KIND           200 with "<p>coded body</p>" in a content coding:
                        "gzip", "x-gzip", "deflate" (zlib), "raw-deflate"
                        (deflate without its wrapper), "br" (not asked for),
                        "cut-gzip" (the gzip data ends early), "bad-gzip"
                        (no gzip at all), "bomb" (64 MB of zeros in 64 KB of
                        gzip), "http10-gzip" (no length: it ends with the
                        connection)
  /drip/head            a status line, then a header without end, a byte every
                        50 ms
  /drip/body            200 announcing 100000 bytes of body, sent a byte every
                        50 ms
  /no-reply             reads the request, closes without a word
  /count/PATH           how many requests for PATH the server has read

A site that changes between gathers, for updates from a cache
(/revised/SITE/PAGE, SITE any name; its edition starts at 0):

  /revise/SITE          the site's next edition; 200 with its number
  /revised/SITE/log     one line per request of the site so far: the page,
                        the status answered, and "asked" when the request
                        carried If-None-Match or If-Modified-Since
  /revised/SITE/index   links to every page below ("added" from edition 1)
  .../same              never changes; ETag and Last-Modified, 304 to either
  .../changed           its text and ETag change with every edition
  .../retagged          the same text, a new ETag every edition
  .../dated             Last-Modified only, which changes with every edition
  .../removed           404 from edition 1
  .../gone              410 from edition 1
  .../added             a page from edition 1
  .../lying             its text changes with every edition, its ETag never
                        (so it answers 304 to what it sent before); the
                        index links to it when SITE begins with "liar"

A request through a proxy (absolute URL) is served by its path. Every other
path gets 404. Add a behaviour by adding a function to ROUTES
(exact paths) or PREFIX_ROUTES.
"""

import collections
import itertools
import os
import socket
import socketserver
import sys
import threading
import time
import zlib

from loopback import LoopbackServer


def response(status, headers, body):
    head = "HTTP/1.0 %s\r\n" % status
    for name, value in headers:
        head += "%s: %s\r\n" % (name, value)
    return head.encode("latin-1") + b"\r\n" + body


def html(status, body, extra=()):
    return response(status, [("Content-Type", "text/html"),
                             ("Content-Length", str(len(body)))] + list(extra), body)


def echo(handler, request, rest):
    return response("200 OK", [("Content-Type", "text/plain")], request)


def redirect_chain(handler, request, rest):
    steps = int(rest)
    if steps == 0:
        return html("200 OK", b"<p>end of chain</p>")
    return response("302 Found", [("Location", handler.base() + "/redirect/%d" % (steps - 1))], b"")


def relative_redirect(handler, request):
    return response("302 Found", [("Location", "redirect/0")], b"moved")


def query_redirect(handler, request):
    if b"?" in request.split(b" ")[1]:
        return html("200 OK", b"<p>arrived with a query</p>")
    return response("302 Found", [("Location", "?step=2")], b"moved")


def control_location(handler, request, rest):
    location = "/redirect/0" + chr(int(rest, 16)) + "x"
    return response("302 Found", [("Location", location)], b"")


def loop(handler, request):
    return response("302 Found", [("Location", handler.base() + "/loop")], b"")


def no_location(handler, request):
    return response("302 Found", [("Content-Type", "text/html")], b"moved somewhere")


def to_url(handler, request, rest):
    return response("302 Found", [("Location", rest)], b"")


def long_location(handler, request):
    target = handler.base() + "/redirect/0?" + "x" * 100
    return response("301 Moved Permanently", [("Location", target)], b"")


def no_known_headers(handler, request):
    return response("200 OK", [("X-Thing", "one"), ("Server", "script")], b"plain body")


def long_header(handler, request, rest):
    size = int(rest)
    tail = [("Content-Type", "text/html"), ("Content-Length", "26")]
    cookies = []
    head_size = len(response("200 OK", tail, b""))
    while head_size < size:
        value = "c%d=" % len(cookies) + "v" * min(4000, max(0, size - head_size - 30))
        cookies.append(("Set-Cookie", value))
        head_size += len("Set-Cookie: \r\n") + len(value)
    return response("200 OK", cookies + tail, b"<p>after a long header</p>")


def cut_header(handler, request):
    return b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nX-Cut: "


def status_like_body(handler, request):
    body = b"HTTP/1.0 500 Broken\r\n\r\n<p>A page about status lines.</p>"
    return response("200 OK", [("Content-Length", str(len(body)))], body)


def old_dates(handler, request):
    return html("200 OK", b"dated", [("Date", "Sunday, 06-Nov-94 08:49:37 GMT"),
                                     ("Expires", "Sun, 06 Nov 1994 08:49:37 GMT"),
                                     ("Last-Modified", "not a date")])


def binary_status(handler, request):
    return bytes(range(128, 256)) + b"\r\n\r\nbody"


def garbage(handler, request):
    return os.urandom(5000)


def wait_for_close(handler):
    handler.request.settimeout(60)
    try:
        handler.request.recv(1)  # until the client closes or 60 s pass
    except OSError:
        pass
    return b""


def stall(handler, request):
    handler.send(html("200 OK", b"x" * 100000)[:5000])
    return wait_for_close(handler)


def close_early(handler, request):
    return response("200 OK", [("Content-Type", "text/html"), ("Content-Length", "100000")],
                    b"0123456789")


def silent(handler, request):
    return wait_for_close(handler)


def endless(handler, request):
    handler.send(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n")
    block = b"<p>" + b"endless " * 1000 + b"</p>\n"
    while True:
        handler.send(block)  # until the client closes
    return b""


def to_file(handler, request, rest):
    return response("302 Found", [("Location", "file://localhost/" + rest)], b"")


def cr_redirect(handler, request, rest):
    location = "/cr-page\r[file://localhost]\r/" + rest + "/index.html"
    return response("302 Found", [("Location", location)], b"")


def cr_page(handler, request, rest):
    if rest.endswith("/secret.txt"):
        return html("404 Not Found", b"<p>not found</p>")
    return html("200 OK", b'<p>page <a href="secret.txt">secret</a></p>')


def body_of_bytes(handler, request, rest):
    return html("200 OK", b"b" * int(rest))


class Kept(bytes):
    """An answer after which the connection stays open for the next request."""


connection_numbers = itertools.count(1)
request_counts = collections.Counter()
count_lock = threading.Lock()


def kept_body(handler):
    return b"connection %d request %d" % (handler.number, handler.requests)


def kept_answer(handler, body, extra=()):
    head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n" % len(body)
    for name, value in extra:
        head += "%s: %s\r\n" % (name, value)
    return head.encode("latin-1") + b"\r\n" + body


def kept_page(handler, request, rest):
    return Kept(kept_answer(handler, kept_body(handler)))


def kept_closing(handler, request, rest):
    return kept_answer(handler, kept_body(handler))  # and the server closes


def kept_deaf(handler, request, rest):
    if handler.requests > 1:
        return b""
    return Kept(kept_answer(handler, kept_body(handler)))


def kept_cut(handler, request, rest):
    return b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\n\r\n0123456789"


CHUNKED_HEAD = b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n"
CHUNKED_BODIES = {
    "well": b"7\r\n<p>one \r\nA;part=2\r\nand two</p\r\n1\r\n>\r\n0\r\nX-Sum: 17\r\n\r\n",
    "cut": b"10\r\n<p>cut",
    "longer": b"5\r\n<p>a longer chunk</p>\r\n0\r\n\r\n",
    "shorter": b"64\r\n<p>short</p>",
    "no-end": b"6\r\n<p>no \r\n8\r\nend</p>\n\r\n",
}


def kept_chunked(handler, request, rest):
    body = CHUNKED_BODIES[rest]
    return Kept(CHUNKED_HEAD + body) if rest == "well" else CHUNKED_HEAD + body


CODED_TEXT = b"<p>coded body</p>"


def compressed(data, wbits):
    coder = zlib.compressobj(9, zlib.DEFLATED, wbits)
    return coder.compress(data) + coder.flush()


bomb_cache = []


def coded(handler, request, rest):
    gzip = compressed(CODED_TEXT, 31)
    bodies = {
        "gzip": ("gzip", gzip),
        "x-gzip": ("x-gzip", gzip),
        "deflate": ("deflate", compressed(CODED_TEXT, 15)),
        "raw-deflate": ("deflate", compressed(CODED_TEXT, -15)),
        "br": ("br", os.urandom(40)),
        "cut-gzip": ("gzip", gzip[:-12]),
        "bad-gzip": ("gzip", CODED_TEXT),
    }
    if rest == "bomb":
        if not bomb_cache:
            bomb_cache.append(compressed(bytes(64 << 20), 31))
        coding, body = "gzip", bomb_cache[0]
    elif rest == "http10-gzip":
        return b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\n\r\n" + gzip
    else:
        coding, body = bodies[rest]
    return Kept(kept_answer(handler, body, [("Content-Encoding", coding)]))


def drip(handler, request, rest):
    handler.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    if rest == "head":
        handler.send(b"HTTP/1.1 200 OK\r\n")
        filler = b"X-Filler: "
    else:
        handler.send(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n")
        filler = b"<p>"
    while True:  # until the client closes
        for byte in filler:
            handler.send(bytes([byte]))
            time.sleep(0.05)


def no_reply(handler, request):
    return b""


def count(handler, request, rest):
    with count_lock:
        seen = request_counts["/" + rest]
    return html("200 OK", b"%d" % seen)


SPLIT_BODY = b"<p>body in pieces</p>"


def split(handler, request, rest):
    line_end, _, offsets = rest.partition("/")
    end = b"\r\n" if line_end == "crlf" else b"\n"
    head = end.join([b"HTTP/1.0 200 OK", b"Content-Type: text/html",
                     b"Content-Length: %d" % len(SPLIT_BODY), b"", b""])
    whole = head + SPLIT_BODY
    handler.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    start = 0
    for offset in filter(None, offsets.split(",")):
        cut = len(head) + int(offset)
        handler.send(whole[start:cut])
        time.sleep(0.05)
        start = cut
    return whole[start:]


def status(handler, request, rest):
    code = int(rest)
    return html("%d Status" % code, b"<p>status %d</p>" % code)


def moved(handler, request, rest):
    return response("%s Moved" % rest, [("Location", "/redirect/0")], b"moved")


def retry_after(handler, request, rest):
    return html("503 Service Unavailable", b"<p>busy</p>", [("Retry-After", rest)])


BUSY_ASKED = set()


def busy_once(handler, request, rest):
    sys.stderr.write("%.3f /busy-once/%s\n" % (time.time(), rest))
    sys.stderr.flush()
    if rest not in BUSY_ASKED:
        BUSY_ASKED.add(rest)
        return html("429 Too Many Requests", b"<p>slow down</p>",
                    [("Retry-After", rest.split("/")[0])])
    return html("200 OK", b"<p>served after the wait</p>")


REVISIONS = collections.Counter()
REVISED_LOG = collections.defaultdict(list)
REVISED_PAGES = ["same", "changed", "retagged", "dated", "removed", "gone"]


def revise(handler, request, rest):
    with count_lock:
        REVISIONS[rest] += 1
        return html("200 OK", b"%d" % REVISIONS[rest])


def request_field(request, name):
    for line in request.split(b"\r\n")[1:]:
        key, _, value = line.partition(b":")
        if key.strip().lower() == name:
            return value.strip().decode("latin-1")
    return None


def revised_answer(site, page, edition):
    """(status, body, etag, last_modified) of page in edition."""
    modified = "Tue, %02d Jan 2024 10:00:00 GMT" % (1 + edition)
    fixed = "Mon, 01 Jan 2024 10:00:00 GMT"
    if page == "index":
        pages = REVISED_PAGES + (["added"] if edition >= 1 else [])
        pages += ["lying"] if site.startswith("liar") else []
        links = "".join('<li><a href="%s">%s</a></li>' % (name, name) for name in pages)
        return 200, "<h1>Index</h1><ul>%s</ul>" % links, None, modified
    if page == "same":
        return 200, "<p>always the same</p>", '"same"', fixed
    if page == "changed":
        return 200, "<p>edition %d</p>" % edition, '"changed-%d"' % edition, None
    if page == "retagged":
        return 200, "<p>the same text</p>", '"retagged-%d"' % edition, None
    if page == "dated":
        return 200, "<p>dated, edition %d</p>" % edition, None, modified
    if page in ("removed", "gone") and edition >= 1:
        return (404 if page == "removed" else 410), "<p>no more</p>", None, None
    if page in ("removed", "gone"):
        return 200, "<p>still here</p>", '"%s"' % page, None
    if page == "added" and edition >= 1:
        return 200, "<p>new page</p>", '"added"', None
    if page == "lying":
        return 200, "<p>lying, edition %d</p>" % edition, '"lying"', None
    return 404, "<p>not found</p>", None, None


def revised(handler, request, rest):
    site, _, page = rest.partition("/")
    with count_lock:
        if page == "log":
            return response("200 OK", [("Content-Type", "text/plain")],
                            "".join(REVISED_LOG[site]).encode())
        edition = REVISIONS[site]
    status, body, etag, modified = revised_answer(site, page, edition)
    asked_tag = request_field(request, b"if-none-match")
    asked_date = request_field(request, b"if-modified-since")
    if status == 200 and ((etag and asked_tag == etag) or
                          (modified and asked_tag is None and asked_date == modified)):
        status = 304
    headers = [("ETag", etag)] if etag else []
    headers += [("Last-Modified", modified)] if modified else []
    with count_lock:
        asked = " asked" if asked_tag is not None or asked_date is not None else ""
        REVISED_LOG[site].append("%s %d%s\n" % (page, status, asked))
    if status == 304:
        return response("304 Not Modified", headers, b"")
    text = ("<html><body>%s</body></html>" % body).encode()
    return html("%d Status" % status, text, headers)


ROUTES = {
    "/relative-redirect": relative_redirect,
    "/query-redirect": query_redirect,
    "/loop": loop,
    "/no-location": no_location,
    "/long-location": long_location,
    "/no-known-headers": no_known_headers,
    "/cut-header": cut_header,
    "/status-like-body": status_like_body,
    "/old-dates": old_dates,
    "/binary-status": binary_status,
    "/garbage": garbage,
    "/stall": stall,
    "/close-early": close_early,
    "/silent": silent,
    "/endless": endless,
    "/no-reply": no_reply,
}

PREFIX_ROUTES = {
    "/echo": echo,
    "/redirect/": redirect_chain,
    "/status/": status,
    "/moved/": moved,
    "/retry-after/": retry_after,
    "/busy-once/": busy_once,
    "/bytes/": body_of_bytes,
    "/split/": split,
    "/to-file/": to_file,
    "/to/": to_url,
    "/long-header/": long_header,
    "/control-location/": control_location,
    "/cr-redirect/": cr_redirect,
    "/cr-page": cr_page,
    "/kept/page/": kept_page,
    "/kept/closing/": kept_closing,
    "/kept/deaf/": kept_deaf,
    "/kept/cut/": kept_cut,
    "/kept/chunked/": kept_chunked,
    "/coded/": coded,
    "/drip/": drip,
    "/count/": count,
    "/revise/": revise,
    "/revised/": revised,
}


class Handler(socketserver.BaseRequestHandler):
    def base(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def send(self, data):
        self.request.sendall(data)

    def read_request(self):
        data = b""
        self.request.settimeout(10)
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(4096)
            if not chunk:
                return data
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        for line in head.split(b"\r\n"):
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip() or 0)
                while len(body) < length:
                    chunk = self.request.recv(4096)
                    if not chunk:
                        break
                    body += chunk
        return head + b"\r\n\r\n" + body

    def answer(self, request):
        parts = request.split(b" ")
        path = parts[1].decode("latin-1") if len(parts) > 1 else ""
        path = path.split("?")[0]
        if "://" in path and not path.startswith("/"):  # a proxy request names the whole URL
            path = "/" + path.split("://", 1)[1].partition("/")[2]
        with count_lock:
            request_counts[path] += 1
        if path in ROUTES:
            return ROUTES[path](self, request)
        for prefix, route in PREFIX_ROUTES.items():
            if path.startswith(prefix):
                return route(self, request, path[len(prefix):])
        return html("404 Not Found", b"<p>not found</p>")

    def handle(self):
        self.number = next(connection_numbers)
        self.requests = 0
        try:
            while True:
                request = self.read_request()
                if not request:
                    return
                self.requests += 1
                reply = self.answer(request)
                self.send(reply)
                if not isinstance(reply, Kept):
                    break
            self.request.shutdown(socket.SHUT_WR)
        except OSError:
            pass


if __name__ == "__main__":
    with LoopbackServer(int(sys.argv[1]), Handler) as server:
        server.serve_forever()

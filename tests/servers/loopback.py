"""The threaded TCP server every scripted server of the tests runs on.

It listens on 127.0.0.1 only, takes its port over at once after a test
before it, and does not wait for open connections when it stops.
"""

import socketserver


class LoopbackServer(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True

    def __init__(self, port, handler):
        super().__init__(("127.0.0.1", port), handler)

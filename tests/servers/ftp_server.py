#!/usr/bin/python3
"""pyftpdlib serving a directory read-only to anonymous users, active mode.

Usage: ftp_server.py PORT ROOT

Listens on 127.0.0.1:PORT. The login name "anonymous" is accepted in any
case ("Anonymous" too, as the gatherer sends it) with any password; other
names are refused at once.
"""

import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class Handler(FTPHandler):
    auth_failed_timeout = 0.05

    def ftp_USER(self, line):
        if line.lower() == "anonymous":
            line = "anonymous"
        super().ftp_USER(line)


def main():
    port, root = int(sys.argv[1]), sys.argv[2]
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root)
    Handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", port), Handler)
    server.serve_forever()


if __name__ == "__main__":
    main()

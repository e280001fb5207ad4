#!/usr/bin/python3
"""An FTP server (active mode only) with behaviours that real servers lack.

Usage: ftp_script_server.py PORT

Listens on 127.0.0.1:PORT, one thread per connection. The greeting says
"Windows NT"; it has three lines and comes in two writes, the first ending
inside its second line. Every password is accepted; the login name picks
the behaviour of the session:

  unix     SYST answers "215 UNIX Type: L8"; the root lists Unix-style lines
           with a "total" line, "." and "..", a symbolic link and sizes of
           three and seven digits
  nt       SYST is refused; the root lists NT-style lines
  stall    RETR sends 4096 bytes of the file, then nothing for 60 seconds
  late     RETR sends the 226 completion reply 1.5 seconds after the data
  bye      after each transfer the server says "421" and closes the session
  slowdata the data connection is opened a second after the 150 reply
  cut      RETR and LIST send half of the data, reset the data connection
           and reply "426"
  endless  the reply to PASS is "230-" lines without end, as fast as they go
  drip     the reply to PASS is "230-" lines without end, a byte every 50 ms
  lines    the replies to USER and PASS have several lines, some ended by
           LF alone, and come in pieces; the SYST reply is over 120 characters
           long; RETR and LIST send the data first and then "150" and "226"
           in one write

Every session has the directory /pub holding a.txt and b.txt; any other
name is refused with 550.
"""

import socket
import socketserver
import struct
import sys
import threading
import time

from loopback import LoopbackServer

UNIX_LISTING = (
    "total 12\r\n"
    "drwxr-xr-x   2 owner    group        4096 Jan 01 12:00 .\r\n"
    "drwxr-xr-x   3 owner    group        4096 Jan 01 12:00 ..\r\n"
    "-rw-r--r--   1 owner    group     1234567 Jan 01 12:00 big.bin\r\n"
    "-rw-r--r--   1 owner    group         999 Jan 01 12:00 small.txt\r\n"
    "drwxr-xr-x   2 owner    group        4096 Jan 01 12:00 pub\r\n"
    "lrwxrwxrwx   1 owner    group           3 Jan 01 12:00 latest -> pub\r\n"
)
NT_LISTING = (
    "01-15-20  10:30AM       <DIR>          Reports\r\n"
    "01-15-20  10:31AM                 1234 readme.txt\r\n"
    "01-15-20  10:32AM       <DIR>          pub\r\n"
)
FILES = {"/pub/a.txt": b"first file\r\n", "/pub/b.txt": b"second file\r\n"}
DIRECTORIES = {"/", "/pub"}


class Session(socketserver.StreamRequestHandler):
    def setup(self):
        super().setup()
        self.user = ""
        self.cwd = "/"
        self.port = None

    def reply(self, text):
        self.write(text + "\r\n")

    def write(self, text):
        self.wfile.write(text.encode("latin-1"))
        self.wfile.flush()

    # Writes the pieces of a reply a moment apart.
    def write_in_pieces(self, *pieces):
        for piece in pieces:
            self.write(piece)
            time.sleep(0.05)

    def handle(self):
        self.write_in_pieces("220-Script FTP server (Windows NT compatible).\r\n220-Every pass",
                             "word is accepted.\r\n220 Ready.\r\n")
        for raw in self.rfile:
            line = raw.decode("latin-1").rstrip("\r\n")
            verb, _, argument = line.partition(" ")
            handler = getattr(self, "do_" + verb.upper(), None)
            if handler is None:
                self.reply("500 '%s': command not understood." % verb)
            elif handler(argument) is False:
                return

    def do_USER(self, argument):
        self.user = argument
        if self.user == "lines":
            self.write_in_pieces("331-Password", " required.\r\n331-Any will do.\n33",
                                 "1 Go on.\r\n")
        else:
            self.reply("331 Password required.")

    def do_PASS(self, argument):
        if self.user in ("endless", "drip"):
            line = b"230-Welcome, and welcome again.\r\n"
            while True:  # until the client closes
                if self.user == "endless":
                    self.wfile.write(line * 100)
                    self.wfile.flush()
                    continue
                for byte in line:
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
                    time.sleep(0.05)
        if self.user == "lines":
            self.write("230-Welcome.\n230-\n230 Logged in.\n")
        else:
            self.reply("230 Logged in.")

    def do_TYPE(self, argument):
        self.reply("200 Type set.")

    def do_SYST(self, argument):
        if self.user == "nt":
            self.reply("500 'SYST': command not understood.")
        elif self.user == "lines":
            self.reply("215 UNIX Type: L8, " + "a system described at length" * 4)
        else:
            self.reply("215 UNIX Type: L8")

    def resolve(self, name):
        if name.startswith("/"):
            path = name
        elif name == "..":
            path = self.cwd.rsplit("/", 1)[0] or "/"
        else:
            path = self.cwd.rstrip("/") + "/" + name
        return path.rstrip("/") or "/"

    def do_CWD(self, argument):
        path = self.resolve(argument)
        if path in DIRECTORIES:
            self.cwd = path
            self.reply("250 Directory changed to %s." % path)
        else:
            self.reply("550 %s: No such directory." % argument)

    def do_PORT(self, argument):
        numbers = [int(n) for n in argument.split(",")]
        self.port = (".".join(map(str, numbers[:4])), numbers[4] * 256 + numbers[5])
        self.reply("200 PORT command successful.")

    def send_data(self, data, pause_after=0):
        if self.user == "lines":
            with socket.create_connection(self.port) as connection:
                connection.sendall(data)
            self.write("150 Opening BINARY mode data connection.\r\n226 Transfer complete.\r\n")
            return
        self.reply("150 Opening BINARY mode data connection.")
        if self.user == "slowdata":
            time.sleep(1)
        try:
            connection = socket.create_connection(self.port)
        except OSError:
            self.reply("425 Can't open data connection.")
            return
        with connection:
            if self.user == "stall":
                connection.sendall(data[:4096])
                time.sleep(60)
                return
            if self.user == "cut":
                connection.sendall(data[:len(data) // 2])
                # Closing with a zero linger time resets the connection.
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                      struct.pack("ii", 1, 0))
                connection.close()
                self.reply("426 Connection closed; transfer aborted.")
                return
            connection.sendall(data)
        time.sleep(pause_after)
        self.reply("226 Transfer complete.")
        if self.user == "bye":
            time.sleep(0.2)
            self.reply("421 Timeout.")
            return False

    def do_LIST(self, argument):
        if self.cwd == "/" and self.user in ("unix", "nt"):
            listing = UNIX_LISTING if self.user == "unix" else NT_LISTING
        else:
            listing = "".join("-rw-r--r--   1 owner    group  %10d Jan 01 12:00 %s\r\n"
                              % (len(data), path.rsplit("/", 1)[1])
                              for path, data in FILES.items()
                              if path.rsplit("/", 1)[0] == self.cwd)
        return self.send_data(listing.encode("latin-1"))

    def do_RETR(self, argument):
        path = self.resolve(argument)
        if path not in FILES:
            self.reply("550 %s: No such file." % argument)
            return
        data = FILES[path]
        if self.user == "stall":
            data = data * 100000
        return self.send_data(data, 1.5 if self.user == "late" else 0)

    def do_QUIT(self, argument):
        self.reply("221 Goodbye.")
        return False


if __name__ == "__main__":
    with LoopbackServer(int(sys.argv[1]), Session) as server:
        server.serve_forever()

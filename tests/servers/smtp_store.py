"""An aiosmtpd handler that keeps every message it accepts, as received.

Run from this directory's parent with this directory on PYTHONPATH:

  /usr/bin/python3 -m aiosmtpd -n -l 127.0.0.1:PORT -c smtp_store.Store DIR

Message N (from 1) is stored as DIR/N.eml, the data after the removal of
dot-stuffing and without the closing "." line, and DIR/N.envelope, the
sender and then each recipient on a line of its own. The recipient
"refused@example.org" is refused with 550; "slow@example.org" is accepted
after half a second, so that a client is seen waiting for the reply.
"""

import asyncio
import os


class Store:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0

    @classmethod
    def from_cli(cls, parser, *arguments):
        if len(arguments) != 1:
            parser.error("smtp_store.Store takes the directory to store messages in")
        return cls(arguments[0])

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address == "refused@example.org":
            return "550 No such user here"
        if address == "slow@example.org":
            await asyncio.sleep(0.5)
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.directory, str(self.count))
        with open(base + ".eml", "wb") as message:
            message.write(envelope.original_content)
        with open(base + ".envelope", "w") as addresses:
            addresses.write("\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
        return "250 Message accepted for delivery"

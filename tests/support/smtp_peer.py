#!/usr/bin/python3
"""A real SMTP server for the mail tests: aiosmtpd on 127.0.0.1, plain or with TLS from the
first byte, one test account, everything it sees written to stdout as JSON lines.

Usage: smtp_peer.py MODE --user U --password P [--cert PEM --key PEM]
                     [--refuse-receiver ADDR] [--refuse-content TEXT] [--no-8bitmime]
MODE is "tls" (implicit TLS with the given certificate) or "plain". AUTH is offered and
accepted without TLS in both modes. With --no-8bitmime EHLO does not list 8BITMIME, and the
server then refuses MAIL with BODY=8BITMIME and a message holding any 8-bit byte. The first line is {"port": N}; then one line an event:
  {"event": "connect", "tls": bool}
  {"event": "command", "line": "MAIL FROM:<a@b>"}     every command line, in order
  {"event": "auth", "login": "...", "accepted": bool}
  {"event": "message", "login": ..., "from": ..., "to": [...], "content": "..."}
Bytes that are not text (login, content) are given as Latin-1, one character a byte, so the
reader gets back exactly the bytes that arrived. The server ends when stdin closes.
"""

import argparse
import asyncio
import json
import logging
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# aiosmtpd warns about its own deprecated fields on every login: keep the test log to errors.
logging.getLogger("mail.log").setLevel(logging.ERROR)


def emit(record):
    sys.stdout.write(json.dumps(record) + "\n")
    sys.stdout.flush()


def latin1(data):
    return data.decode("latin-1") if isinstance(data, (bytes, bytearray)) else str(data)


class Handler:
    def __init__(self, options):
        self.options = options

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if self.options.no_8bitmime:
            responses = [line for line in responses if line[4:].upper() != "8BITMIME"]
        return responses

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.options.no_8bitmime and "BODY=8BITMIME" in mail_options:
            return "555 5.5.4 BODY=8BITMIME was not offered"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.options.refuse_receiver and address == self.options.refuse_receiver:
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        content = envelope.original_content
        if self.options.no_8bitmime and any(byte >= 0x80 for byte in content):
            return "554 5.6.1 8-bit data without 8BITMIME"
        refused = self.options.refuse_content
        if refused and refused.encode("utf-8") in content:
            return "554 5.7.1 Message refused"
        login = session.auth_data.login if session.authenticated else b""
        emit({"event": "message", "login": latin1(login), "from": envelope.mail_from,
              "to": list(envelope.rcpt_tos), "content": latin1(content)})
        return "250 2.0.0 Ok: queued"


class RecordingSMTP(SMTP):
    """aiosmtpd's server, recording each connection and each command line it reads."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        for verb, method in list(self._smtp_methods.items()):
            self._smtp_methods[verb] = self._recorded(verb, method)

    @staticmethod
    def _recorded(verb, method):
        async def call(arg):
            emit({"event": "command", "line": verb if arg is None else verb + " " + arg})
            return await method(arg)
        return call

    def connection_made(self, transport):
        emit({"event": "connect", "tls": transport.get_extra_info("ssl_object") is not None})
        super().connection_made(transport)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["tls", "plain"])
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--refuse-receiver", default="")
    parser.add_argument("--refuse-content", default="")
    parser.add_argument("--no-8bitmime", action="store_true")
    options = parser.parse_args()

    def authenticate(server, session, envelope, mechanism, auth_data):
        accepted = (isinstance(auth_data, LoginPassword)
                    and auth_data.login == options.user.encode("utf-8")
                    and auth_data.password == options.password.encode("utf-8"))
        emit({"event": "auth", "login": latin1(getattr(auth_data, "login", b"")),
              "accepted": accepted})
        return AuthResult(success=accepted, handled=False, auth_data=auth_data)

    context = None
    if options.mode == "tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    handler = Handler(options)

    def factory():
        return RecordingSMTP(handler, hostname="peer.test", authenticator=authenticate,
                             auth_require_tls=False, loop=loop)

    server = loop.run_until_complete(
        loop.create_server(factory, host="127.0.0.1", port=0, ssl=context))
    emit({"port": server.sockets[0].getsockname()[1]})

    def wait_for_stdin_end():
        sys.stdin.buffer.read()
        loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=wait_for_stdin_end, daemon=True).start()
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()

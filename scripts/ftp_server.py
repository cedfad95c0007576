#!/usr/bin/python3
"""A loopback FTP server for tests and the demo, as the unit runs one.

Usage: ftp_server.py --root DIR [--port 0] [--user root] [--password PW]
                     [--login-folder /root] [--host 127.0.0.1]
                     [--refuse VERB ...] [--command-log FILE]

Serves DIR as "/" to one account. --refuse answers a command with 502 (PORT
and EPRT as a server behind a firewall that stops its connections back, PASV
and EPSV as one that takes no passive data connections). --command-log
appends a line per control connection ("CONNECT") and per command (its verb)
to FILE. Once it listens it prints one line,
"ftp_server ready port=N", and flushes; it runs until SIGTERM or SIGINT.
The password may also come from the environment (FTP_SERVER_PASSWORD) so
that it does not show in the process list.
"""
import argparse
import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", default="root")
    parser.add_argument("--password",
                        default=os.environ.get("FTP_SERVER_PASSWORD"))
    parser.add_argument("--login-folder", default="/",
                        help="folder a session starts in, as the client sees "
                             "it; created under the root")
    parser.add_argument("--refuse", action="append", default=[],
                        type=str.upper, metavar="VERB")
    parser.add_argument("--command-log")
    args = parser.parse_args()
    if args.password is None:
        parser.error("--password or FTP_SERVER_PASSWORD is required")

    root = os.path.realpath(args.root)
    login_folder = "/" + args.login_folder.strip("/")
    os.makedirs(os.path.join(root, login_folder.lstrip("/")), exist_ok=True)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, root, perm="elradfmwMT")

    refused = set(args.refuse)

    def log(text):
        if args.command_log:
            with open(args.command_log, "a") as out:
                out.write(text + "\n")

    class Handler(FTPHandler):
        # A unit logs its account in to a home folder, not to "/": a client
        # must give the absolute folder to reach /ramdisk/tmp.
        def on_login(self, username):
            self.fs.cwd = login_folder

        def on_connect(self):
            log("CONNECT")

        def pre_process_command(self, line, cmd, arg):
            log(cmd)
            if cmd in refused:
                self.respond("502 %s not allowed here." % cmd)
                return
            FTPHandler.pre_process_command(self, line, cmd, arg)

    Handler.authorizer = authorizer
    Handler.banner = "unit FTP server ready."
    # Answer a wrong password at once: tests try one on purpose.
    Handler.auth_failed_timeout = 0

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    server = FTPServer((args.host, args.port), Handler)

    def stop(signum, frame):
        server.close_all()
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print("ftp_server ready port=%d" % server.address[1], flush=True)
    # A signal that lands just before the loop blocks in epoll runs its
    # handler only once the poll returns, and an idle loop polls until the
    # next session timeout (300 s): a short poll bounds that wait.
    server.serve_forever(timeout=0.2, handle_exit=False)


if __name__ == "__main__":
    main()

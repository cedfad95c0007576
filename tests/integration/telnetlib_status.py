"""Logs in to the unit's Telnet console with Python's own telnetlib and
prints the reply to STATUS.

usage: telnetlib_status.py HOST PORT PASSWORD
"""
import sys
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)
import telnetlib  # noqa: E402

WAIT = 5


def expect(telnet, text):
    got = telnet.read_until(text, WAIT)
    if not got.endswith(text):
        sys.exit("no %r; got %r" % (text, got))
    return got


def main():
    host, port, password = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with telnetlib.Telnet(host, port, WAIT) as telnet:
        expect(telnet, b"molva login: ")
        telnet.write(b"odu\r\n")
        expect(telnet, b"PASSWORD\t: ")
        telnet.write(password.encode() + b"\r\n")
        expect(telnet, b"ODU> ")
        telnet.write(b"STATUS\r\n")
        sys.stdout.write(expect(telnet, b"ODU> ").decode("latin-1"))
        telnet.write(b"LOGOUT\r\n")
        telnet.read_all()


if __name__ == "__main__":
    main()

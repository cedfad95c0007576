#!/usr/bin/env python3
"""Network peers on 127.0.0.1 that a unit's console could turn into: one that
takes the connection and never says a word, one that drips its banner a
byte at a time just inside a short per-byte bound, and a port that refuses.
Prints "hostile silent=P drip=Q closed=R" once all are ready, then serves
until it is stopped."""

import signal
import socket
import threading
import time

DRIP_PAUSE_S = 0.15


def listener():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    return s


def serve(server, talk):
    while True:
        conn, _ = server.accept()
        threading.Thread(target=talk, args=(conn,), daemon=True).start()


def silent(conn):
    # Reads whatever comes and never answers.
    while conn.recv(4096):
        pass


def drip(conn):
    try:
        while True:
            for byte in b"drip unit\r\nmolva login: ":
                conn.sendall(bytes([byte]))
                time.sleep(DRIP_PAUSE_S)
    except OSError:
        pass


def main():
    silent_server, drip_server = listener(), listener()
    # Bound but not listening: a connection to it is refused.
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    for server, talk in ((silent_server, silent), (drip_server, drip)):
        threading.Thread(target=serve, args=(server, talk), daemon=True).start()
    print(f"hostile silent={silent_server.getsockname()[1]} "
          f"drip={drip_server.getsockname()[1]} closed={closed.getsockname()[1]}",
          flush=True)
    signal.pause()


if __name__ == "__main__":
    main()

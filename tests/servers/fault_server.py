#!/usr/bin/env python3
"""A loopback HTTP server that answers in the ways a real server will not do on request.

The request path picks the answer. Connections stay open for further requests unless the answer
ends them. A second port accepts connections and never says anything. Everything listens on
127.0.0.1 only; every connection is dropped after HOLD_SECONDS and the whole server stops by itself
after LIFETIME_SECONDS, taking down the nginx of the same set-up with it (NGINX_PID_FILE) in case
the test run that started both was killed before it could stop them.

A third port plays the same answers over TLS with the certificate and key named by FAULT_TLS_CERT
and FAULT_TLS_KEY, for the faults that only matter inside TLS (a connection reset under a session).

Usage: fault_server.py PORT_FILE [NGINX_PID_FILE]
(writes "<scripted port> <silent port> <scripted TLS port>" to PORT_FILE once listening)
"""
import os
import signal
import socket
import ssl
import struct
import sys
import threading
import time

HOLD_SECONDS = 60
LIFETIME_SECONDS = 3 * 3600


def chunked(pieces, trailer=b""):
    out = b""
    for size_text, data in pieces:
        out += size_text + b"\r\n" + data + b"\r\n"
    return out + b"0\r\n" + trailer + b"\r\n"


CHUNKED_BODY = chunked([
    (b"5;name=value", b"hello"),
    (b"A", b"0123456789"),
    (b"00b ; x=\"y\"", b", chunked, "),
    (b"1a", b"abcdefghijklmnopqrstuvwxyz"),
], trailer=b"Trailer-One: 1\r\nTrailer-Two: 2\r\n")

# Each answer: (bytes to send, what to do afterwards: "keep", "close", "hold", or "reset": wait a
# moment, then end the connection with a TCP reset instead of an orderly close).
ANSWERS = {
    "/chunked": (b"HTTP/1.1 200 OK\r\ntransfer-ENCODING:   gzip, Chunked\r\n\r\n" + CHUNKED_BODY, "keep"),
    "/chunked-and-length": (b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
                            + CHUNKED_BODY, "keep"),
    "/close-delimited": (b"HTTP/1.0 200 OK\r\nServer: fault\r\n\r\n" + b"body until the end" * 1000, "close"),
    "/silent-body": (b"HTTP/1.1 200 OK\r\n\r\npartial body", "hold"),
    "/short": (b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten..", "close"),
    "/no-http": (b"HTPT/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "keep"),
    "/empty-status": (b"\r\nContent-Length: 0\r\n\r\n", "keep"),
    "/no-space": (b"HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "keep"),
    "/negative-status": (b"HTTP/1.1 -1 Odd\r\nContent-Length: 0\r\n\r\n", "keep"),
    "/long-header": (b"HTTP/1.1 200 OK\r\nX-Long: " + b"x" * 20000 + b"\r\nContent-Length: 0\r\n\r\n", "keep"),
    "/long-chunk-line": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;" + b"e" * 20000 + b"\r\n", "keep"),
    "/header-cut": (b"HTTP/1.1 200 OK\r\nContent-Le", "close"),
    "/chunk-cut": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nonly part", "close"),
    "/lf-only": (b"HTTP/1.1 200 OK\nContent-Length: 4\n\nbare", "keep"),
    "/zero": (b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "keep"),
    "/missing-30": (b"HTTP/1.1 404 Not Found\r\nContent-Length: 30\r\n\r\n" + b"n" * 30, "keep"),
    "/redirect": (b"HTTP/1.1 301 Moved Permanently\r\nLocation: /zero\r\nContent-Length: 5\r\n\r\nmoved", "keep"),
    "/close-header": (b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: Keep-Alive, CLOSE\r\n\r\nclose", "keep"),
    "/two-lengths": (b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\ncontent-length: 4\r\n\r\nlast", "keep"),
    "/silent": (b"", "hold"),
    "/negative-chunk": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n", "keep"),
    "/hex-prefix-chunk": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n", "keep"),
    "/junk-after-chunk-size": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5x\r\nhello\r\n0\r\n\r\n", "keep"),
    "/huge-chunk": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\nhello", "keep"),
    "/reset-mid-body": (b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + b"r" * 5000, "reset"),
    "/reset-when-idle": (b"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nidle", "reset"),
}
RESET_DELAY_SECONDS = 0.3


def reset(conn):
    # A zero linger time makes close() send a reset, as a router or a crashed server would.
    time.sleep(RESET_DELAY_SECONDS)
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


def read_request(conn, pending):
    while b"\r\n\r\n" not in pending:
        data = conn.recv(65536)
        if not data:
            return None, b""
        pending += data
    head, _, rest = pending.partition(b"\r\n\r\n")
    return head + b"\r\n\r\n", rest


def serve(conn):
    conn.settimeout(HOLD_SECONDS)
    pending = b""
    try:
        while True:
            head, pending = read_request(conn, pending)
            if head is None:
                return
            target = head.split(b" ", 2)[1].decode("latin-1")
            path = "/" + target.rsplit("/", 1)[-1]
            if path == "/echo":
                answer, then = (b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(head)) + head, "keep"
            else:
                answer, then = ANSWERS.get(path, (b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "keep"))
            conn.sendall(answer)
            if then == "reset":
                reset(conn)
                return
            if then == "close":
                return
            if then == "hold":
                time.sleep(HOLD_SECONDS)
                return
    except OSError:
        pass
    finally:
        conn.close()


def hold(conn):
    time.sleep(HOLD_SECONDS)
    conn.close()


def tls_context():
    cert, key = os.environ.get("FAULT_TLS_CERT"), os.environ.get("FAULT_TLS_KEY")
    if not cert or not key:
        return None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def serve_tls(context):
    def handler(conn):
        try:
            conn.settimeout(HOLD_SECONDS)
            wrapped = context.wrap_socket(conn, server_side=True)
        except (OSError, ssl.SSLError):
            conn.close()
            return
        serve(wrapped)
    return handler


def listen(handler):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(64)

    def loop():
        while True:
            conn, _ = server.accept()
            threading.Thread(target=handler, args=(conn,), daemon=True).start()

    threading.Thread(target=loop, daemon=True).start()
    return server.getsockname()[1]


def main():
    scripted = listen(serve)
    silent = listen(hold)
    context = tls_context()
    scripted_tls = listen(serve_tls(context)) if context else 0
    with open(sys.argv[1] + ".tmp", "w") as f:
        f.write("%d %d %d\n" % (scripted, silent, scripted_tls))
    os.replace(sys.argv[1] + ".tmp", sys.argv[1])
    time.sleep(LIFETIME_SECONDS)
    if len(sys.argv) > 2:
        try:
            with open(sys.argv[2]) as f:
                os.kill(int(f.read().split()[0]), signal.SIGTERM)
        except (OSError, ValueError, IndexError):
            pass


if __name__ == "__main__":
    main()

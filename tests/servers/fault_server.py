#!/usr/bin/env python3
"""A loopback HTTP server that answers in the ways a real server will not do on request.

The request path picks the answer: chunk extensions and trailers, chunked plus a length, bodies
ended by closing, short bodies, broken status lines, over-long lines, silence, gzip files that are
cut short, corrupt or followed by more data, files that fail only their first request, and whole
releases served with faults in their framing ("/release/MODE/..."). Connections stay open for
further requests unless the answer ends them. A second port accepts connections and never says
anything. Everything listens on 127.0.0.1 only; every connection is dropped after HOLD_SECONDS and the whole server stops by itself
after LIFETIME_SECONDS, taking down the nginx of the same set-up with it (NGINX_PID_FILE) in case
the test run that started both was killed before it could stop them.

A third port plays the same answers over TLS with the certificate and key named by FAULT_TLS_CERT
and FAULT_TLS_KEY, for the faults that only matter inside TLS (a connection reset under a session).
Two more TLS ports put the bytes of a real TLS session on the wire one at a time: the first drips
its handshake, the second handshakes at full speed and then drips every answer inside its record.

Usage: fault_server.py PORT_FILE [NGINX_PID_FILE]
(writes "<scripted port> <silent port> <scripted TLS port> <TLS handshake drip port>
<TLS record drip port>" to PORT_FILE once listening)
"""
import collections
import gzip
import os
import signal
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse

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

# The plain file behind the gzip answers; the tests build the same bytes to know its size and digest.
FAULT_PLAIN = b"".join(b"QELD Corvane fault body %05d\n" % i for i in range(4000))
FAULT_GZ = gzip.compress(FAULT_PLAIN, compresslevel=6, mtime=0)
# A gzip header, then a DEFLATE block of the reserved type 3.
CORRUPT_GZ = bytes([0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0xFF, 0x07]) + b"\x00" * 64


# 600 chunks of one byte, each size line padded with an extension to 250 bytes.
PADDED_CHUNKS = (b"1;" + b"p" * 248 + b"\r\na\r\n") * 600 + b"0\r\n\r\n"


def ok(body, extra=b""):
    return b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n" % len(body) + extra + b"\r\n" + body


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
    "/negative-length": (b"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nbody until the end", "close"),
    "/two-lengths": (b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\ncontent-length: 4\r\n\r\nlast", "keep"),
    "/silent": (b"", "hold"),
    "/negative-chunk": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n", "keep"),
    "/hex-prefix-chunk": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n", "keep"),
    "/junk-after-chunk-size": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5x\r\nhello\r\n0\r\n\r\n", "keep"),
    "/huge-chunk": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\nhello", "keep"),
    # The lines around a chunk's data: an extension of 200 bytes, and lines of 300.
    "/chunk-line-within-cap": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;" + b"e" * 200
                               + b"\r\nhello\r\n0\r\n\r\n", "keep"),
    "/chunk-line-over-cap": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;" + b"e" * 300
                             + b"\r\nhello\r\n0\r\n\r\n", "keep"),
    "/chunk-end-over-cap": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello" + b"x" * 300
                            + b"\r\n0\r\n\r\n", "keep"),
    # One byte of data in every chunk, each within the line caps: far more framing than data.
    "/padded-chunks": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + PADDED_CHUNKS, "keep"),
    "/padded-chunks-404": (b"HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n" + PADDED_CHUNKS,
                           "keep"),
    "/reset-mid-body": (b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + b"r" * 5000, "reset"),
    "/reset-when-idle": (b"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nidle", "reset"),
    # Servers that drip: one byte at a time, slowly, never long enough apart to trip a read time-out.
    "/drip": (b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "drip"),
    "/drip-head": (b"HTTP/1.1 200 OK\r\nX-Slow: ", "drip"),
    # Servers that send more than they should.
    "/longer-than-length": (ok(b"body") + b"EXTRA beyond the length", "keep"),
    "/longer-later": (ok(b"body"), "late-extra"),
    "/endless-header": (b"HTTP/1.1 200 OK\r\n", "endless-header"),
    "/endless-chunked": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "endless-chunks"),
    "/endless-chunked-404": (b"HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n", "endless-chunks"),
}
# gzip files, as the file fetch asks for them, for the plain file behind gz.
def gzip_answers(gz):
    return {
        "/gz-close.gz": (b"HTTP/1.0 200 OK\r\n\r\n" + gz, "close"),
        "/gz-chunked.gz": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                           + chunked([(b"%x" % len(gz[:1000]), gz[:1000]),
                                      (b"%x;piece=2" % len(gz[1000:]), gz[1000:])]), "keep"),
        "/gz-short.gz": (b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % (len(gz) + 100) + gz, "close"),
        "/gz-truncated.gz": (ok(gz[:len(gz) // 2]), "keep"),
        "/gz-corrupt.gz": (ok(CORRUPT_GZ), "keep"),
        "/gz-bad-method.gz": (ok(bytes([0x1F, 0x8B, 9]) + gz[3:]), "keep"),
        "/gz-second-member.gz": (ok(gz + gzip.compress(b"another member", mtime=0) + b"garbage"), "keep"),
        "/gz-endless.gz": (b"HTTP/1.0 200 OK\r\n\r\n" + gz, "endless-raw"),
        "/gz-endless-chunked.gz": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   + b"%x\r\n" % len(gz) + gz + b"\r\n", "endless-chunks"),
    }


ANSWERS.update(gzip_answers(FAULT_GZ))
# The same answers as /small-gz-... for the first 1500 lines of the plain file: a file small enough
# for the launcher to inflate whole rather than while it arrives.
SMALL_GZ = gzip.compress(FAULT_PLAIN[:len(FAULT_PLAIN) * 1500 // 4000], compresslevel=6, mtime=0)
ANSWERS.update({"/small-" + path[1:]: answer for path, answer in gzip_answers(SMALL_GZ).items()})

DRIP_SECONDS = 0.05
# A response the client never asked for, sent after a complete one on the same connection.
LATE_EXTRA = b"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nforged"
ENDLESS_BLOCK = b"z" * 16384


def send_without_end(conn, then):
    """Sends until the client goes away (or HOLD_SECONDS pass): one byte per DRIP_SECONDS, header
    lines, chunks, or raw bytes."""
    deadline = time.time() + HOLD_SECONDS
    while time.time() < deadline:
        if then == "drip":
            conn.sendall(b"d")
            time.sleep(DRIP_SECONDS)
        elif then == "endless-header":
            conn.sendall(b"X-Filler: " + b"f" * 100 + b"\r\n")
        elif then == "endless-chunks":
            conn.sendall(b"4000\r\n" + ENDLESS_BLOCK + b"\r\n")
        else:
            conn.sendall(ENDLESS_BLOCK)
RESET_DELAY_SECONDS = 0.3


def reset(conn):
    # A zero linger time makes close() send a reset, as a router or a crashed server would.
    time.sleep(RESET_DELAY_SECONDS)
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


# "/flaky-<name>.gz": the first request for each name fails with 503, every later one gets FAULT_GZ.
FLAKY_PREFIX = "/flaky-"
flaky_seen = set()
flaky_lock = threading.Lock()


def flaky_answer(path):
    with flaky_lock:
        first = path not in flaky_seen
        flaky_seen.add(path)
    if first:
        return b"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n", "keep"
    return ok(FAULT_GZ), "keep"


# --- Releases with faults in their framing --------------------------------------------------------
# "/release/MODE/<path below nginx's document folder>" answers with that file's bytes, framed as
# MODE says, so an update session can run against a real release served in ways nginx does not:
#   plain      Content-Length, connection kept
#   http10     "HTTP/1.0 200 OK" without a length, the body ended by closing
#   chunked    HTTP/1.1 chunked in pieces of varied sizes, connection kept
#   cut        every ".gz" announced whole but cut off halfway, then the connection closed
#   status500  every request answered 500
#   slow       like plain, but each ".gz" trickles out in pieces of 16 KiB every 20 ms
#   shared-slow  like plain, but the bodies of all ".gz" files go out through one link of
#              LINK_BYTES_PER_SECOND for all connections together, a piece of each in turn
#   drip       every ".gz" announced whole, then one byte every DRIP_SECONDS
#   endless    every ".gz" without a length, followed by bytes without end
#   endless-manifest  the manifest (and its gzip) chunked, followed by chunks without end
#   reset-manifest (the manifest and its gzip), reset-file (any "b.bin.gz"), reset-record (the
#              launcher's update record, found or not): half the body, then a TCP reset;
#              reset-once: the first request for each ".gz" so; reset-idle: every answer whole,
#              then a reset while the connection idles
#   gate       like plain, but a chunk of the store ("store/chunks/...") is held back: the server
#              creates GATE_WAITING in the release's folder (the first folder below www) and
#              answers once the test has created GATE_OPEN there, so a test can act at the moment
#              a client waits for a chunk
# A missing file is a 404. The document folder is "www" beside the port file.
RELEASE_PREFIX = "/release/"
WWW_FOLDER = None


def chunked_pieces(data):
    out, offset, count, sizes = [], 0, 0, [1, 300, 4096, 17, 65536]
    while offset < len(data):
        piece = data[offset:offset + sizes[count % len(sizes)]]
        count += 1
        out.append(b"%x\r\n" % len(piece) + piece + b"\r\n")
        offset += len(piece)
    return b"".join(out) + b"0\r\n\r\n"


reset_seen = set()


class SharedLink:
    """One slow line that every connection sends through: pieces go out one at a time, in the
    order the connections asked, at bytes_per_second for all of them together, as when a
    player's downloads share a poor connection."""

    def __init__(self, bytes_per_second, piece_bytes):
        self.rate = bytes_per_second
        self.piece_bytes = piece_bytes
        self.turns = collections.deque()
        self.changed = threading.Condition()
        self.free_at = 0.0

    def send(self, conn, data):
        for offset in range(0, len(data), self.piece_bytes):
            piece = data[offset:offset + self.piece_bytes]
            turn = object()
            with self.changed:
                self.turns.append(turn)
                while self.turns[0] is not turn:
                    self.changed.wait()
                start = max(self.free_at, time.monotonic())
                self.free_at = start + len(piece) / self.rate
            try:
                time.sleep(max(0.0, start - time.monotonic()))
                conn.sendall(piece)
            finally:
                with self.changed:
                    self.turns.popleft()
                    self.changed.notify_all()


LINK_BYTES_PER_SECOND = 4096
SHARED_LINK = SharedLink(LINK_BYTES_PER_SECOND, 256)


GATE_WAITING = "gate.waiting"
GATE_OPEN = "gate.open"


def wait_at_gate(site):
    folder = os.path.join(WWW_FOLDER, site)
    with open(os.path.join(folder, GATE_WAITING), "wb"):
        pass
    deadline = time.time() + HOLD_SECONDS
    while not os.path.exists(os.path.join(folder, GATE_OPEN)) and time.time() < deadline:
        time.sleep(0.01)


def cut_by_reset(data):
    """The head of the whole answer and half of its body, then a reset."""
    return (b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(data)) + data[:len(data) // 2], "reset"


def release_answer(target):
    mode, _, rest = target[len(RELEASE_PREFIX):].partition("/")
    if mode == "status500":
        return b"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\noops!", "keep"
    if mode == "reset-record" and rest.endswith("launcher/legacy.json"):
        return cut_by_reset(b'{"version": 99, "sha256": "' + b"0" * 64 + b'", "size": 10, "file": "x.exe"}')
    relative = urllib.parse.unquote_to_bytes(rest).decode("utf-8", "replace")
    path = os.path.realpath(os.path.join(WWW_FOLDER, relative))
    if not path.startswith(os.path.realpath(WWW_FOLDER) + os.sep) or not os.path.isfile(path):
        return b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "keep"
    site, _, below = relative.partition("/")
    if mode == "gate" and below.startswith("store/chunks/"):
        wait_at_gate(site)
    with open(path, "rb") as f:
        data = f.read()
    if mode == "http10":
        return b"HTTP/1.0 200 OK\r\nServer: fault\r\n\r\n" + data, "close"
    if mode == "chunked":
        return b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked_pieces(data), "keep"
    if mode == "slow" and path.endswith(".gz"):
        return (b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(data)) + data, "trickle"
    if mode == "shared-slow" and path.endswith(".gz"):
        return (b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(data), data), "shared-link"
    if mode == "drip" and path.endswith(".gz"):
        return (b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(data)), "drip"
    if mode == "endless" and path.endswith(".gz"):
        return b"HTTP/1.0 200 OK\r\n\r\n" + data, "endless-raw"
    if mode == "endless-manifest" and path.endswith(("manifest.json", "manifest.json.gz")):
        return (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + b"%x\r\n" % len(data) + data
                + b"\r\n"), "endless-chunks"
    if mode == "reset-manifest" and path.endswith(("manifest.json", "manifest.json.gz")):
        return cut_by_reset(data)
    if mode == "reset-file" and path.endswith("b.bin.gz"):
        return cut_by_reset(data)
    if mode == "reset-once" and path.endswith(".gz"):
        with flaky_lock:
            first = path not in reset_seen
            reset_seen.add(path)
        if first:
            return cut_by_reset(data)
    if mode == "reset-idle":
        return (b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(data)) + data, "reset"
    if mode == "cut" and path.endswith(".gz"):
        return (b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(data)) + data[:len(data) // 2], "close"
    return (b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(data)) + data, "keep"
# --- end of releases with faults --------------------------------------------------------------------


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
            if target.startswith(RELEASE_PREFIX):
                answer, then = release_answer(target)
            elif path.startswith(FLAKY_PREFIX):
                answer, then = flaky_answer(path)
            elif path == "/echo":
                answer, then = (b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(head)) + head, "keep"
            else:
                answer, then = ANSWERS.get(path, (b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "keep"))
            if then == "shared-link":
                head, body = answer
                conn.sendall(head)
                SHARED_LINK.send(conn, body)
                continue
            if then == "trickle":
                for offset in range(0, len(answer), 16384):
                    conn.sendall(answer[offset:offset + 16384])
                    time.sleep(0.02)
                continue
            conn.sendall(answer)
            if then in ("drip", "endless-header", "endless-chunks", "endless-raw"):
                send_without_end(conn, then)
                return
            if then == "late-extra":
                time.sleep(0.2)
                conn.sendall(LATE_EXTRA)
                continue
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


def drip(conn, data, deadline):
    """Sends data one byte per DRIP_SECONDS; False when the deadline came first."""
    for i in range(len(data)):
        if time.time() > deadline:
            return False
        conn.sendall(data[i:i + 1])
        time.sleep(DRIP_SECONDS)
    return True


# A TLS answer of one record, bigger than the drip could bring before HOLD_SECONDS.
DRIPPED_ANSWER = ok(b"r" * 12000)


def serve_tls_dripped(context, drip_handshake):
    """A TLS session run through memory buffers, so that its bytes can go on the wire at any pace:
    the handshake dripped (drip_handshake) or sent as it comes, then every request answered with
    DRIPPED_ANSWER in one record, dripped."""
    def handler(conn):
        deadline = time.time() + HOLD_SECONDS
        incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        tls = context.wrap_bio(incoming, outgoing, server_side=True)

        def send(data, dripped):
            if dripped:
                return drip(conn, data, deadline)
            conn.sendall(data)
            return True

        def receive():
            data = conn.recv(65536)
            if not data:
                return False
            incoming.write(data)
            return True

        try:
            conn.settimeout(HOLD_SECONDS)
            while True:
                try:
                    tls.do_handshake()
                    break
                except ssl.SSLWantReadError:
                    if not send(outgoing.read(), drip_handshake) or not receive():
                        return
            if not send(outgoing.read(), drip_handshake):
                return
            while time.time() < deadline:
                try:
                    request = tls.read(65536)
                except ssl.SSLWantReadError:
                    if not receive():
                        return
                    continue
                if not request:
                    return
                tls.write(DRIPPED_ANSWER)
                if not send(outgoing.read(), True):
                    return
        except (OSError, ssl.SSLError):
            pass
        finally:
            conn.close()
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
    global WWW_FOLDER
    WWW_FOLDER = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "www")
    scripted = listen(serve)
    silent = listen(hold)
    context = tls_context()
    scripted_tls = listen(serve_tls(context)) if context else 0
    drip_handshake = listen(serve_tls_dripped(context, True)) if context else 0
    drip_record = listen(serve_tls_dripped(context, False)) if context else 0
    with open(sys.argv[1] + ".tmp", "w") as f:
        f.write("%d %d %d %d %d\n" % (scripted, silent, scripted_tls, drip_handshake, drip_record))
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

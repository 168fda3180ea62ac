#!/usr/bin/env python3
"""A slow line in front of a local server, for the benchmarks: a TCP relay on 127.0.0.1 whose
answers, all connections together, leave at RATE bytes per second, as through a player's line.

  slow_line.py LISTEN_PORT SERVER_PORT RATE

nginx's limit_rate is no such line: it holds each request on its own and lets the first second's
worth of every answer through at once, so a session of many small requests (chunks) would not be
slowed at all, and sixteen parallel downloads would get sixteen times the rate. Here every piece
of every answer takes its turn on one line. Requests go through unhindered (they are small).
Runs until it is stopped.
"""
import asyncio
import sys
import time

PIECE = 16384


class Line:
    """The time at which the line is free again; each piece reserves the time it needs."""

    def __init__(self, rate):
        self.rate = rate
        self.free_at = time.monotonic()

    async def send(self, count):
        now = time.monotonic()
        self.free_at = max(now, self.free_at) + count / self.rate
        await asyncio.sleep(self.free_at - now)


async def relay(reader, writer, line):
    try:
        while True:
            data = await reader.read(PIECE)
            if not data:
                break
            if line:
                await line.send(len(data))
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def main():
    listen, server, rate = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    line = Line(rate)

    async def accept(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", server)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(relay(client_reader, server_writer, None), relay(server_reader, client_writer, line))

    relay_server = await asyncio.start_server(accept, "127.0.0.1", listen)
    async with relay_server:
        await relay_server.serve_forever()


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    asyncio.run(main())

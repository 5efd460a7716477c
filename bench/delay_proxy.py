#!/usr/bin/python3
"""A delaying FTP proxy for the benchmarks: a server `--delay` seconds away each way.

    bench/delay_proxy.py --upstream PORT [--delay 0.025] [--port 0]

Listens on 127.0.0.1 and forwards every control connection to the FTP server on
127.0.0.1:PORT. Every byte, either way, is held back the delay before it goes on (a new
connection too: the server sees it one delay later), so a reply comes one round trip (twice
the delay) after its command. Passive replies (227 and 229) are rewritten to name a listener
of the proxy's own that forwards to the server's data port the same way, so data connections
cross the same distance. Active mode (PORT/EPRT) is not supported. Prints "PORT <n>" once it
listens; ends on SIGTERM.
"""

import argparse
import asyncio
import re
import signal
import sys
import time

PASV = re.compile(rb"^227 .*?(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)")
EPSV = re.compile(rb"^229 .*\(\|\|\|(\d+)\|\)")
CHUNK = 65536


class Delayed:
    """One direction of one connection: what `reader` gives goes to `writer` `delay` later."""

    def __init__(self, reader, writer, delay, rewrite=None):
        self.reader, self.writer, self.delay, self.rewrite = reader, writer, delay, rewrite
        self.queue = asyncio.Queue()

    async def run(self):
        sender = asyncio.ensure_future(self.send())
        pending = b""
        try:
            while True:
                data = await self.reader.read(CHUNK)
                out = data
                if self.rewrite is not None:  # whole lines only, so a reply can be rewritten
                    pending += data
                    if data:
                        *lines, pending = pending.split(b"\n")
                        out = b"".join([await self.rewrite(line + b"\n") for line in lines])
                    elif pending:
                        self.put(pending)
                if out or not data:
                    self.put(out)
                if not data:
                    break
        except (ConnectionError, OSError):
            self.put(b"")
        await sender

    def put(self, data):
        self.queue.put_nowait((time.monotonic() + self.delay, data))

    async def send(self):
        try:
            while True:
                due, data = await self.queue.get()
                wait = due - time.monotonic()
                if wait > 0:
                    await asyncio.sleep(wait)
                if not data:
                    if self.writer.can_write_eof():
                        self.writer.write_eof()
                    else:
                        self.writer.close()
                    return
                self.writer.write(data)
                await self.writer.drain()
        except (ConnectionError, OSError):
            return


class Proxy:
    def __init__(self, upstream, delay):
        self.upstream, self.delay = upstream, delay

    async def pipe(self, client_reader, client_writer, port, rewrite=None):
        """Forwards one accepted connection to 127.0.0.1:`port`, delayed both ways."""
        await asyncio.sleep(self.delay)  # the connection's first packet crossing
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", port)
        except OSError:
            client_writer.close()
            return
        up = Delayed(client_reader, server_writer, self.delay)
        down = Delayed(server_reader, client_writer, self.delay, rewrite)
        await asyncio.gather(up.run(), down.run())
        for w in (client_writer, server_writer):
            w.close()

    async def data_listener(self, port):
        """A listener of ours for one passive reply; closed after its first connection."""
        done = asyncio.get_running_loop().create_future()

        async def accepted(reader, writer):
            server.close()
            if not done.done():
                done.set_result(None)
            await self.pipe(reader, writer, port)

        server = await asyncio.start_server(accepted, "127.0.0.1", 0)
        asyncio.get_running_loop().call_later(120, server.close)  # never connected: let go
        return server.sockets[0].getsockname()[1]

    async def rewrite(self, line):
        m = PASV.match(line)
        if m:
            port = int(m.group(5)) * 256 + int(m.group(6))
            ours = await self.data_listener(port)
            return b"227 Entering Passive Mode (127,0,0,1,%d,%d).\r\n" % (ours >> 8, ours & 255)
        m = EPSV.match(line)
        if m:
            ours = await self.data_listener(int(m.group(1)))
            return b"229 Entering Extended Passive Mode (|||%d|)\r\n" % ours
        return line

    async def control(self, reader, writer):
        await self.pipe(reader, writer, self.upstream, self.rewrite)


async def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--upstream", type=int, required=True)
    parser.add_argument("--delay", type=float, default=0.025)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    proxy = Proxy(args.upstream, args.delay)
    server = await asyncio.start_server(proxy.control, "127.0.0.1", args.port, backlog=512)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    stop = asyncio.get_running_loop().create_future()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set_result, None)
    await stop
    server.close()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)

"""The network between a viewer and its media host, for the benchmarks: a
TCP proxy on loopback in front of one port, on a thread of its own, turned
as a poor network turns. "up" passes every byte both ways (at `rate` bytes
a second from the host, when set); "refused" listens no more (a connection
is refused) and resets every connection; "silent" holds every connection,
new ones taken and held too, nothing passing either way until it is up
again (TCP loses nothing). `first_byte_delay` holds an answer's first byte
back that long after its connection came (only for byte ranges past byte 0
with `later_ranges_only`). Counts the connections it takes, with their
times."""

import asyncio
import re
import socket
import struct
import threading
import time

RANGE = re.compile(rb"\r\nrange:\s*bytes=(\d+)-", re.IGNORECASE)


class NetworkProxy:
    def __init__(self, target_port):
        self.target = target_port
        self.state = "up"
        self.rate = 0
        self.first_byte_delay = 0.0
        self.later_ranges_only = False
        self.connections = []   # monotonic times
        self._loop = asyncio.new_event_loop()
        self._changed = None
        self._server = None
        self._writers = set()
        ready = threading.Event()
        threading.Thread(target=self._run, args=(ready,), daemon=True).start()
        ready.wait()

    def _run(self, ready):
        asyncio.set_event_loop(self._loop)
        self._changed = asyncio.Condition()
        self._loop.run_until_complete(self._listen(0))
        self.port = self._server.sockets[0].getsockname()[1]
        ready.set()
        self._loop.run_forever()

    async def _listen(self, port):
        self._server = await asyncio.start_server(self._client, "127.0.0.1", port, reuse_address=True)

    def set_state(self, state):
        asyncio.run_coroutine_threadsafe(self._set_state(state), self._loop).result()

    async def _set_state(self, state):
        self.state = state
        if state == "refused":
            self._server.close()
            for writer in list(self._writers):
                self._reset(writer)
        elif not self._server.is_serving():
            await self._listen(self.port)
        async with self._changed:
            self._changed.notify_all()

    @staticmethod
    def _reset(writer):
        sock = writer.get_extra_info("socket")
        if sock is not None:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        writer.transport.abort()

    async def _wait_up(self):
        async with self._changed:
            await self._changed.wait_for(lambda: self.state != "silent")
        return self.state == "up"

    async def _client(self, reader, writer):
        self.connections.append(time.monotonic())
        self._writers.add(writer)
        came = time.monotonic()
        try:
            if not await self._wait_up():
                return
            up_reader, up_writer = await asyncio.open_connection("127.0.0.1", self.target)
        except OSError:
            self._writers.discard(writer)
            writer.close()
            return
        self._writers.add(up_writer)
        request = {"later": False}
        await asyncio.gather(self._pipe(reader, up_writer, request=request),
                             self._pipe(up_reader, writer, answer=True, request=request, came=came),
                             return_exceptions=True)
        for w in (writer, up_writer):
            self._writers.discard(w)
            w.close()

    async def _pipe(self, reader, writer, answer=False, request=None, came=0.0):
        first = True
        while True:
            data = await reader.read(16384)
            if not data:
                if writer.can_write_eof():
                    writer.write_eof()
                return
            if not answer and first:
                m = RANGE.search(data)
                request["later"] = bool(m and int(m.group(1)) > 0)
            if answer and first and self.first_byte_delay > 0 and (request["later"] or not self.later_ranges_only):
                await asyncio.sleep(max(0.0, came + self.first_byte_delay - time.monotonic()))
            first = False
            for i in range(0, len(data), 4096):
                if not await self._wait_up():
                    return
                writer.write(data[i:i + 4096])
                await writer.drain()
                if answer and self.rate > 0:
                    await asyncio.sleep(min(4096, len(data) - i) / self.rate)

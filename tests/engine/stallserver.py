#!/usr/bin/env python3
"""Serves one file over HTTP with byte ranges, but stops sending at a given
offset and holds the connection open without a word: a server that stalls
in the middle of a stream. Used by the engine's watchdog tests.

stallserver.py FILE STALL_AT PORT_FILE"""

import os
import re
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        path, stall_at = self.server.media, self.server.stall_at
        size = os.path.getsize(path)
        m = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range", ""))
        first = int(m.group(1)) if m else 0
        last = int(m.group(2)) if m and m.group(2) else size - 1
        if first >= size:
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % size)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(206 if m else 200)
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Type", "video/mp4")
        self.send_header("Content-Length", str(last - first + 1))
        if m:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        self.end_headers()
        with open(path, "rb") as f:
            f.seek(first)
            pos = first
            while pos <= last:
                if pos >= stall_at:
                    self.wfile.flush()
                    time.sleep(60)   # stalled: the client has to give up
                    return
                chunk = f.read(min(16384, last + 1 - pos, max(1, stall_at - pos)))
                self.wfile.write(chunk)
                pos += len(chunk)


def main():
    media, stall_at, port_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.media, server.stall_at = media, stall_at
    with open(port_file + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".part", port_file)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()   # ends when the test closes our input


if __name__ == "__main__":
    main()

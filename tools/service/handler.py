"""One connection of the stand-in service: TLS when the listener asks for
it, then HTTP/1.1 requests, each logged, answered by a scripted reply when
one matches, else by its route."""

import base64
import fcntl
import socket
import struct
import sys
import time
import traceback
from http.server import BaseHTTPRequestHandler
from urllib.parse import unquote, urlsplit

import admin
import media
import packed
import routes
from httpparse import BadRequest, parse_form, query_args, read_body, text
from reply import Reply, fill_placeholders, json_reply, to_text

TLS_RECORD = 0x16
CHUNK = 64 * 1024
# Linux: bytes of a socket's send queue not yet acknowledged by the peer.
SIOCOUTQ = 0x5411
# How long a reset waits for the client to take what was sent.
RESET_WAIT_S = 20


class Request:
    """A parsed request plus what its route needs from the service."""

    def __init__(self, handler):
        server = handler.server
        url = urlsplit(handler.path)
        self.method = handler.command
        self.path = unquote(url.path)
        self.query = url.query
        self.args = query_args(url.query)
        self.headers = handler.headers
        self.body = b""
        self.form = {}
        self.multipart = None
        self.store = server.app.store
        self.codec = server.app.codec
        self.media_dir = server.app.media_dir
        self.web_dir = server.app.web_dir
        self.thumb_salt = server.app.thumb_salt
        self.bases = server.app.bases
        self.local = server.local()
        self.remote = "%s:%d" % handler.client_address[:2]
        self.tls = handler.tls
        self.entry = None
        # The length a media file is served with, when a script truncates it.
        self.media_size = None

    def log_entry(self):
        entry = {
            "local": self.local, "remote": self.remote, "tls": self.tls, "method": self.method, "path": self.path, "query": self.query, "args": self.args,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": text(self.body), "body_size": len(self.body), "form": self.form, "multipart": self.multipart,
            "decoded": None,
        }
        try:
            self.body.decode("utf-8")
        except UnicodeDecodeError:
            entry["body_base64"] = base64.b64encode(self.body).decode("ascii")
        return entry


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "kestu-standin/1.0"
    default_request_version = "HTTP/1.0"   # error replies to garbage keep their status line
    timeout = 60   # idle keep-alive connections and stalled bodies end here

    def setup(self):
        self.tls = False
        context = self.server.tls_context
        if context is not None:
            self.request.settimeout(self.timeout)
            if self.server.tls_only or self._starts_with_tls():
                self.request = context.wrap_socket(self.request, server_side=True)
                self.tls = True
        super().setup()

    def _starts_with_tls(self):
        try:
            return self.request.recv(1, socket.MSG_PEEK) == bytes([TLS_RECORD])
        except OSError:
            return False

    def log_message(self, fmt, *args):
        if self.server.app.verbose:
            sys.stderr.write("kestu_service: %s %s\n" % (self.address_string(), fmt % args))

    def do_GET(self):
        self._dispatch()

    do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = do_OPTIONS = do_GET

    def _dispatch(self):
        self._replied = False
        self._sent = 0   # body bytes written to the connection
        self._entry = None   # the log entry of the answer under way
        try:
            self._serve(Request(self))
        except OSError:   # the client went away, timed out or broke TLS
            self.close_connection = True
        except Exception:
            traceback.print_exc(file=sys.stderr)
            self.close_connection = True
            if not self._replied:
                self._send(json_reply({"state": False, "error": "internal error of the stand-in service"}, 500))

    def _serve(self, req):
        if admin.is_admin(req.path):
            try:
                req.body = read_body(self.headers, self.rfile)
            except BadRequest as e:
                self.close_connection = True
                self._send(json_reply({"ok": False, "error": str(e)}, e.status))
                return
            self._send(admin.handle(req))
            return
        req.entry = req.store.record(req.log_entry())
        try:
            req.body = read_body(self.headers, self.rfile)
            req.form, req.multipart = parse_form(self.headers, req.body)
        except BadRequest as e:
            req.store.annotate(req.entry, **req.log_entry(), error=str(e))
            self.close_connection = True
            self._answer(req, json_reply({"state": False, "error": str(e)}, e.status))
            return
        req.store.annotate(req.entry, **req.log_entry())
        script = req.store.take_script(req.method, req.path, req.args, req.form)
        self._answer(req, self._scripted(req, script) if script else self._routed(req))

    def _routed(self, req):
        route = routes.lookup(req.path)
        if route is None:
            return json_reply({"state": False, "error": "no such path"}, 404)
        methods, handler, login = route
        if req.method not in methods:
            return json_reply({"state": False, "error": "method not allowed"}, 405)
        if login and not routes.login_accepted(req):
            return json_reply({"state": False, "error": "login cookie not accepted"}, 403)
        return handler(req)

    def _scripted(self, req, script):
        """The reply of a script; None when no reply is to be sent."""
        stopping = req.store.stopping
        if script.get("delay_ms"):
            stopping.wait(script["delay_ms"] / 1000.0)
        if script.get("never_answer"):
            stopping.wait(self.server.app.hold_max)
            return None
        if script.get("drop"):
            return None
        if "later_ranges" in script or "unannounced" in script:
            reply = media.later_range(req, script.get("later_ranges"), script.get("unannounced", False))
            if reply == "silence":
                stopping.wait(self.server.app.hold_max)
                return None
            if reply is not None:
                return reply
        if "media_end" in script:
            return self._media_end(req, script["media_end"])
        if "later_ranges" in script or "unannounced" in script:
            return self._routed(req)
        # A list of values is sent as one header line per value.
        headers = {k: [fill_placeholders(str(e), req.bases) for e in v] if isinstance(v, list)
                   else fill_placeholders(str(v), req.bases) for k, v in script.get("headers", {}).items()}
        status = script.get("status", 200)
        if "redirect" in script:
            headers["Location"] = fill_placeholders(script["redirect"], req.bases)
            if not 300 <= status < 400:
                status = 302
        if "body_base64" in script:
            body = base64.b64decode(script["body_base64"])
        else:
            body = fill_placeholders(to_text(script.get("body", "")), req.bases).encode("utf-8")
        return Reply(status, body, script.get("content_type", "application/json; charset=utf-8"), headers,
                     stream=script.get("stream"))

    def _media_end(self, req, end):
        """The media route's answer for a file that ends at byte `at`: served
        as if it were that long (truncate), or as it is with its body stopping
        there (cut: the connection closes; stall: it is held without a word,
        for `for_ms` only when given, the rest of the body then following),
        or as a live transcode sends it up to there (live: whole, without
        byte ranges and without a length, the connection closed at its
        end; with `for_ms`, paused that long at `at`, then sent on to the
        file's end), or with every byte from `at` on sent `for_ms` after
        the one before (trickle). With `reset`, a cut or live body ends
        with a reset connection instead of a clean close; with `stall`, a
        live body is held at its byte without a word. With `per_transfer`,
        a cut comes `at` bytes after the byte each transfer begins at. With
        `ranges` false, a Range is ignored: the body is the file from byte
        0, status 200, its Accept-Ranges sent all the same."""
        pause_ms = end.get("for_ms")
        held = end["how"] == "live" and (end.get("stall") or pause_ms is not None)
        if end["how"] == "truncate" or (end["how"] == "live" and not held):
            req.media_size = end["at"]
        if not end.get("ranges", True) and req.method in ("GET", "HEAD"):
            reply = media.serve(req, ranges=False, claims_ranges=True)
            if end["how"] == "truncate" or reply.file_range is None:
                return reply
        elif end["how"] == "truncate":
            return self._routed(req)
        else:
            reply = None
        if end["how"] == "live":
            if req.method not in ("GET", "HEAD"):
                return self._routed(req)
            reply = media.serve(req, ranges=False)
            reply.unannounced = reply.file_range is not None
            reply.reset = reply.unannounced and end.get("reset", False)
            if reply.unannounced and held:
                reply.file_stop = (end["at"], "stall", pause_ms)
            return reply
        if reply is None:
            reply = self._routed(req)
        if reply.file_range:
            at = end["at"]
            if end.get("per_transfer"):
                at = reply.file_range[1] + at
            reply.file_stop = (at, end["how"], end.get("for_ms"))
            reply.reset = end.get("reset", False)
        return reply

    def _answer(self, req, reply):
        if reply is None:
            self.close_connection = True
            return
        req.store.annotate(req.entry, reply_status=reply.status)
        self._sent = 0
        self._entry = req.entry
        try:
            self._send(reply)
        finally:
            self._note_sent()
            self._entry = None

    def _note_sent(self):
        """The log entry of the answer under way takes the body bytes
        written so far."""
        if self._entry is not None:
            self.server.app.store.annotate(self._entry, sent=self._sent)

    def _send(self, reply):
        self._replied = True
        length = reply.file_range[2] if reply.file_range else len(reply.body)
        if reply.stream is not None and "encoding" in reply.stream:
            # A compressed body of zeros, sent as the stream says.
            data = packed.zeros(reply.stream["encoding"], reply.stream.get("unpacked", packed.MIB))
            reply.stream = dict(reply.stream, bytes=len(data), data=data)
            reply.headers["Content-Encoding"] = reply.stream["encoding"]
        if reply.unannounced:
            length = None   # the body ends when the connection does
            self.close_connection = True
        if reply.stream is not None:
            length = reply.stream.get("bytes")
            if not reply.stream.get("length", length is not None):
                length = None   # the body ends when the connection does
                self.close_connection = True
        self.send_response(reply.status)
        for name, value in reply.headers.items():
            for line in value if isinstance(value, list) else [value]:
                self.send_header(name, line)
        if length is not None:
            self.send_header("Content-Length", str(length))
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command == "HEAD":
            return
        if reply.stream is not None:
            self._send_stream(reply.stream)
        elif reply.file_range:
            self._send_file(*reply.file_range, stop=reply.file_stop)
            if reply.reset and self.close_connection:
                self._reset()
        else:
            self.wfile.write(reply.body)
            self._sent += len(reply.body)

    def _reset(self):
        """Ends the connection with a reset (RST) instead of a clean close
        (FIN), once the client's side has taken every byte sent: a reset
        drops what is still on its way."""
        self.wfile.flush()
        sock = self.connection
        stopping = self.server.app.store.stopping
        deadline = time.monotonic() + RESET_WAIT_S
        while time.monotonic() < deadline and not stopping.is_set():
            unsent = struct.unpack("i", fcntl.ioctl(sock.fileno(), SIOCOUTQ, struct.pack("i", 0)))[0]
            if unsent == 0:
                break
            stopping.wait(0.01)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        sock.close()   # before the server's own shutdown, which would send a clean close first

    def _send_stream(self, stream):
        """A body of filler bytes made while it is sent (or the stream's
        `data`): `bytes` of them (no end when null), `chunk` at a time,
        `interval_ms` apart, until the client goes away or the service
        stops."""
        left = stream.get("bytes")
        chunk = stream.get("chunk", CHUNK)
        pause = stream.get("interval_ms", 0) / 1000.0
        stopping = self.server.app.store.stopping
        filler = b"x" * chunk
        data = stream.get("data")
        sent = 0
        while left is None or left > 0:
            if stopping.is_set():
                self.close_connection = True
                return
            n = chunk if left is None else min(chunk, left)
            self.wfile.write(data[sent:sent + n] if data is not None else filler[:n])
            sent += n
            self._sent += n
            self.wfile.flush()
            if left is not None:
                left -= n
            if pause and (left is None or left > 0):
                stopping.wait(pause)

    def _send_file(self, path, first, count, stop=None):
        if stop is not None:
            at, how, pause_ms = stop
            if how == "trickle":
                # Up to byte `at` at once, from there one byte at a time.
                sent = max(0, min(count, at - first))
                self._send_file(path, first, sent)
                self.wfile.flush()
                self._note_sent()
                for offset in range(first + sent, first + count):
                    if self.server.app.store.stopping.wait(pause_ms / 1000.0):
                        self.close_connection = True
                        return
                    self._send_file(path, offset, 1)
                    self.wfile.flush()
                    self._note_sent()
                return
            if pause_ms is not None:
                # A stall of a while: a body that passes byte `at` waits
                # there, then goes on (one that starts past it does not wait).
                if first <= at < first + count:
                    self._send_file(path, first, at - first)
                    self.wfile.flush()
                    self._note_sent()
                    if self.server.app.store.stopping.wait(pause_ms / 1000.0):
                        self.close_connection = True
                        return
                    self._send_file(path, at, first + count - at)
                    return
                stop = None
            else:
                sent = max(0, min(count, at - first))
                if sent < count:
                    self._send_file(path, first, sent)
                    self.wfile.flush()
                    self.close_connection = True
                    self._note_sent()
                    if how == "stall":
                        self.server.app.store.stopping.wait(self.server.app.hold_max)
                    return
        with open(path, "rb") as f:
            f.seek(first)
            while count > 0:
                chunk = f.read(min(CHUNK, count))
                if not chunk:
                    raise ConnectionError("file shrank while being sent")
                self.wfile.write(chunk)
                self._sent += len(chunk)
                count -= len(chunk)

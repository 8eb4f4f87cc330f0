"""Reading request bodies and taking queries, form bodies and multipart
forms apart. Form values are kept exactly as sent (the player puts them
into bodies without escaping); query values are percent-decoded."""

import re
from urllib.parse import unquote

MAX_BODY = 64 * 1024 * 1024


class BadRequest(Exception):
    def __init__(self, status, message):
        super().__init__(message)
        self.status = status


def read_body(headers, stream):
    """The body of a request whose headers are `headers`, read from `stream`."""
    if "chunked" in headers.get("Transfer-Encoding", "").lower():
        return _read_chunked(stream)
    length = headers.get("Content-Length")
    if length is None:
        return b""
    if not length.strip().isdigit():
        raise BadRequest(400, "bad Content-Length")
    n = int(length)
    if n > MAX_BODY:
        raise BadRequest(413, "body too large")
    body = stream.read(n)
    if len(body) != n:
        raise BadRequest(400, "body shorter than its Content-Length")
    return body


def _read_chunked(stream):
    body = bytearray()
    while True:
        line = stream.readline(1024)
        size = line.split(b";", 1)[0].strip()
        if not line.endswith(b"\n") or not re.fullmatch(rb"[0-9A-Fa-f]+", size):
            raise BadRequest(400, "bad chunk size")
        n = int(size, 16)
        if len(body) + n > MAX_BODY:
            raise BadRequest(413, "body too large")
        if n == 0:
            while stream.readline(1024) not in (b"\r\n", b"\n", b""):
                pass   # trailers
            return bytes(body)
        chunk = stream.read(n)
        if len(chunk) != n or stream.readline(1024) not in (b"\r\n", b"\n"):
            raise BadRequest(400, "bad chunk")
        body += chunk


def text(data):
    return data.decode("utf-8", errors="replace")


def split_pairs(raw, decode):
    """key=value pairs joined by '&'; the last value of a key wins."""
    pairs = {}
    for item in raw.split("&"):
        if item:
            key, _, value = item.partition("=")
            pairs[decode(key)] = decode(value)
    return pairs


def query_args(query):
    return split_pairs(query, unquote)


_PARAM = re.compile(r';\s*([^=;\s]+)\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^;]*))')


def header_params(value):
    """The main value and the parameters of a header such as Content-Type."""
    main = value.split(";", 1)[0].strip().lower()
    params = {}
    for m in _PARAM.finditer(value):
        params[m.group(1).lower()] = m.group(2) if m.group(2) is not None else m.group(3).strip()
    return main, params


def parse_multipart(body, boundary):
    """The parts of a multipart body: dicts of name, filename, headers (names
    in lower case) and body (text)."""
    if not boundary:
        raise BadRequest(400, "multipart body without boundary")
    delim = b"--" + boundary.encode("latin-1", errors="replace")
    pos = body.find(delim)
    if pos < 0:
        raise BadRequest(400, "multipart boundary not found")
    pos += len(delim)
    parts = []
    while not body.startswith(b"--", pos):
        if not body.startswith(b"\r\n", pos):
            raise BadRequest(400, "bad multipart delimiter")
        pos += 2
        end = body.find(b"\r\n" + delim, pos)
        if end < 0:
            raise BadRequest(400, "unterminated multipart body")
        parts.append(_parse_part(body[pos:end]))
        pos = end + 2 + len(delim)
    return parts


def _parse_part(raw):
    if raw.startswith(b"\r\n"):
        head, content = b"", raw[2:]
    else:
        head, sep, content = raw.partition(b"\r\n\r\n")
        if not sep:
            raise BadRequest(400, "multipart part without header end")
    headers = {}
    for line in head.split(b"\r\n"):
        name, sep, value = text(line).partition(":")
        if not sep:
            raise BadRequest(400, "bad multipart part header")
        headers[name.strip().lower()] = value.strip()
    _, params = header_params(headers.get("content-disposition", ""))
    return {"name": params.get("name"), "filename": params.get("filename"), "headers": headers,
            "body": text(content)}


def parse_form(headers, body):
    """(form fields, multipart parts or None) of a request."""
    kind, params = header_params(headers.get("Content-Type", ""))
    if kind == "multipart/form-data":
        parts = parse_multipart(body, params.get("boundary", ""))
        return {p["name"]: p["body"] for p in parts if p["name"] is not None}, parts
    if body and kind in ("", "application/x-www-form-urlencoded"):
        return split_pairs(text(body), lambda s: s), None
    return {}, None

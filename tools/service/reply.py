"""What a route hands back to the request handler."""

import json


class Reply:
    def __init__(self, status=200, body=b"", content_type="application/json; charset=utf-8", headers=None,
                 file_range=None, stream=None):
        self.status = status
        self.body = body
        self.headers = dict(headers or {})
        if content_type:
            self.headers.setdefault("Content-Type", content_type)
        # (path, first byte, byte count): the body is that part of a file.
        self.file_range = file_range
        # A scripted body made while it is sent (see the script's "stream").
        self.stream = stream
        # (byte offset, "cut" or "stall", pause in ms or None): a file's body
        # stops at that byte of the file, the connection then closed or held
        # without a word; with a pause, a stall lasts that long and the body
        # then goes on.
        self.file_stop = None
        # The body's length is not announced: it ends when the connection
        # closes.
        self.unannounced = False
        # The connection that ends the body is reset (RST) instead of closed
        # cleanly, once the client has taken every byte sent.
        self.reset = False


def to_text(value):
    """A scripted or stored body as text: strings as they are, anything else
    as JSON."""
    return value if isinstance(value, str) else json.dumps(value, ensure_ascii=False)


def json_reply(obj, status=200):
    return Reply(status, to_text(obj).encode("utf-8"))


def fill_placeholders(text, bases):
    """Replaces {base}, {tls_base}, {base2}, {port}, {tls_port} and {port2}
    with this service's own addresses ({base2}: the second host)."""
    for key, value in bases.items():
        text = text.replace("{%s}" % key, value)
    return text

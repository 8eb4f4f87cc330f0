"""Web pages that show what the browser sent: GET /echo/<anything> answers
an HTML page listing the request's Host, Cookie and User-Agent headers
(escaped), titled "echo", with one image from /echo/rendered.png so that a
test can tell a page that was rendered from one that was only fetched."""

import struct
import zlib
from html import escape

from reply import Reply

PREFIX = "/echo/"
RENDERED = PREFIX + "rendered.png"



def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


# A transparent 1x1 PNG.
PIXEL = (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)) +
         _png_chunk(b"IDAT", zlib.compress(b"\x00\x00\x00\x00\x00")) + _png_chunk(b"IEND", b""))


def serve(req):
    if req.path == RENDERED:
        return Reply(200, PIXEL, "image/png")
    rows = "".join('<pre id="%s">%s</pre>\n' % (key, escape(req.headers.get(header, "") or ""))
                   for key, header in (("host", "Host"), ("cookie", "Cookie"), ("ua", "User-Agent")))
    page = ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>echo</title></head><body>\n'
            '%s<img id="rendered" src="%s">\n</body></html>\n' % (rows, RENDERED))
    return Reply(200, page.encode("utf-8"), "text/html; charset=utf-8", {"Cache-Control": "no-store"})

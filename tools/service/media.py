"""Files of the media folder under /media/<name>, with byte ranges."""

import mimetypes
import os
import re
from urllib.parse import unquote

from reply import Reply, json_reply

PREFIX = "/media/"


def resolve(folder, name):
    """The file `name` inside `folder`, or None. Only plain names are
    served: no sub-folders, no way out of the folder."""
    if not folder or not name or name.startswith(".") or any(c in name for c in "/\\\0"):
        return None
    root = os.path.realpath(folder)
    full = os.path.realpath(os.path.join(root, name))
    if os.path.dirname(full) != root or not os.path.isfile(full):
        return None
    return full


def _byte_range(header, size):
    """(first, last) of a single-range header; None for the whole file
    (absent, malformed or several ranges); "unsatisfiable" when it lies
    outside the file."""
    m = re.fullmatch(r"\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*", header or "")
    if not m or (not m.group(1) and not m.group(2)):
        return None
    if not m.group(1):
        suffix = int(m.group(2))
        if suffix == 0 or size == 0:
            return "unsatisfiable"
        return max(0, size - suffix), size - 1
    first = int(m.group(1))
    last = int(m.group(2)) if m.group(2) else size - 1
    if first >= size or last < first:
        return "unsatisfiable"
    return first, min(last, size - 1)


def later_range(req, answer, unannounced=False):
    """The answer of a host that sends a file whole from byte 0 but not from
    a later byte, to a request whose Range starts past byte 0: that status
    (416 with the file's size, another without a body), "headers" (206 and
    its headers, then not a byte of the body, the connection held) or
    "silence" (held without a word); None for any other request (and for
    every one without `answer`), served as usual, or, `unannounced`, one
    from byte 0 answered with the file whole (200) without its length, the
    body ending with the connection. Byte ranges are announced all the
    same."""
    if req.method not in ("GET", "HEAD"):
        return None
    full = resolve(req.media_dir, unquote(req.path[len(PREFIX):]))
    if full is None:
        return None
    size = os.path.getsize(full)
    span = _byte_range(req.headers.get("Range"), size)
    if unannounced and (span is None or (isinstance(span, tuple) and span[0] == 0)):
        reply = serve(req, ranges=False, claims_ranges=True)
        reply.unannounced = True
        return reply
    if answer is None or not isinstance(span, tuple) or span[0] == 0:
        return None
    if answer == "silence":
        return "silence"
    headers = {"Accept-Ranges": "bytes"}
    if answer == "headers":
        reply = serve(req)
        reply.file_stop = (span[0], "stall", None)
        return reply
    if answer == 416:
        headers["Content-Range"] = "bytes */%d" % size
    return Reply(answer, b"", None, headers)


def serve(req, ranges=True, claims_ranges=False):
    """The file with byte ranges; without `ranges`, whole (a Range is
    ignored) and without Accept-Ranges, as a live transcode sends it, or,
    `claims_ranges`, with Accept-Ranges all the same, as a host that says it
    takes ranges but answers every request from byte 0."""
    full = resolve(req.media_dir, unquote(req.path[len(PREFIX):]))
    if full is None:
        return json_reply({"state": False, "error": "no such media file"}, 404)
    size = os.path.getsize(full)
    # A truncated file (a script's "media_end"): served as if it ended there.
    if req.media_size is not None:
        size = min(size, req.media_size)
    kind = mimetypes.guess_type(full)[0] or "application/octet-stream"
    headers = {"Accept-Ranges": "bytes"}
    if not ranges:
        return Reply(200, b"", kind, headers if claims_ranges else {}, (full, 0, size))
    span = _byte_range(req.headers.get("Range"), size)
    if span == "unsatisfiable":
        headers["Content-Range"] = "bytes */%d" % size
        return Reply(416, b"", None, headers)
    if span is None:
        return Reply(200, b"", kind, headers, (full, 0, size))
    first, last = span
    headers["Content-Range"] = "bytes %d-%d/%d" % (first, last, size)
    return Reply(206, b"", kind, headers, (full, first, last - first + 1))

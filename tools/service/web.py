"""Static web pages of the web host under /web/<path>, from the folder given
with --web. Text pages (HTML, scripts, style sheets, plain text) get the
service's placeholders filled in, so a page can name either host."""

import mimetypes
import os
from urllib.parse import unquote

from reply import Reply, fill_placeholders, json_reply

PREFIX = "/web/"
TEXT_TYPES = ("text/", "application/javascript", "application/json")


def _resolve(folder, path):
    """The file `path` names inside `folder` (sub-folders allowed), or None
    for anything outside it, hidden or missing."""
    name = unquote(path[len(PREFIX):])
    if not folder or not name or "\0" in name or any(p.startswith(".") for p in name.split("/")):
        return None
    root = os.path.realpath(folder)
    full = os.path.realpath(os.path.join(root, name))
    if os.path.commonpath([root, full]) != root or not os.path.isfile(full):
        return None
    return full


def serve(req):
    full = _resolve(req.web_dir, req.path)
    if full is None:
        return json_reply({"state": False, "error": "no such page"}, 404)
    kind = mimetypes.guess_type(full)[0] or "application/octet-stream"
    with open(full, "rb") as f:
        body = f.read()
    if kind.startswith(TEXT_TYPES):
        body = fill_placeholders(body.decode("utf-8", "replace"), req.bases).encode("utf-8")
        kind += "; charset=utf-8"
    return Reply(200, body, kind)

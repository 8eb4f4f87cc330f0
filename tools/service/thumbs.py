"""The thumbnail host: pictures by content hash in two renditions, at
signed addresses that expire:

  GET /thumb/<h0>/<h1h2>/<h3h4>/<sha1>_<800|0>?s=<signature>&t=<expiry>

"800" is the preview, "0" the original. The signature is the MD5 digest of
the salt, the hash and the expiry (decimal seconds since the epoch) written
one after the other, in URL-safe Base64 without padding (22 characters).
A path whose folders do not match its hash is unknown (404); a wrong or
missing signature, or an expiry that has passed or lies further ahead than
one address lives, is refused (403). The pictures are files of the media
folder: "pictures" in the data maps a hash to {"preview": NAME,
"original": NAME}; a hash or rendition it does not name is unknown (404)."""

import base64
import hashlib
import hmac
import mimetypes
import os
import re
import time

import media
from reply import Reply, json_reply

PREFIX = "/thumb/"
LIFE = 3600      # seconds a signed address lives
AHEAD = 300      # clock difference tolerated beyond that
RENDITIONS = {"800": "preview", "0": "original"}
_PATH = re.compile(r"/thumb/([^/]+)/([^/]+)/([^/]+)/([0-9A-Za-z]{5,})_(800|0)")


def signature(salt, sha1, expiry):
    """The signature of an address of `sha1` that expires at `expiry`."""
    text = "%s%s%s" % (salt, sha1, expiry)
    digest = hashlib.md5(text.encode("latin-1")).digest()
    return base64.urlsafe_b64encode(digest).decode("ascii").rstrip("=")


def path_of(sha1):
    """"/thumb/<h0>/<h1h2>/<h3h4>/<sha1>_" (the rendition's suffix follows)."""
    return "%s%s/%s/%s/%s_" % (PREFIX, sha1[0], sha1[1:3], sha1[3:5], sha1)


def _refuse(why):
    return json_reply({"state": False, "error": why}, 403)


def serve(req):
    m = _PATH.fullmatch(req.path)
    if m is None or (m.group(1), m.group(2), m.group(3)) != (m.group(4)[0], m.group(4)[1:3], m.group(4)[3:5]):
        return json_reply({"state": False, "error": "no such picture"}, 404)
    sha1, rendition = m.group(4), RENDITIONS[m.group(5)]
    expiry, given = req.args.get("t", ""), req.args.get("s", "")
    if not re.fullmatch(r"[1-9][0-9]{0,11}", expiry):
        return _refuse("no expiry time")
    now = time.time()
    if int(expiry) < now:
        return _refuse("address expired")
    if int(expiry) > now + LIFE + AHEAD:
        return _refuse("expiry too far ahead")
    if not hmac.compare_digest(given.encode("latin-1", "replace"),
                               signature(req.thumb_salt, sha1, expiry).encode("ascii")):
        return _refuse("wrong signature")
    entry = req.store.snapshot().get("pictures", {}).get(sha1)
    name = entry.get(rendition) if isinstance(entry, dict) else None
    full = media.resolve(req.media_dir, name) if isinstance(name, str) else None
    if full is None:
        return json_reply({"state": False, "error": "no such picture"}, 404)
    kind = mimetypes.guess_type(full)[0] or "application/octet-stream"
    return Reply(200, b"", kind, {}, (full, 0, os.path.getsize(full)))


def sign(salt, body):
    """The admin API's signer: {"sha1": S, "t": T[, "salt": X]} ->
    {"s": signature, "path": "/thumb/.../S_", "salt": the salt used}."""
    sha1, expiry = body.get("sha1"), body.get("t")
    salt = body.get("salt", salt)
    if not isinstance(sha1, str) or len(sha1) < 5 or not isinstance(salt, str):
        raise ValueError('expected {"sha1": "...", "t": N}')
    if isinstance(expiry, bool) or not isinstance(expiry, (int, str)):
        raise ValueError("t is a number")
    return {"s": signature(salt, sha1, expiry), "path": path_of(sha1), "salt": salt}

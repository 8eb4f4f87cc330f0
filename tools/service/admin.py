"""The admin API under /__admin/: scripted replies, data, the request log
and the codec, for tests to drive the service. Its requests are not logged."""

import json

import thumbs
from codec import CodecError
from reply import json_reply

PREFIX = "/__admin/"


def _json_body(req):
    try:
        return json.loads(req.body.decode("utf-8") or "null")
    except ValueError:
        raise _Refused("the body is not JSON") from None


class _Refused(Exception):
    pass


def _ping(req):
    return {"ok": True, "port": req.bases.get("port", ""), "tls_port": req.bases.get("tls_port", ""),
            "base2": req.bases.get("base2", "")}


def _requests(req):
    if req.method == "DELETE":
        req.store.clear_requests()
        return {"ok": True}
    return {"requests": req.store.requests(req.args.get("path"))}


def _clear_requests(req):
    req.store.clear_requests()
    return {"ok": True}


def _script(req):
    if req.method == "DELETE":
        sid = req.args.get("id")
        if sid is not None and not sid.isdigit():
            raise _Refused("id must be a number")
        req.store.remove_scripts(int(sid) if sid is not None else None)
        return {"ok": True}
    if req.method == "GET":
        return {"scripts": req.store.list_scripts()}
    body = _json_body(req)
    try:
        ids = req.store.add_scripts(body if isinstance(body, list) else [body])
    except ValueError as e:
        raise _Refused(str(e)) from None
    return {"ok": True, "ids": ids}


def _state(req):
    if req.method == "GET":
        return req.store.snapshot()
    body = _json_body(req)
    if not isinstance(body, dict):
        raise _Refused("the state is a JSON object")
    req.store.update_state(body, req.args.get("mode") == "replace")
    return {"ok": True}


def _reset(req):
    req.store.reset()
    return {"ok": True}


def _codec(req):
    if req.codec is None:
        raise _Refused("the service runs without its encoding library")
    return req.codec


def _encode(req):
    body = _json_body(req)
    if not isinstance(body, dict) or not isinstance(body.get("text"), str):
        raise _Refused('expected {"text": "..."}')
    return {"data": _codec(req).param_encode(body["text"])}


def _decode(req):
    body = _json_body(req)
    if not isinstance(body, dict) or not isinstance(body.get("data"), str):
        raise _Refused('expected {"data": "..."}')
    try:
        return {"text": _codec(req).request_decode(body["data"])}
    except CodecError as e:
        raise _Refused(str(e)) from None


def _thumb_sign(req):
    body = _json_body(req)
    if not isinstance(body, dict):
        raise _Refused('expected {"sha1": "...", "t": N}')
    try:
        return thumbs.sign(req.thumb_salt, body)
    except ValueError as e:
        raise _Refused(str(e)) from None


# name -> (methods, handler returning a JSON value)
_ADMIN = {
    "ping": (("GET",), _ping),
    "requests": (("GET", "DELETE"), _requests),
    "requests/clear": (("POST",), _clear_requests),
    "script": (("GET", "POST", "DELETE"), _script),
    "state": (("GET", "POST"), _state),
    "reset": (("POST",), _reset),
    "encode": (("POST",), _encode),
    "decode": (("POST",), _decode),
    "thumb/sign": (("POST",), _thumb_sign),
}


def handle(req):
    route = _ADMIN.get(req.path[len(PREFIX):])
    if route is None:
        return json_reply({"ok": False, "error": "no such admin endpoint"}, 404)
    if req.method not in route[0]:
        return json_reply({"ok": False, "error": "method not allowed"}, 405)
    try:
        return json_reply(route[1](req))
    except _Refused as e:
        return json_reply({"ok": False, "error": str(e)}, 400)


def is_admin(path):
    return path.startswith(PREFIX)


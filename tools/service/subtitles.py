"""Subtitles of a video: the list with the user's choice, its time offset,
and the subtitle files themselves under /subtitle/<name>."""

import json

from apidata import as_int, file_by, form_value, refusal
from reply import Reply, fill_placeholders, json_reply

PREFIX = "/subtitle/"


def _entry(state, pick):
    """The subtitle data of a video, created for a known file; None for an
    unknown pick code."""
    subs = state["subtitles"]
    if pick not in subs:
        if file_by(state, "pick", pick) is None:
            return None
        subs[pick] = {"autoload": "", "list": []}
    return subs[pick]


def subtitle(req):
    """GET /pc/video/subtitle?pickcode=: the list and the chosen subtitle."""
    pick = req.args.get("pickcode", "")
    with req.store.lock:
        entry = _entry(req.store.state, pick)
        entry = json.loads(json.dumps(entry)) if entry is not None else None
    if entry is None:
        return json_reply(refusal("文件不存在"))
    chosen = entry.get("autoload", "")
    text = fill_placeholders(json.dumps(entry.get("list", []), ensure_ascii=False), req.bases)
    data = {"autoload": {"sid": chosen} if chosen else {}, "list": json.loads(text)}
    return json_reply({"state": True, "data": data})


def user_subtitle(req):
    """POST /pc/video/user_subtitle: pickcode, sid, user_id, action=set;
    an empty sid clears the choice."""
    if form_value(req, "action") != "set":
        return json_reply(refusal("未知操作"))
    pick, sid = form_value(req, "pickcode"), form_value(req, "sid")
    with req.store.lock:
        entry = _entry(req.store.state, pick)
        if entry is None:
            return json_reply(refusal("文件不存在"))
        if sid and sid not in [str(s.get("sid", "")) for s in entry["list"]]:
            return json_reply(refusal("字幕不存在"))
        entry["autoload"] = sid
    return json_reply({"state": True})


def user_subtitle_set(req):
    """POST /pc/video/user_subtitle_set: pick_code, subtitle_file_id,
    user_id, sync_time (ms): the offset stored with that subtitle."""
    pick, fid = form_value(req, "pick_code"), form_value(req, "subtitle_file_id")
    sync = as_int(form_value(req, "sync_time"))
    if sync is None:
        return json_reply(refusal("参数错误"))
    with req.store.lock:
        entry = _entry(req.store.state, pick)
        if entry is None:
            return json_reply(refusal("文件不存在"))
        for s in entry["list"]:
            if str(s.get("file_id", "")) == fid and fid:
                s["sync_time"] = sync
                return json_reply({"state": True})
    return json_reply(refusal("字幕不存在"))


def serve_file(req):
    """GET /subtitle/<name>: the text stored under "subtitle_files"."""
    name = req.path[len(PREFIX):]
    content = req.store.snapshot()["subtitle_files"].get(name)
    if not isinstance(content, str):
        return json_reply(refusal("no such subtitle"), 404)
    return Reply(200, content.encode("utf-8"), "text/plain; charset=utf-8")

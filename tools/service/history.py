"""The watch history: GET /pc/history with an "action"."""

from apidata import as_int, file_by, refusal
from reply import json_reply

LIST_LEN_MAX = 1000


def _find(entries, pick):
    return next((e for e in entries if e.get("pick_code") == pick and pick), None)


def _list(req, entries):
    offset = as_int(req.args.get("offset", "0"))
    length = as_int(req.args.get("len", "115"))
    if offset is None or length is None or offset < 0 or not 0 <= length <= LIST_LEN_MAX:
        return refusal("参数错误")
    return {"state": True, "total": len(entries), "data": entries[offset:offset + length]}


def _get_one(req, entries):
    entry = _find(entries, req.args.get("pick_code", ""))
    if entry is None:
        return refusal("没有观看记录")
    return {"state": True, "data": {"time": entry.get("time", 0), "watch_end": entry.get("watch_end", 0) == 1}}


def _update(req, state):
    pick = req.args.get("pick_code", "")
    seconds = as_int(req.args.get("time"))
    end = req.args.get("watch_end", "false")
    if seconds is None or seconds < 0 or end not in ("true", "false"):
        return refusal("参数错误")
    file = file_by(state, "pick", pick)
    entries = state["history"]
    entry = _find(entries, pick)
    if entry is None:
        if file is None:
            return refusal("文件不存在")
        entry = {"file_id": str(file.get("id", "")), "file_name": file.get("name", ""), "pick_code": pick,
                 "sha1": file.get("sha1", ""), "vdi": file.get("vdi", 1), "play_long": file.get("play_long", 0)}
    else:
        entries.remove(entry)
    entry.update(time=seconds, watch_end=1 if end == "true" else 0)
    entries.insert(0, entry)   # newest first
    return {"state": True}


def history(req):
    action = req.args.get("action", "")
    with req.store.lock:
        state = req.store.state
        entries = state["history"]
        if action == "list":
            return json_reply(_list(req, entries))
        if action == "get_one":
            return json_reply(_get_one(req, entries))
        if action == "update":
            return json_reply(_update(req, state))
        if action == "delete_one":
            entry = _find(entries, req.args.get("pick_code", ""))
            if entry is not None:
                entries.remove(entry)
            return json_reply({"state": True})
        if action == "delete_all":
            entries.clear()
            return json_reply({"state": True})
    return json_reply(refusal("未知操作"))

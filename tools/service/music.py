"""The music player's play endpoint: a song's URL per pick code."""

from reply import fill_placeholders, json_reply

UNKNOWN_SONG = "文件不存在"


def music_play(req):
    """GET /pc/music/musicplay?user_id=&topic_id=&music_id=&pickcode=: the
    "music" entry of the pick code. An entry with "url" answers
    {"state": true, "url": ...} unless it sets "state" itself; one without
    answers {"state": false} with its "error" when it has one. Unknown pick
    codes are refused."""
    pick = req.args.get("pickcode", "")
    entry = req.store.snapshot()["music"].get(pick) if pick else None
    if not isinstance(entry, dict):
        return json_reply({"state": False, "error": UNKNOWN_SONG})
    reply = {"state": bool(entry.get("state", "url" in entry))}
    if "url" in entry:
        reply["url"] = fill_placeholders(str(entry["url"]), req.bases)
    if "error" in entry:
        reply["error"] = entry["error"]
    return json_reply(reply)

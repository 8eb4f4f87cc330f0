"""The route table of the stand-in service: path -> (methods, handler,
whether the login cookie is checked), and the API handlers. All service
hosts (API, transcode, upload, thumbnail, web) are this one server, on
each of its addresses."""

import json

import documents
import echo
import files
import history
import media
import music
import subtitles
import thumbs
import web
from apidata import file_by, form_value
from codec import CodecError
from reply import fill_placeholders, json_reply

# Transcoding record of a hash that the data does not name: transcoded.
DEFAULT_TRANSCODE = {"result": 0, "status": 2, "count": 0, "time": 0, "priority": 0}
# Status 0 (or any other unlisted value): neither transcoded nor queued.
TRANSCODED = (2, 4)
IN_QUEUE = (1, 3)
TOO_LARGE = (125, 126)

# Refusals of the play request that the data does not script itself.
ERRNO_BAD_REQUEST = 1001
ERRNO_NO_FILE = 50003
ERRNO_TRANSCODING = 409


def _refuse(errno, error):
    return json_reply({"state": False, "errno": errno, "error": error})


def _transcode_record(state, sha1):
    return dict(DEFAULT_TRANSCODE, **state["transcode"].get(sha1, {}))


def _status(state, sha1):
    return _transcode_record(state, sha1).get("status")


def play(req):
    """POST /pc/video/play, form field "data": the encoded play request."""
    data = form_value(req, "data")
    if req.codec is None:
        return _refuse(ERRNO_BAD_REQUEST, "stand-in service runs without its encoding library")
    try:
        text = req.codec.request_decode(data)
        ask = json.loads(text)
    except (CodecError, ValueError):
        return _refuse(ERRNO_BAD_REQUEST, "请求参数错误")
    req.store.annotate(req.entry, decoded=text)
    pick = str(ask.get("pickcode", "")) if isinstance(ask, dict) else ""
    state = req.store.snapshot()
    entry = state["play"].get(pick)
    file = file_by(state, "pick", pick)
    if isinstance(entry, dict) and "errno" in entry:
        return _refuse(entry["errno"], entry.get("error", ""))
    if isinstance(entry, list):
        entry = {"video_url": entry}
    if not isinstance(entry, dict):
        if file and _status(state, file.get("sha1", "")) in IN_QUEUE:
            return _refuse(ERRNO_TRANSCODING, "视频转码中")
        return _refuse(ERRNO_NO_FILE, "文件不存在")
    param = dict(entry)
    param.setdefault("file_name", file.get("name", "") if file else "")
    text = fill_placeholders(json.dumps(param, ensure_ascii=False), req.bases)
    return json_reply({"state": True, "data": req.codec.param_encode(text)})


def check_transcode_job(req):
    """GET .../check_transcode_job?sha1=: the record at the top level."""
    return json_reply(_transcode_record(req.store.snapshot(), req.args.get("sha1", "")))


def video_push(req):
    """POST /pc/ufile/video_push: priority transcoding of one video."""
    with req.store.lock:
        state = req.store.state
        file = file_by(state, "pick", form_value(req, "pickcode"))
        if file is None:
            return json_reply({"state": False, "error": "文件不存在"})
        sha1 = file.get("sha1", "")
        if _status(state, sha1) in TOO_LARGE:
            return json_reply({"state": False, "error": "文件大小超出转码限制"})
        if _status(state, sha1) not in TRANSCODED:
            state["transcode"][sha1] = dict(_transcode_record(state, sha1), status=3)
    return json_reply({"state": True})


def _untranscoded(state, parent):
    return [str(f["id"]) for f in state["files"]
            if f.get("parent") == parent and "id" in f and _status(state, f.get("sha1", "")) not in TRANSCODED]


def is_transcoded(req):
    """POST /pc/video/is_transcoded: the untranscoded videos next to "fid";
    "state" is the integer 1 (the player compares it as an integer)."""
    state = req.store.snapshot()
    file = file_by(state, "id", form_value(req, "fid"))
    if file is None:
        return json_reply({"state": 0, "error": "文件不存在", "count": 0, "data": []})
    ids = _untranscoded(state, file.get("parent"))
    return json_reply({"state": 1, "count": len(ids), "data": ids})


def batch_push(req):
    """POST /pc/video/batch_push: "file_ids" joined by ","; known
    videos that are neither transcoded, queued nor too large join the queue."""
    with req.store.lock:
        state = req.store.state
        for fid in form_value(req, "file_ids").split(","):
            file = file_by(state, "id", fid)
            if file is None:
                continue
            sha1 = file.get("sha1", "")
            if _status(state, sha1) not in TRANSCODED + IN_QUEUE + TOO_LARGE:
                state["transcode"][sha1] = dict(_transcode_record(state, sha1), status=1)
    return json_reply({"state": True})


# path -> (methods, handler, login cookie checked)
ROUTES = {
    "/pc/video/play": (("POST",), play, True),
    "/pc/music/musicplay": (("GET",), music.music_play, True),
    "/api/1.0/pc/1.0/trans_code/check_transcode_job": (("GET",), check_transcode_job, True),
    "/pc/ufile/video_push": (("POST",), video_push, True),
    "/pc/video/is_transcoded": (("POST",), is_transcoded, True),
    "/pc/video/batch_push": (("POST",), batch_push, True),
    "/pc/video/subtitle": (("GET",), subtitles.subtitle, True),
    "/pc/video/user_subtitle": (("POST",), subtitles.user_subtitle, True),
    "/pc/video/user_subtitle_set": (("POST",), subtitles.user_subtitle_set, True),
    "/pc/history": (("GET",), history.history, True),
    "/pc/category/get": (("GET",), files.category_get, True),
    "/pc/rb/delete": (("POST",), files.rb_delete, True),
    "/pc/ufile/files": (("GET",), files.ufile_files, True),
    "/pc/ufile/supervision": (("POST",), files.supervision, True),
    "/3.0/getuploadinfo.php": (("GET",), files.upload_info, False),
    "/pc/ufile/document": (("GET",), documents.document, True),
}

PREFIX_ROUTES = [
    (media.PREFIX, ("GET", "HEAD"), media.serve, False),
    (subtitles.PREFIX, ("GET",), subtitles.serve_file, False),
    (web.PREFIX, ("GET", "HEAD"), web.serve, False),
    (thumbs.PREFIX, ("GET",), thumbs.serve, False),
    (echo.PREFIX, ("GET",), echo.serve, False),
]


def lookup(path):
    """(methods, handler, login checked) for `path`, or None."""
    if path in ROUTES:
        return ROUTES[path]
    for prefix, *route in PREFIX_ROUTES:
        if path.startswith(prefix):
            return tuple(route)
    return None


def login_accepted(req):
    """With users in the data, the request's cookie must be one of theirs."""
    users = req.store.snapshot().get("users") or []
    return not users or req.headers.get("Cookie") in [u.get("cookie") for u in users]

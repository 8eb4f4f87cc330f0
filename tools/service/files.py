"""Files and folders: details with the folder path, deletion, the listing
by pages, the content-supervision check and the upload host's probe."""

import json

from apidata import as_int, file_by, folder_by, form_value, refusal
from reply import fill_placeholders, json_reply

ROOT = {"file_id": "0", "file_name": "根目录"}
DELETE_MAX = 1000
PAGE_MAX = 1150
NOT_BLOCKED = {"code": 0, "msg": "", "appeal_unique_ids": "", "label": ""}


def _paths(state, parent):
    """Root first, then each folder down to `parent`."""
    chain, seen = [], set()
    folder = folder_by(state, str(parent or ""))
    while folder is not None and folder["id"] not in seen:
        seen.add(folder["id"])
        chain.insert(0, {"file_id": str(folder["id"]), "file_name": folder.get("name", "")})
        folder = folder_by(state, str(folder.get("parent", "")))
    return [ROOT] + chain


def category_get(req):
    """GET /pc/category/get?cid=: a file's or folder's details."""
    cid = req.args.get("cid", "")
    state = req.store.snapshot()
    node = file_by(state, "id", cid)
    folder = None if node else folder_by(state, cid)
    if node is None and folder is None:
        return json_reply(refusal("文件不存在"))
    item = node or folder
    reply = {"state": True, "file_name": item.get("name", ""), "pick_code": item.get("pick", ""),
             "paths": _paths(state, item.get("parent"))}
    if node:
        reply.update(sha1=node.get("sha1", ""), file_size=node.get("size", 0))
    return json_reply(reply)


def rb_delete(req):
    """POST /pc/rb/delete: user_id, file_ids a,b,c (to the recycle bin)."""
    ids = [i for i in form_value(req, "file_ids").split(",") if i]
    if len(ids) > DELETE_MAX:
        return json_reply(refusal("删除文件(夹)个数不能超过%d!" % DELETE_MAX))
    with req.store.lock:
        state = req.store.state
        files = [f for f in state["files"] if str(f.get("id", "")) not in ids]
        folders = [d for d in state["folders"] if str(d.get("id", "")) not in ids]
        if len(files) == len(state["files"]) and len(folders) == len(state["folders"]):
            return json_reply(refusal("文件不存在"))
        state["files"], state["folders"] = files, folders
    return json_reply({"state": True, "error": ""})


PICTURE_TYPES = {"jpg", "jpeg", "png", "gif", "bmp", "webp", "heic", "tif", "tiff", "raw", "svg", "img"}


def _extension(name):
    return name.rsplit(".", 1)[1].lower() if "." in name else ""


def _listing_entry(item, is_file):
    entry = {"fc": "1" if is_file else "0", "fid": str(item.get("id", "")), "fn": item.get("name", ""),
             "pc": item.get("pick", ""), "uet": str(item.get("time", "1700000000"))}
    if is_file:
        # "size" goes out as given: a number, or a text as the service's
        # older replies have it.
        entry.update(sha1=item.get("sha1", ""), thumb=item.get("thumb", ""), fs=item.get("size", 0),
                     ico=item.get("ico", _extension(item.get("name", ""))))
    return entry


def _is_picture(item):
    return item.get("ico", _extension(item.get("name", ""))) in PICTURE_TYPES


def ufile_files(req):
    """GET /pc/ufile/files?cid=&offset=&limit=&o=file_name&asc=1: one page of
    a folder, folders before files; show_dir=0 leaves the folders out and
    type=2 keeps pictures only (by "ico", else the name's extension). cur
    and custom_order are accepted."""
    cid = req.args.get("cid", "")
    offset, limit = as_int(req.args.get("offset", "0")), as_int(req.args.get("limit", "100"))
    if offset is None or limit is None or offset < 0 or not 0 < limit <= PAGE_MAX:
        return json_reply(refusal("参数错误", errno=990002))
    state = req.store.snapshot()
    if cid != "0" and folder_by(state, cid) is None:
        return json_reply(refusal("目录不存在", errno=20130827))
    key = (lambda x: x.get("name", "")) if req.args.get("o") == "file_name" else (lambda x: str(x.get("id")))
    reverse = req.args.get("asc", "1") == "0"
    folders = sorted((d for d in state["folders"] if str(d.get("parent", "")) == cid), key=key, reverse=reverse)
    files = sorted((f for f in state["files"] if str(f.get("parent", "")) == cid), key=key, reverse=reverse)
    if req.args.get("show_dir") == "0":
        folders = []
    if req.args.get("type") == "2":
        files = [f for f in files if _is_picture(f)]
    items = [_listing_entry(d, False) for d in folders] + [_listing_entry(f, True) for f in files]
    page = json.loads(fill_placeholders(json.dumps(items[offset:offset + limit], ensure_ascii=False), req.bases))
    return json_reply({"state": True, "errno": 0, "count": len(items), "offset": offset, "limit": limit,
                       "data": page})


def downurl(req):
    """POST /pc/ufile/downurl: pickcode; the file's download address in
    "data" and a cookie for it."""
    pick = form_value(req, "pickcode")
    node = file_by(req.store.snapshot(), "pick", pick)
    if not pick or node is None:
        return json_reply(refusal("文件不存在", errno=50028))
    reply = json_reply({"state": True, "errno": 0,
                        "data": "%s/media/%s" % (req.bases.get("base", ""), node.get("name", ""))})
    reply.headers["Set-Cookie"] = "dl_token=%s; Path=/" % pick
    return reply


def supervision(req):
    """POST /pc/ufile/supervision: module=10, pickcode, preview_type. Codes
    0 and 430004 are not blocked; "supervision" in the data names others."""
    pick = form_value(req, "pickcode")
    state = req.store.snapshot()
    if form_value(req, "module") != "10":
        return json_reply(dict(refusal("参数错误"), code=990002, msg="参数错误"))
    verdict = dict(NOT_BLOCKED, **state["supervision"].get(pick, {}))
    return json_reply({"state": True, "code": verdict["code"], "msg": verdict["msg"],
                       "data": {"appeal_unique_ids": verdict["appeal_unique_ids"], "label": verdict["label"]}})


def upload_info(req):
    """GET /3.0/getuploadinfo.php: the upload host's details (the player
    only uses it as a reachability probe)."""
    return json_reply({"state": True, "endpoint": req.bases.get("base", "") + "/upload", "src": req.args.get("src", "")})

"""The document-preview endpoint: GET /pc/ufile/document?pickcode= answers
the address of the preview page the service made for a document.

Data: "documents": {"pk": {"prew_url": "{base}/web/preview.html",
"generating": 2}} answers "正在生成预览" (code 1) that many times before the
address; {"code": N, "message": M} is a refusal every time; an entry
without "prew_url" answers code 0 without an address. An unknown pick code
gets code 404 "文件不存在"."""

from reply import fill_placeholders, json_reply

GENERATING = "正在生成预览，请稍候..."
UNKNOWN = {"code": 404, "message": "文件不存在"}


def document(req):
    pick = req.args.get("pickcode", "")
    with req.store.lock:
        entry = req.store.state["documents"].get(pick)
        if not isinstance(entry, dict):
            return json_reply(UNKNOWN)
        if entry.get("code", 0) != 0:
            return json_reply({"code": entry["code"], "message": entry.get("message", "")})
        if entry.get("generating", 0) > 0:
            entry["generating"] -= 1
            return json_reply({"code": 1, "message": GENERATING})
        data = {}
        if "prew_url" in entry:
            data["prew_url"] = fill_placeholders(str(entry["prew_url"]), req.bases)
    return json_reply({"code": 0, "data": data})

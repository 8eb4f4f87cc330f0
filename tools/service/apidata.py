"""Helpers the API handlers share: form values, lookups in the data."""

from urllib.parse import unquote


def form_value(req, key, default=""):
    """A field of the request's form. Url-encoded bodies are logged as sent
    and percent-decoded here; multipart fields are taken as they are."""
    value = req.form.get(key)
    if value is None:
        return default
    return value if req.multipart is not None else unquote(value)


def file_by(state, key, value):
    """The first file whose `key` equals `value` (compared as text)."""
    return next((f for f in state["files"] if str(f.get(key, "")) == value and value), None)


def folder_by(state, folder_id):
    return next((d for d in state["folders"] if str(d.get("id", "")) == folder_id and folder_id), None)


def as_int(text):
    """An integer written in decimal, or None."""
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


def refusal(error, **extra):
    return dict({"state": False, "error": error}, **extra)

"""Everything the service keeps between requests: the data (users, files,
folders, play parameters, song URLs, transcoding states, subtitles, watch history,
content-check verdicts, pictures of the thumbnail host, document previews), the scripted replies and the log of
requests. One lock guards it all."""

import copy
import threading
import time

EMPTY_STATE = {"users": [], "files": [], "folders": [], "play": {}, "music": {}, "transcode": {},
               "subtitles": {}, "subtitle_files": {}, "history": [], "supervision": {}, "pictures": {}, "documents": {}}
MAX_LOG = 10000

# Fields of a scripted reply and their types (None: any JSON value).
SCRIPT_FIELDS = {
    "path": str, "method": str, "query": dict, "form": dict, "status": int, "body": None,
    "body_base64": str, "content_type": str, "headers": dict, "delay_ms": int,
    "never_answer": bool, "drop": bool, "redirect": str, "times": (int, type(None)), "stream": dict,
    "media_end": dict, "later_ranges": (int, str), "unannounced": bool,
}
# How a media file served under a script's "media_end" ends at its byte "at".
MEDIA_ENDS = ("cut", "stall", "truncate", "live", "trickle")
# Fields of a streamed body and their types.
STREAM_FIELDS = {"bytes": (int, type(None)), "chunk": int, "interval_ms": int, "length": bool,
                 "encoding": str, "unpacked": int}


def check_stream(stream):
    """Raises ValueError unless `stream` describes a streamed body."""
    for key, value in stream.items():
        if key not in STREAM_FIELDS:
            raise ValueError("unknown stream field %r" % key)
        if not isinstance(value, STREAM_FIELDS[key]) or isinstance(value, bool) != (STREAM_FIELDS[key] is bool):
            raise ValueError("stream field %r has the wrong type" % key)
    if stream.get("bytes") is not None and stream["bytes"] < 0:
        raise ValueError("stream bytes must not be negative (or null for no end)")
    if stream.get("chunk", 1) < 1 or stream.get("interval_ms", 0) < 0:
        raise ValueError("stream chunk must be at least 1 and interval_ms not negative")
    if stream.get("bytes") is None and stream.get("length"):
        raise ValueError("a stream without end has no length to announce")
    if "encoding" in stream and (stream["encoding"] not in ("gzip", "deflate") or "bytes" in stream):
        raise ValueError("a stream's encoding is gzip or deflate, and its size comes from unpacked")
    if stream.get("unpacked", 1) < 1 or ("unpacked" in stream and "encoding" not in stream):
        raise ValueError("unpacked is a positive size of an encoded stream")


def _whole(value):
    return isinstance(value, int) and not isinstance(value, bool) and value >= 0


def check_media_end(end):
    """Raises ValueError unless `end` says where and how a media file ends
    (or, a stall with for_ms, pauses)."""
    if not {"at", "how"} <= set(end) <= {"at", "how", "for_ms", "reset", "stall", "per_transfer", "ranges"}:
        raise ValueError("media_end takes the fields at and how, for_ms with a stall, live or trickle, reset with a cut "
                         "or live, stall with live, per_transfer with a cut and ranges with a cut, stall or truncate")
    if not _whole(end["at"]):
        raise ValueError("media_end at is a byte offset (a whole number, not negative)")
    if end["how"] not in MEDIA_ENDS:
        raise ValueError("media_end how is one of %s" % ", ".join(MEDIA_ENDS))
    if "for_ms" in end and (end["how"] not in ("stall", "live", "trickle") or not _whole(end["for_ms"])):
        raise ValueError("media_end for_ms is the length of a stall or a live pause, or the time between the bytes of "
                         "a trickle, in milliseconds (a whole number)")
    if end["how"] == "trickle" and "for_ms" not in end:
        raise ValueError("media_end trickle takes for_ms, the time between its bytes")
    if "reset" in end and (end["how"] not in ("cut", "live") or not isinstance(end["reset"], bool)):
        raise ValueError("media_end reset (true or false) ends a cut or live body with a reset connection")
    if "stall" in end and (end["how"] != "live" or not isinstance(end["stall"], bool) or end.get("reset")):
        raise ValueError("media_end stall (true or false) holds a live body at its byte without a word")
    if "per_transfer" in end and (end["how"] != "cut" or not isinstance(end["per_transfer"], bool)):
        raise ValueError("media_end per_transfer (true or false) cuts every transfer at bytes from its own start")
    if "ranges" in end and (end["how"] not in ("cut", "stall", "truncate") or not isinstance(end["ranges"], bool) or
                            end.get("per_transfer")):
        raise ValueError("media_end ranges (true or false) says whether a cut, stall or truncate takes byte ranges")


def check_script(script):
    """Raises ValueError unless `script` is a well-formed scripted reply."""
    if not isinstance(script, dict):
        raise ValueError("a script is a JSON object")
    for key, value in script.items():
        if key not in SCRIPT_FIELDS:
            raise ValueError("unknown script field %r" % key)
        kind = SCRIPT_FIELDS[key]
        if kind is not None and (not isinstance(value, kind) or (kind is int and isinstance(value, bool))):
            raise ValueError("script field %r has the wrong type" % key)
    if not isinstance(script.get("path"), str) or not script["path"].startswith("/"):
        raise ValueError("a script needs a path beginning with '/'")
    if script.get("times") is not None and script["times"] < 1:
        raise ValueError("times must be at least 1 (or null for every request)")
    if script.get("delay_ms", 0) < 0:
        raise ValueError("delay_ms must not be negative")
    if "stream" in script:
        check_stream(script["stream"])
    if "media_end" in script:
        check_media_end(script["media_end"])
        if not script["path"].startswith("/media/"):
            raise ValueError("media_end is for media files (paths under /media/)")
    if "later_ranges" in script:
        answer = script["later_ranges"]
        if answer not in ("headers", "silence") and not (isinstance(answer, int) and 400 <= answer <= 599):
            raise ValueError("later_ranges is an error status (400 to 599), \"headers\" or \"silence\"")
        if not script["path"].startswith("/media/"):
            raise ValueError("later_ranges is for media files (paths under /media/)")
    if "unannounced" in script and not script["path"].startswith("/media/"):
        raise ValueError("unannounced is for media files (paths under /media/)")


def _subset(wanted, actual):
    return all(actual.get(k) == str(v) for k, v in (wanted or {}).items())


def merge_state(state, update):
    """Top-level keys of `update` replace those of `state`, except that two
    objects are merged key by key (e.g. one more play parameter)."""
    for key, value in update.items():
        if isinstance(value, dict) and isinstance(state.get(key), dict):
            state[key].update(value)
        else:
            state[key] = value


class Store:
    def __init__(self, initial_state):
        self.lock = threading.RLock()
        self.stopping = threading.Event()
        self._initial = copy.deepcopy(EMPTY_STATE)
        merge_state(self._initial, initial_state)
        self.reset()

    def reset(self):
        with self.lock:
            self.state = copy.deepcopy(self._initial)
            self.scripts = []
            self.log = []
            self._seq = 0
            self._script_id = 0

    # ---- data ----
    def snapshot(self):
        with self.lock:
            return copy.deepcopy(self.state)

    def update_state(self, update, replace):
        with self.lock:
            if replace:
                self.state = copy.deepcopy(EMPTY_STATE)
            merge_state(self.state, copy.deepcopy(update))

    # ---- log ----
    def record(self, entry):
        with self.lock:
            self._seq += 1
            entry["seq"] = self._seq
            entry["time"] = time.time()
            entry.setdefault("reply_status", None)
            self.log.append(entry)
            del self.log[:-MAX_LOG]
            return entry

    def annotate(self, entry, **fields):
        with self.lock:
            entry.update(fields)

    def requests(self, path=None):
        with self.lock:
            return [copy.deepcopy(e) for e in self.log if path is None or e["path"] == path]

    def clear_requests(self):
        with self.lock:
            self.log = []

    # ---- scripted replies ----
    def add_scripts(self, scripts):
        for s in scripts:
            check_script(s)
        ids = []
        with self.lock:
            for s in scripts:
                self._script_id += 1
                entry = dict(copy.deepcopy(s), id=self._script_id, hits=0)
                entry.setdefault("times", None)
                self.scripts.append(entry)
                ids.append(self._script_id)
        return ids

    def list_scripts(self):
        with self.lock:
            return copy.deepcopy(self.scripts)

    def remove_scripts(self, script_id=None):
        with self.lock:
            self.scripts = [s for s in self.scripts if script_id is not None and s["id"] != script_id]

    def take_script(self, method, path, args, form):
        """The first script that matches the request, counted as used once."""
        with self.lock:
            for s in self.scripts:
                if s["path"] != path or s.get("method", method).upper() != method:
                    continue
                if not _subset(s.get("query"), args) or not _subset(s.get("form"), form):
                    continue
                s["hits"] += 1
                if s["times"] is not None:
                    s["times"] -= 1
                    if s["times"] == 0:
                        self.scripts.remove(s)
                return copy.deepcopy(s)
            return None

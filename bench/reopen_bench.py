"""Bytes cinedeck reads, and bytes the media host writes, for each time the
player opens a video again after a cut (a reopening), for one or more builds
side by side, each run with its own stand-in service, stand-in host and
viewer. Run by bench/reopen_bench.sh, which provides the X server, the sound
server, the clips and private folders.

  reopen_bench.py SOURCE_DIR MEDIA_DIR RUNS BUILD...

Two hosts, each a loopback HTTP host that sends as fast as the player reads:
- "300 KB per transfer": every transfer of a 30-s clip (750 kb/s) closes
  300 KB after the byte it began at; the run lasts until the video ends (its
  watched end saved) or is given up (the network tip), at most 240 s.
- "one cut at 30 s": a 60-s 1080p clip (4 Mb/s) resumed at 25 s whose
  transfer is cut once at its second 30; the run ends 5 s after the
  reopening began (the reopening reads on from the place by then).

A session is what the player reads from one open: its first request asks for
the file from its start (no range, or bytes=0-); a reopening is every session
after the first. Bytes read are what the viewer took from the connections of
the session's requests (strace of its recvfrom calls, each request on a
connection of its own, told apart by the client's port the service logs);
bytes written are the body bytes the host wrote on them (the service's log,
"sent"), more than was read where the connection's buffers held them when
the player closed it. "From the start" counts only the request that opened
the session.
"""

import json
import os
import re
import subprocess
import sys
import time
import urllib.request

from standin_run import COOKIE, USER, StandinRun


def admin(base, path, body=None, method=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(base + "/__admin/" + path, data=data, method=method or ("POST" if data else "GET"))
    with urllib.request.urlopen(req, timeout=30) as reply:
        return json.loads(reply.read() or b"{}")


class Run(StandinRun):
    """One viewer run against a fresh stand-in service."""

    def __init__(self, source, media, build, scratch, clip, history, url=None, tls=False):
        """`url`: the play address of the clip (default {base}/media/CLIP);
        `tls`: the service also listens with TLS, its authority trusted."""
        self.clip = clip
        state = {"users": [{"user_id": USER, "cookie": COOKIE}],
                 "folders": [{"id": "2001", "name": "bench", "parent": "0"}],
                 "files": [{"id": "3001", "pick": "pk3001", "sha1": "S3001", "name": clip, "parent": "2001"},
                           {"id": "3002", "pick": "pk3002", "sha1": "S3002", "name": "next.mp4", "parent": "2001"}],
                 "play": {"pk3001": {"user_def": 1, "file_name": clip, "video_url": [
                              {"url": url or "{base}/media/" + clip, "definition": 1, "title": "标清"}]},
                          "pk3002": {"user_def": 1, "file_name": "next.mp4", "video_url": [
                              {"url": "{base}/media/next.mp4", "definition": 1, "title": "标清"}]}},
                 "history": [{"file_id": "3001", "file_name": clip, "pick_code": "pk3001", "time": history,
                              "watch_end": 0}] if history else []}
        StandinRun.__init__(self, source, media, build, scratch, state, tls=tls)

    def script(self, script):
        admin(self.base, "script", dict(script, path="/media/" + self.clip))

    def start(self):
        self.start_host()
        # What the viewer reads from its sockets, with the connection of each
        # read (its ports).
        self.trace = os.path.join(self.scratch, "reads.trace")
        self.viewer = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=recvfrom", "-e", "signal=none", "-yy",
                                        "-o", self.trace, os.path.join(self.build, "cinedeck/cinedeck")],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        record = {"kind": "player", "user": USER, "cookie": COOKIE, "parent": "2001", "id": "3001", "isNew": 1,
                  "version": "bench", "setting": 0,
                  "files": ["%s|3001|pk3001|S3001|2001" % self.clip, "next.mp4|3002|pk3002|S3002|2001"]}
        self.command("connect cinedeck 30000")
        self.command("send " + json.dumps(record, ensure_ascii=False))
        self.began = time.monotonic()

    def requests(self, path=None):
        """The logged requests of `path` (default the clip's; "": all)."""
        if path == "":
            return admin(self.base, "requests")["requests"]
        return admin(self.base, "requests?path=" + (path or "/media/" + self.clip))["requests"]

    def ended(self):
        for r in admin(self.base, "requests?path=/pc/history")["requests"]:
            if r["args"].get("action") == "update" and r["args"].get("watch_end") == "true":
                return int(r["args"].get("time", "-1"))
        return None

    def given_up(self):
        try:
            with open(self.log, errors="replace") as f:
                return "with no way on" in f.read()
        except OSError:
            return False

    def stop(self, path=None):
        self.end_viewer()
        time.sleep(0.5)   # the last answers are logged
        asked = self.requests(path)
        self.stop_service()
        port = self.base.rsplit(":", 1)[1]
        read = {}
        pattern = re.compile(r"recvfrom\(\d+<TCP:\[127\.0\.0\.1:(\d+)->127\.0\.0\.1:%s\]>.*\) = (\d+)" % port)
        with open(self.trace, errors="replace") as f:
            for line in f:
                m = pattern.search(line)
                if m:
                    read[m.group(1)] = read.get(m.group(1), 0) + int(m.group(2))
        for r in asked:
            r["read"] = read.get(r.get("remote", ":").rsplit(":", 1)[1], 0)
        return asked


def sessions(asked):
    """The sessions of the logged requests: [read, read from the start,
    written, written from the start, requests]."""
    out = []
    for r in asked:
        rng = r["headers"].get("range", "")
        sent = r.get("sent") or 0
        read = r.get("read", 0)
        if not out or rng in ("", "bytes=0-"):
            out.append([0, read, 0, sent, 0])
        out[-1][0] += read
        out[-1][2] += sent
        out[-1][4] += 1
    return out


def summary(s):
    return {"reopenings": len(s), "read": mean([x[0] for x in s]), "read_start": mean([x[1] for x in s]),
            "sent": mean([x[2] for x in s]), "sent_start": mean([x[3] for x in s]),
            "requests": mean([x[4] for x in s])}


def mean(values):
    return sum(values) / len(values) if values else float("nan")


def per_transfer(source, media, build, scratch):
    run = Run(source, media, build, scratch, "c30.mp4", 0)
    run.script({"media_end": {"at": 300000, "how": "cut", "per_transfer": True}})
    run.start()
    outcome = None
    while time.monotonic() - run.began < 240 and outcome is None:
        time.sleep(1)
        end = run.ended()
        if end is not None:
            outcome = "ended at %d s" % end
        elif run.given_up():
            outcome = "given up"
    seconds = time.monotonic() - run.began
    return dict(summary(sessions(run.stop())[1:]), outcome=outcome or "neither in 240 s", seconds=seconds)


def one_cut(source, media, build, scratch):
    size = os.path.getsize(os.path.join(media, "c60_1080p.mp4"))
    run = Run(source, media, build, scratch, "c60_1080p.mp4", 25)
    # The byte where its second 30 begins (bench/reopen_bench.sh writes it).
    at = int(open(os.path.join(media, "c60_1080p.at30")).read())
    # The open's transfer and the one of its resume's seek.
    run.script({"media_end": {"at": at, "how": "cut"}, "times": 2})
    run.start()
    reopened = None
    while time.monotonic() - run.began < 120:
        time.sleep(0.2)
        if reopened is None and len(sessions(run.requests())) >= 2:
            reopened = time.monotonic()
        if reopened is not None and time.monotonic() - reopened >= 5:
            break
    s = sessions(run.stop())[1:]
    return dict(summary(s), outcome="reopened" if s else "no reopening in 120 s", size=size)


def main():
    source, media, runs, builds = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    scratch = os.environ.get("TMPDIR", "/tmp")
    results = {b: {"per": [], "one": []} for b in builds}
    for n in range(runs):
        # The builds take turns, so that a machine whose load changes weighs
        # on both alike.
        for i, build in enumerate(builds):
            results[build]["per"].append(per_transfer(source, media, build, os.path.join(scratch, "p%d_%d" % (i, n))))
            results[build]["one"].append(one_cut(source, media, build, os.path.join(scratch, "o%d_%d" % (i, n))))
    kb = 1024.0
    columns = "%-28s %-16s %11s %10s %13s %10s %15s %9s"
    header = columns % ("build", "outcome", "reopenings", "KB read", "read: start", "KB written", "written: start",
                        "requests")

    def row(build, r, extra=""):
        print((columns + "%s") % (build[-28:], r["outcome"], r["reopenings"], "%.0f" % (r["read"] / kb),
                                  "%.0f" % (r["read_start"] / kb), "%.0f" % (r["sent"] / kb),
                                  "%.0f" % (r["sent_start"] / kb), "%.1f" % r["requests"], extra))

    print("== 300 KB per transfer, 30-s clip of %.1f MB; per reopening (%d run(s))" %
          (os.path.getsize(os.path.join(media, "c30.mp4")) / kb / kb, runs))
    print(header)
    for build in builds:
        for r in results[build]["per"]:
            row(build, r, "   %.0f s" % r["seconds"])
    print("== one cut at 30 s of a 60-s 1080p clip of %.1f MB, resumed at 25 s; the reopening's first 5 s "
          "(%d run(s))" % (os.path.getsize(os.path.join(media, "c60_1080p.mp4")) / kb / kb, runs))
    print(header)
    for build in builds:
        for r in results[build]["one"]:
            row(build, r)


if __name__ == "__main__":
    main()

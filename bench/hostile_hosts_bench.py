"""Requests five hostile media hosts get from cinedeck, for one or more
builds side by side, each run with its own stand-in service, stand-in host
and viewer (the classes of reopen_bench.py). Run by
bench/hostile_hosts_bench.sh, which provides the X server, the sound server,
the clips and private folders.

  hostile_hosts_bench.py SOURCE_DIR MEDIA_DIR RUNS BUILD...

- "ranges refused (416|503)": a 120-s clip (some 950 kb/s) stored at 40 s,
  whose host sends it from byte 0 but answers every byte range from a later
  byte with that status; the first 60 s after the host record.
- "range held after a cut (silence|headers)": a 30-s clip cut once at 40 %
  of its bytes; afterwards its host sends it from byte 0 but holds every
  range from a later byte without a byte (nothing at all, or a 206 and its
  headers); the first 150 s.
- "trickle after a cut (1 byte/s)": the same clip cut once at 40 %; from
  then on its host sends every byte from there one a second; the first
  240 s (the viewer's own I/O time-out, 30 s, cuts each read).
- "https redirected to plain http": the clip's address on the service's
  https port (its authority trusted), answered with 302 to the same clip on
  the plain port; what the plain port received, until the open failed or
  60 s.
- "HLS key (404|closed port)": a 12-s playlist of six AES-128 segments whose
  key answers 404 or lies on a port nothing listens on; the first 60 s.

Each row: the requests the host logged (by path), the most in any one
second, and what the viewer did (given up with the network tip, the open
failed, or neither in the run's time).
"""

import os
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reopen_bench import Run, admin  # noqa: E402


def closed_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def outcome(run):
    if run.logged("with no way on"):
        return "given up"
    if run.logged("open of 3001 failed"):
        return "open failed"
    return "neither"


def most_in_a_second(asked):
    times = sorted(r["time"] for r in asked)
    best, first = 0, 0
    for last in range(len(times)):
        while times[last] - times[first] >= 1.0:
            first += 1
        best = max(best, last - first + 1)
    return best


def watch(run, seconds, done=None, early=False):
    """Runs the viewer `seconds` (`early`: less, once `done` says so); the
    seconds it took until `done` said so, or None."""
    decided = None
    while time.monotonic() - run.began < seconds:
        time.sleep(0.5)
        if decided is None and done and done():
            decided = time.monotonic() - run.began
            if early:
                break
    return decided


def decided_now(run):
    return run.logged("with no way on") or run.logged("open of 3001 failed")


def refused_ranges(source, media, build, scratch, status):
    run = Run(source, media, build, scratch, "n120.mp4", 40)
    run.script({"later_ranges": status})
    run.start()
    decided = watch(run, 60, lambda: decided_now(run))
    asked = run.stop()
    return {"requests": len(asked), "burst": most_in_a_second(asked), "outcome": outcome(run), "decided": decided}


def held_range(source, media, build, scratch, held):
    run = Run(source, media, build, scratch, "c30.mp4", 0)
    size = os.path.getsize(os.path.join(media, "c30.mp4"))
    run.script({"media_end": {"at": size * 40 // 100, "how": "cut"}, "times": 1})
    if held == "trickle":
        run.script({"media_end": {"at": size * 40 // 100, "how": "trickle", "for_ms": 1000}})
    else:
        run.script({"later_ranges": held})
    run.start()
    decided = watch(run, 240 if held == "trickle" else 150, lambda: decided_now(run))
    asked = run.stop()
    sessions = sum(1 for r in asked if r["headers"].get("range", "") in ("", "bytes=0-"))
    return {"requests": len(asked), "burst": most_in_a_second(asked), "outcome": outcome(run),
            "decided": decided, "sessions": sessions}


def plain_redirect(source, media, build, scratch):
    run = Run(source, media, build, scratch, "c30.mp4", 0, url="{tls_base}/media/moved.mp4", tls=True)
    admin(run.base, "script", {"path": "/media/moved.mp4", "redirect": "{base}/media/c30.mp4"})
    run.start()
    decided = watch(run, 60, lambda: decided_now(run), early=True)
    everything = run.stop(path="")
    plain = [r for r in everything if r["path"] == "/media/c30.mp4" and not r["tls"]]
    return {"requests": len(plain), "burst": most_in_a_second(plain), "outcome": outcome(run), "decided": decided,
            "sent": sum(r.get("sent") or 0 for r in plain),
            "https": sum(1 for r in everything if r["path"] == "/media/moved.mp4")}


def hls_key(source, media, build, scratch, key):
    name = "k12_%s.m3u8" % key
    with open(os.path.join(media, "k12.m3u8")) as f:
        text = f.read()
    address = "gone.key" if key == "404" else "http://127.0.0.1:%d/k.key" % closed_port()
    with open(os.path.join(media, name), "w") as f:
        f.write(text.replace("KEY_URI", address))
    run = Run(source, media, build, scratch, name, 0)
    run.start()
    decided = watch(run, 60, lambda: decided_now(run))
    everything = run.stop(path="")
    segments = [r for r in everything if r["path"].startswith("/media/k12_0")]
    return {"requests": len(segments), "burst": most_in_a_second(segments), "outcome": outcome(run),
            "decided": decided, "playlists": sum(1 for r in everything if r["path"] == "/media/" + name),
            "keys": sum(1 for r in everything if r["path"] == "/media/gone.key")}


def main():
    source, media, runs, builds = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    scratch = os.environ.get("TMPDIR", "/tmp")
    hosts = [("ranges refused (416)", lambda b, s: refused_ranges(source, media, b, s, 416)),
             ("ranges refused (503)", lambda b, s: refused_ranges(source, media, b, s, 503)),
             ("range held after a cut (silence)", lambda b, s: held_range(source, media, b, s, "silence")),
             ("range held after a cut (headers)", lambda b, s: held_range(source, media, b, s, "headers")),
             ("trickle after a cut (1 byte/s)", lambda b, s: held_range(source, media, b, s, "trickle")),
             ("https redirected to plain http", lambda b, s: plain_redirect(source, media, b, s)),
             ("HLS key (404)", lambda b, s: hls_key(source, media, b, s, "404")),
             ("HLS key (closed port)", lambda b, s: hls_key(source, media, b, s, "closed"))]
    # HOSTILE_ONLY=text: only the hosts whose title holds it.
    only = os.environ.get("HOSTILE_ONLY", "")
    hosts = [h for h in hosts if only in h[0]]
    results = []
    for n in range(runs):
        for h, (title, measure) in enumerate(hosts):
            # The builds take turns, so that a machine whose load changes
            # weighs on both alike.
            for i, build in enumerate(builds):
                r = measure(build, os.path.join(scratch, "h%d_%d_%d" % (h, i, n)))
                results.append((title, build, r))
                extra = " ".join("%s=%s" % (k, r[k]) for k in ("sessions", "sent", "https", "playlists", "keys") if k in r)
                decided = "%.0f s" % r["decided"] if r["decided"] is not None else "-"
                print("%-34s %-28s requests %5d  most in 1 s %4d  %-11s decided %6s  %s" %
                      (title, build[-28:], r["requests"], r["burst"], r["outcome"], decided, extra), flush=True)


if __name__ == "__main__":
    main()

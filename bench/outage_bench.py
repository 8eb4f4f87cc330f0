"""How cinedeck rides out a poor network, for one or more builds side by
side, each run with its own stand-in service, stand-in host and viewer (the
classes of reopen_bench.py), its media host reached through a proxy that
plays the network (network_proxy.py). Run by bench/outage_bench.sh, which
provides the X server, the sound server, the clip and private folders.

  outage_bench.py SOURCE_DIR MEDIA_DIR RUNS BUILD...

The clip is 120 s of noise (some 950 kb/s); the network passes 1.3 times
that, so a few seconds are read ahead, except for the first case.
- "first byte 12 s late": every answer of the host comes 12 s after its
  connection; from the host record until data past 2 s is read, or the
  open fails.
- "ranges 12 s late, resumed at 40 s": the same for byte ranges past byte
  0 only, the video stored at 40 s; until data past 42 s is read (the
  transfer from byte 0 would take 30 s to get there), or it is given up.
- "silent 60 s" / "refused 60 s": 18 s after the host record the network
  holds every connection without a word, or refuses and resets them, for
  60 s; from the drop until data past what was read before the network
  came back is read (plays on; the viewer logs what it read every 5 s), or
  the video is given up.
- "silent 12 s of 25": the network silent 12 s of every 25 from the start
  (the video stored at 30 s); whether the video is watched to its end
  within 200 s, and how far it got.
- "refused for good": refused from 18 s on; from the drop until the video
  is given up.

Each row: the time, the outcome, the connections the viewer's opens tried
from the drop on (or the host record; its log's count of each open's
attempts), the requests the host logged for the clip,
and the connections the proxy took (refused ones never reach it) with the
most in any one second.
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile_hosts_bench import most_in_a_second  # noqa: E402
from network_proxy import NetworkProxy  # noqa: E402
from reopen_bench import Run  # noqa: E402

BUFFERED = re.compile(r"buffered (-?\d+) ms")
CLIP = "n120.mp4"


class OutageRun(Run):
    def __init__(self, source, media, build, scratch, history, proxy):
        self.proxy = proxy
        Run.__init__(self, source, media, build, scratch, CLIP, history,
                     url="http://127.0.0.1:%d/media/%s" % (proxy.port, CLIP))

    def buffered(self):
        """The last 'buffered' figure the viewer logged (ms), -1 none."""
        try:
            with open(self.log, errors="replace") as f:
                found = BUFFERED.findall(f.read())
        except OSError:
            return -1
        return int(found[-1]) if found else -1

    def attempts(self, since):
        """The connections the viewer's opens tried (each open's first
        attempt and its retries) since `since` (seconds after its first
        open, by its log's clock)."""
        try:
            with open(self.log, errors="replace") as f:
                lines = re.findall(r"^(\d\d):(\d\d):(\d\d\.\d+) .*(\[Media\]open url|ret:-?\d+, retry:\d+)",
                                   f.read(), re.M)
        except OSError:
            return 0
        times = [int(h) * 3600 + int(m) * 60 + float(sec) for h, m, sec, _ in lines]
        return sum(1 for t in times if t - times[0] >= since) if times else 0

    def gave_up(self):
        return self.logged("with no way on")

    def open_failed(self):
        return self.logged("open of 3001 failed")


def finish(run, seconds, outcome, since):
    opens = run.attempts(since - run.began)
    asked = run.stop()
    conns = [t for t in run.proxy.connections if t >= since]
    return {"seconds": seconds, "outcome": outcome, "requests": len(asked), "connections": len(conns),
            "burst": most_in_a_second([{"time": t} for t in conns]), "opens": opens}


def slow_first_byte(run, later_only, history):
    run.proxy.first_byte_delay = 12.0
    run.proxy.later_ranges_only = later_only
    run.start()
    target = (history + 2) * 1000
    while time.monotonic() - run.began < 120:
        time.sleep(0.5)
        if run.buffered() > target:
            return finish(run, time.monotonic() - run.began, "plays", run.began)
        if run.open_failed() or run.gave_up():
            return finish(run, time.monotonic() - run.began, "failed" if run.open_failed() else "given up",
                          run.began)
    return finish(run, None, "neither in 120 s", run.began)


def outage(run, state, seconds):
    run.start()
    while time.monotonic() - run.began < 18:
        time.sleep(0.2)
    run.proxy.set_state(state)
    dropped = time.monotonic()
    # What was read before the network came back (the viewer logs it every
    # 5 s): data past it is data read after.
    before = run.buffered()
    back = False
    while time.monotonic() - dropped < 300:
        time.sleep(0.5)
        if not back:
            before = max(before, run.buffered())
        if not back and seconds is not None and time.monotonic() - dropped >= seconds:
            run.proxy.set_state("up")
            back = True
        if back and run.buffered() > before:
            return finish(run, time.monotonic() - dropped, "plays on", dropped)
        if run.gave_up() or run.open_failed():
            return finish(run, time.monotonic() - dropped, "given up" if run.gave_up() else "open failed", dropped)
    return finish(run, None, "neither in 300 s", dropped)


def flapping(run):
    run.start()
    ended = None
    while time.monotonic() - run.began < 200 and ended is None:
        second = int(time.monotonic() - run.began) % 25
        run.proxy.set_state("silent" if second < 12 else "up")
        time.sleep(0.5)
        ended = run.ended()
    run.proxy.set_state("up")
    reached = run.buffered() // 1000
    result = finish(run, time.monotonic() - run.began if ended is not None else None,
                    "watched to the end" if ended is not None else "read to %d s" % reached, run.began)
    return result


def main():
    source, media, runs, builds = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    scratch = os.environ.get("TMPDIR", "/tmp")
    rate = int(os.path.getsize(os.path.join(media, CLIP)) * 1.3 / 120)
    cases = [("first byte 12 s late", 0, 0, lambda r: slow_first_byte(r, False, 0)),
             ("ranges 12 s late, resumed at 40 s", 40, rate, lambda r: slow_first_byte(r, True, 40)),
             ("silent 60 s", 0, rate, lambda r: outage(r, "silent", 60)),
             ("refused 60 s", 0, rate, lambda r: outage(r, "refused", 60)),
             ("silent 12 s of 25", 30, rate, flapping),
             ("refused for good", 0, rate, lambda r: outage(r, "refused", None))]
    only = os.environ.get("OUTAGE_ONLY", "")
    cases = [c for c in cases if only in c[0]]
    for n in range(runs):
        for c, (title, history, case_rate, measure) in enumerate(cases):
            # The builds take turns, so that a machine whose load changes
            # weighs on both alike.
            for i, build in enumerate(builds):
                # The proxy's target is the service's port: started with a
                # placeholder, pointed at it once the service listens.
                proxy = NetworkProxy(0)
                proxy.rate = case_rate
                run = OutageRun(source, media, build, os.path.join(scratch, "u%d_%d_%d" % (c, i, n)), history, proxy)
                proxy.target = int(run.base.rsplit(":", 1)[1])
                r = measure(run)
                took = "%.0f s" % r["seconds"] if r["seconds"] is not None else "-"
                print("%-34s %-28s %-20s %6s  open attempts %3d  requests %4d  connections %4d (most in 1 s %d)" %
                      (title, build[-28:], r["outcome"], took, r["opens"], r["requests"], r["connections"],
                       r["burst"]), flush=True)


if __name__ == "__main__":
    main()

"""Clicks on the progress bar that seek, out of CLICKS, in the real players:
a 20-s clip in cinedeck and a 20-s song in tunedeck, each in its window's
first size, for one or more builds taking turns. Run by
bench/slider_clicks.sh, which provides the X server, the sound server, the
media and private folders.

  slider_clicks.py SOURCE_DIR MEDIA_DIR BUILD_DIR [REFERENCE_BUILD_DIR] [CLICKS]
  slider_clicks.py --check BUILD_DIR [REFERENCE_BUILD_DIR] [CLICKS]

Each run has its own stand-in service and stand-in host; the host sends the
player its folder record and the player plays the media from the service.
Once it plays, it is paused with its play button. The clicks sweep the bar
from left to right, one in the middle of each of CLICKS equal parts of it,
as pointer moves and button presses of the X server (XTest). A click seeks
when the player's log shows a seek carried out within 2 s of it; the player
is then paused again, so that the media never plays to its end. Where the
bar and the play button lie is taken from the window's size as the players
lay their bars out.
"""

import ctypes
import json
import os
import re
import subprocess
import sys
import time

from standin_run import COOKIE, USER, StandinRun

SEEK_LINE = "seek success!"


class Pointer:
    """The X server's pointer, moved and pressed through XTest."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("cannot open the display " + os.environ.get("DISPLAY", ""))

    def click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self.x11.XSync(self.display, 0)
        time.sleep(0.05)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.x11.XSync(self.display, 0)
        time.sleep(0.05)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XSync(self.display, 0)


def window_of(program, timeout=30):
    """(x, y, width, height) on the screen of the program's shown main window."""
    pattern = re.compile(r'^\s*(0x[0-9a-f]+) .*\("%s" "[^"]*"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)'
                         % re.escape(program))
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
        for line in tree.splitlines():
            m = pattern.match(line)
            if not m or int(m.group(2)) < 400 or int(m.group(3)) < 300:
                continue
            info = subprocess.run(["xwininfo", "-id", m.group(1)], capture_output=True, text=True).stdout
            if "IsViewable" in info:
                return int(m.group(4)), int(m.group(5)), int(m.group(2)), int(m.group(3))
        time.sleep(0.2)
    sys.exit("no window of " + program)


def layout(program, width, height):
    """The bar (x, y, width) and the play button's centre, in the window: as
    the players' windows and bars place them (the video player's bar is its
    bottom 65 pixels, its slider along the bar's top; the music player's bar
    its bottom 87, its slider right of the cover)."""
    if program == "cinedeck":
        top = height - 65
        return (1, top + 5, width - 2), (30, top + 40)
    top = height - 87
    return (1 + 277, top + 38 + 6, width - 2 - 525), (1 + 100, top + 43)


class Run(StandinRun):
    """One player run against a fresh stand-in service."""

    def __init__(self, source, media, build, scratch, program):
        self.program = program
        state = {"users": [{"user_id": USER, "cookie": COOKIE}],
                 "folders": [{"id": "2001", "name": "bench", "parent": "0"}],
                 "files": [{"id": "3001", "pick": "pk3001", "sha1": "S3001", "name": "clip20.mp4",
                            "parent": "2001"}],
                 "play": {"pk3001": {"user_def": 1, "file_name": "clip20.mp4", "video_url": [
                     {"url": "{base}/media/clip20.mp4", "definition": 1, "title": "标清"}]}},
                 "music": {"pk3001": {"url": "{base}/media/song20.mp3"}}}
        StandinRun.__init__(self, source, media, build, scratch, state, log_level="1")

    def start(self):
        self.start_host()
        self.viewer = subprocess.Popen([os.path.join(self.build, self.program, self.program)],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        name = "clip20.mp4" if self.program == "cinedeck" else "song20.mp3"
        record = {"kind": "player", "user": USER, "cookie": COOKIE, "parent": "2001", "id": "3001", "isNew": 1,
                  "version": "bench", "setting": 0, "files": ["%s|3001|pk3001|S3001|2001" % name]}
        self.command("connect %s 30000" % self.program)
        self.command("send " + json.dumps(record, ensure_ascii=False))

    def count(self, text):
        try:
            with open(self.log, errors="replace") as f:
                return f.read().count(text)
        except OSError:
            return 0

    def wait_for(self, text, before, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.count(text) > before:
                return True
            time.sleep(0.02)
        return False

    def stop(self):
        self.end_viewer()
        self.stop_service()


def sweep(pointer, source, media, build, scratch, program, clicks):
    """The clicks that seek, out of `clicks`."""
    run = Run(source, media, build, scratch, program)
    run.start()
    try:
        # Playing: the audio output has begun.
        if not run.wait_for("[audio]resampler", 0, 60):
            sys.exit("%s of %s did not play" % (program, build))
        time.sleep(1)
        x, y, width, height = window_of(program)
        (bar_x, bar_y, bar_width), (play_x, play_y) = layout(program, width, height)
        pointer.click(x + play_x, y + play_y)   # paused
        time.sleep(0.5)
        seeks = 0
        for i in range(clicks):
            before = run.count(SEEK_LINE)
            pointer.click(x + bar_x + (i + 0.5) * bar_width / clicks, y + bar_y)
            if run.wait_for(SEEK_LINE, before, 2):
                seeks += 1
                time.sleep(0.2)
                pointer.click(x + play_x, y + play_y)   # paused again
                time.sleep(0.3)
        return seeks, bar_width, width, height
    finally:
        run.stop()


def arguments(args):
    """The builds (absolute) and the count of clicks, checked."""
    usage = "usage: slider_clicks.sh BUILD_DIR [REFERENCE_BUILD_DIR] [CLICKS]"
    if not 1 <= len(args) <= 3 or (len(args) == 3 and not args[2].isdigit()):
        sys.exit(usage)
    builds = [os.path.abspath(b) for b in args[:2]]
    for build in builds:
        for made in ("cinedeck/cinedeck", "tunedeck/tunedeck", "tools/hostbin/kestu", "tools/lib/libeckestu.so"):
            if not os.path.exists(os.path.join(build, made)):
                sys.exit("no %s: build it first" % os.path.join(build, made))
    return builds, int(args[2]) if len(args) == 3 else 30


def main():
    if sys.argv[1] == "--check":
        arguments(sys.argv[2:])
        return
    source, media = sys.argv[1], sys.argv[2]
    builds, clicks = arguments(sys.argv[3:])
    scratch = os.environ.get("KESTU_BENCH_SCRATCH", "/tmp")
    pointer = Pointer()
    rows = []
    for program in ("cinedeck", "tunedeck"):
        for n, build in enumerate(builds):
            seeks, bar, width, height = sweep(pointer, source, media, build,
                                              os.path.join(scratch, "%s-%d" % (program, n)), program, clicks)
            rows.append((program, build, seeks, bar, width, height))
            handle = 11 if program == "cinedeck" else 5
            print("%s %s: %d of %d clicks seek (window %dx%d, bar %d px, a second %.1f px, the handle %d)"
                  % (program, build, seeks, clicks, width, height, bar, (bar - handle) / 20.0, handle), flush=True)
    print()
    print("| player | media | build | clicks that seek |")
    print("| --- | --- | --- | --- |")
    for program, build, seeks, bar, width, height in rows:
        print("| %s (%dx%d) | %s | %s | %d of %d |" % (program, width, height,
                                                     "20-s clip" if program == "cinedeck" else "20-s song",
                                                     build, seeks, clicks))


if __name__ == "__main__":
    main()

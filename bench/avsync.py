#!/usr/bin/env python3
"""A/V offset of the playback benchmark.

  avsync.py capture SINK OUT      records SINK's monitor with parec (48 kHz
                                  mono, 16-bit) into OUT.raw and the arrival
                                  time of every chunk into OUT.times, until
                                  terminated
  avsync.py analyse LOG OUT       matches the flashes in the engine's timing
                                  log with the beeps in the recording

Sample k of the recording is taken as heard at T + k / rate, T the earliest
(arrival - samples so far / rate) of all pieces: the sink renders in small
blocks (a low-latency stream keeps it running), so a chunk arrives right
after its sound was played.
"""
import array
import signal
import statistics
import subprocess
import sys
import time

RATE = 48000


def capture(sink, out):
    proc = subprocess.Popen(["parec", "-d", sink + ".monitor", "--raw", "--format=s16le",
                             "--rate=%d" % RATE, "--channels=1", "--latency-msec=5"],
                            stdout=subprocess.PIPE)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    total = 0
    with open(out + ".raw", "wb") as raw, open(out + ".times", "w") as times:
        while not stop:
            chunk = proc.stdout.read1(4096)
            if not chunk:
                break
            now = time.time() * 1000.0
            raw.write(chunk)
            total += len(chunk) // 2
            times.write("%.3f %d\n" % (now, total))
    proc.terminate()
    proc.wait()


def beeps(samples, threshold=3000):
    """Sample indexes where a beep starts (after at least 0.5 s of quiet)."""
    onsets, quiet = [], RATE
    for i, s in enumerate(samples):
        if abs(s) > threshold:
            if quiet >= RATE // 2:
                onsets.append(i)
            quiet = 0
        else:
            quiet += 1
    return onsets


def analyse(log, out):
    samples = array.array("h")
    with open(out + ".raw", "rb") as f:
        samples.frombytes(f.read())
    base = min(float(t) - int(n) * 1000.0 / RATE
               for t, n in (line.split() for line in open(out + ".times")))
    heard = [base + k * 1000.0 / RATE for k in beeps(samples)]
    flashes, last = [], -10000.0
    for line in open(log):
        parts = line.split()
        if parts[0] == "shown" and int(parts[3]) > 200:
            wall = float(parts[1])
            if wall - last > 500:
                flashes.append(wall)
            last = wall
    offsets = []
    for f in flashes:
        near = min(heard, key=lambda h: abs(h - f), default=None)
        if near is not None and abs(near - f) < 700:
            offsets.append(f - near)
    if not offsets:
        print("no flash matched a beep (%d flashes, %d beeps)" % (len(flashes), len(heard)))
        return 1
    absolute = sorted(abs(o) for o in offsets)
    p95 = absolute[min(len(absolute) - 1, int(round(0.95 * (len(absolute) - 1))))]
    print("A/V offset (picture minus sound, ms) over %d flashes: median %+.1f, mean %+.1f, "
          "|p95| %.1f, |max| %.1f" % (len(offsets), statistics.median(offsets),
                                      statistics.mean(offsets), p95, absolute[-1]))
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "capture":
        capture(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "analyse":
        sys.exit(analyse(sys.argv[2], sys.argv[3]))
    else:
        sys.exit(__doc__)

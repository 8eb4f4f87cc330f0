#!/usr/bin/env bash
# Music playback, tunedeck against `ffplay -nodisp -autoexit`, on a private
# X server with the sound going into a PulseAudio null sink.
#  1. One song of SECONDS (default 180) at 44.1 kHz stereo, as MP3 and as
#     FLAC: CPU seconds (user + system) per second of playback and peak
#     memory of each player, under GNU time. tunedeck gets the song from the
#     stand-in service, named by the stand-in host, and is told to end once
#     the song has played; ffplay plays the file to its end.
#  2. The gap between the end of one song and the first sound of the next
#     in a list of two 10 s songs, read from a recording of the sink's
#     monitor (the URL request and the open of the next song, which start
#     as soon as the first one ends),
#     for each build.
#   bench/music_bench.sh BUILD_DIR [SECONDS] [OTHER_BUILD_DIR]
# BUILD_DIR is a release build with tunedeck and the stand-ins (tools).
# OTHER_BUILD_DIR, a second release build (e.g. of the code before a
# change), is measured in the same run and reported as "tunedeck-0".
# With KESTU_BENCH_PROFILE=DIR each tunedeck run is also recorded with
# `perf record -g` (DIR/KIND-PLAYER.perf) and its memory by mapping is
# taken shortly before the song ends (DIR/KIND-PLAYER.smaps).
set -euo pipefail
build=$(cd "${1:?usage: music_bench.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-180}
other=""
[ -n "${3:-}" ] && other=$(cd "$3" && pwd)
profile=${KESTU_BENCH_PROFILE:-}
[ -n "$profile" ] && mkdir -p "$profile" && profile=$(cd "$profile" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
for tool in Xvfb pulseaudio parec ffmpeg ffplay python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
for dir in "$build" $other; do
    [ -x "$dir/tunedeck/tunedeck" ] || { echo "no $dir/tunedeck/tunedeck" >&2; exit 1; }
done

# shellcheck source=private_desktop.sh
source "$source_dir/bench/private_desktop.sh" musicbench
export PATH=$build/tools/hostbin:$PATH
export KESTU_LOG_LEVEL=3 QT_QPA_PLATFORM=xcb
# The stand-in host stays for the longest song; a host that is gone must not
# end the script on a write to its input.
export KESTU_STANDIN_IDLE_MS=$(((seconds + 120) * 1000))
trap '' PIPE

media=$scratch/media
tone() {   # tone HZ SECONDS CODEC OUT
    ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "sine=f=$1:r=44100:d=$2" -ac 2 -c:a "$3" "$4"
}
tone 440 "$seconds" libmp3lame "$media/long.mp3"
tone 440 "$seconds" flac "$media/long.flac"
tone 440 10 libmp3lame "$media/first.mp3"
tone 880 10 libmp3lame "$media/second.mp3"

cat > "$scratch/state.json" <<JSON
{"users": [{"user_id": "10001", "cookie": "UID=10001_bench"}],
 "music": {"pkmp3": {"url": "{base}/media/long.mp3"}, "pkflac": {"url": "{base}/media/long.flac"},
           "pkfirst": {"url": "{base}/media/first.mp3"}, "pksecond": {"url": "{base}/media/second.mp3"}}}
JSON
python3 "$source_dir/tools/service/kestu_service.py" --port 0 --port-file "$scratch/port" \
    --lib "$build/tools/lib/libeckestu.so" --state "$scratch/state.json" --media "$media" 2>"$scratch/service.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/port" ] && break; sleep 0.1; done
base=http://127.0.0.1:$(head -n1 "$scratch/port")
{
    echo "[General]"
    for key in api_base transcode_base upload_base thumb_base web_base; do echo "$key=$base"; done
} > "$scratch/service.conf"
export KESTU_SERVICE_CONFIG=$scratch/service.conf

# Runs tunedeck under GNU time with a list of songs (ids = pick suffixes),
# for `play` seconds after the list was sent; prints "cpu peak_kib".
# TUNEDECK names the program, PROFILE_AS the profile's file names.
run_tunedeck() {   # play ids...
    local play=$1; shift
    local program=${TUNEDECK:-$build/tunedeck/tunedeck}
    local files="" id
    for id in "$@"; do files+="${files:+,}\"$id.mp3|$id|pk$id|S$id|2001\""; done
    printf '{"kind":"player","user":"10001","cookie":"UID=10001_bench","parent":"2001","id":"%s","isNew":1,"version":"bench","setting":0,"files":[%s]}\n' \
        "$1" "$files" > "$scratch/list.json"
    rm -f "$scratch/host.in"
    mkfifo "$scratch/host.in"
    kestu < "$scratch/host.in" > "$scratch/host.log" &
    local host=$!
    exec 4>"$scratch/host.in"
    /usr/bin/time -o "$scratch/time" -f "%U %S %M" "$program" 2>/dev/null &
    local viewer=$!
    sleep 1
    local perf="" pid
    pid=$(pgrep -P "$viewer" | head -n1)
    if [ -n "$profile" ] && [ -n "${PROFILE_AS:-}" ] && [ -n "$pid" ]; then
        perf record -q -g -o "$profile/$PROFILE_AS.perf" -p "$pid" >/dev/null 2>&1 &
        perf=$!
    fi
    echo "connect tunedeck" >&4
    echo "send $scratch/list.json" >&4
    if [ -n "$perf" ]; then
        sleep $((play > 5 ? play - 5 : 0))
        cp "/proc/$pid/smaps" "$profile/$PROFILE_AS.smaps" 2>/dev/null || true
        sleep $((play > 5 ? 5 : play))
    else
        sleep "$play"
    fi
    echo 'send {"id":"EXIT","user":"10001","cookie":"UID=10001_bench"}' >&4
    wait "$viewer" || true
    if [ -n "$perf" ]; then kill -INT "$perf" 2>/dev/null || true; wait "$perf" 2>/dev/null || true; fi
    echo "quit" >&4
    exec 4>&-
    wait "$host" 2>/dev/null || true
    tail -n 1 "$scratch/time" | awk '{ printf "%.2f %d\n", $1 + $2, $3 }'
}

run_ffplay() {   # file
    /usr/bin/time -o "$scratch/time" -f "%U %S %M" ffplay -hide_banner -loglevel error -nodisp -autoexit "$1" \
        >/dev/null 2>&1
    tail -n 1 "$scratch/time" | awk '{ printf "%.2f %d\n", $1 + $2, $3 }'
}

echo "== one ${seconds} s song (44.1 kHz stereo): CPU s per s of playback, peak memory"
printf '%-6s %-9s %12s %12s\n' kind player "cpu s/s" "peak MiB"
for kind in mp3 flac; do
    # tunedeck: the song plus two seconds for the start and the open.
    if [ -n "$other" ]; then
        read -r cpu mem < <(TUNEDECK=$other/tunedeck/tunedeck PROFILE_AS=$kind-tunedeck-0 run_tunedeck $((seconds + 2)) "$kind")
        printf '%-6s %-9s %12.4f %12.1f\n' "$kind" tunedeck-0 "$(echo "$cpu / $seconds" | bc -l)" "$(echo "$mem / 1024" | bc -l)"
    fi
    read -r cpu mem < <(PROFILE_AS=$kind-tunedeck run_tunedeck $((seconds + 2)) "$kind")
    printf '%-6s %-9s %12.4f %12.1f\n' "$kind" tunedeck "$(echo "$cpu / $seconds" | bc -l)" "$(echo "$mem / 1024" | bc -l)"
    read -r cpu mem < <(run_ffplay "$media/long.$kind")
    printf '%-6s %-9s %12.4f %12.1f\n' "$kind" ffplay "$(echo "$cpu / $seconds" | bc -l)" "$(echo "$mem / 1024" | bc -l)"
done

echo "== gap between two songs of a list"
# An idle null sink takes nothing from a new stream for up to 2 s: a
# stream of silence keeps it running, so that the gap is the player's.
pacat -d null --raw --format=s16le --rate=48000 --channels=2 --latency-msec=20 < /dev/zero &
pids+=($!)
gap() {   # PROGRAM LABEL
    parec -d null.monitor --raw --format=s16le --rate=48000 --channels=1 > "$scratch/gap.raw" &
    local rec=$!
    TUNEDECK=$1 run_tunedeck 24 first second >/dev/null
    kill "$rec" 2>/dev/null || true
    wait "$rec" 2>/dev/null || true
    python3 - "$scratch/gap.raw" "$2" <<'PY'
import array, math, sys
s = array.array("h", open(sys.argv[1], "rb").read())
win = 480  # 10 ms
# Each 10 ms window: silent, the first song's 440 Hz (about 9 zero
# crossings) or the second's 880 Hz (about 18).
kinds = []
for i in range(0, len(s) - win, win):
    w = s[i:i + win]
    if math.sqrt(sum(x * x for x in w) / win) <= 300:
        kinds.append(None)
        continue
    crossings = sum(1 for a, b in zip(w, w[1:]) if (a < 0) != (b < 0))
    kinds.append("first" if crossings < 13 else "second")
# From the last window of the first song (after 0.5 s of it) to the first
# of the second song (followed by 0.5 s of it).
def steady(kind, at):
    return all(k == kind for k in kinds[at:at + 50])
first = next((i for i in range(len(kinds)) if steady("first", i)), None)
second = None
if first is not None:
    second = next((i for i in range(first, len(kinds)) if steady("second", i)), None)
if first is None or second is None:
    print("gap %s: %s song not heard" % (sys.argv[2], "the first" if first is None else "the second"))
else:
    last = max(i for i in range(first, second) if kinds[i] == "first")
    gap = (second - last - 1) * 10
    # A gap is only as good as the songs around it: each is heard whole.
    start = first
    while start > 0 and kinds[start - 1] == "first":
        start -= 1
    heard = sum(1 for k in kinds[start:last + 1] if k == "first") * 10
    end = second
    while end < len(kinds) and kinds[end] != "first":
        end += 1
    heard2 = sum(1 for k in kinds[second:end] if k == "second") * 10
    print("gap %s: %d ms of silence between the first song's end and the second's first sound"
          " (heard: the first %d ms, the second %d ms, of 10000 each)" % (sys.argv[2], gap, heard, heard2))
PY
}
if [ -n "$other" ]; then gap "$other/tunedeck/tunedeck" tunedeck-0; fi
gap "$build/tunedeck/tunedeck" tunedeck

#!/usr/bin/env bash
# Time to the first picture, cinedeck against ffplay, on a private X server
# with the sound going to a PulseAudio null sink (see firstframe_bench.cpp).
#   bench/firstframe_bench.sh BUILD_DIR [RUNS]
# BUILD_DIR is a release build (KESTU_BENCH on) with cinedeck, the stand-in
# encoding library and bench/firstframe_bench.
set -euo pipefail
build=$(cd "${1:?usage: firstframe_bench.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-7}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
driver=$build/bench/firstframe_bench
[ -x "$driver" ] || { echo "no $driver: build the bench targets first" >&2; exit 1; }
for tool in Xvfb pulseaudio ffmpeg ffplay python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

scratch=$(mktemp -d /tmp/kestu-firstframe.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch"/{tmp,run,config,data,cache,home,media}
chmod 700 "$scratch/run"
export TMPDIR=$scratch/tmp XDG_RUNTIME_DIR=$scratch/run XDG_CONFIG_HOME=$scratch/config \
       XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache HOME=$scratch/home

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$scratch/display")"
pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --load="module-native-protocol-unix socket=$scratch/run/native auth-anonymous=1" \
    --load="module-null-sink sink_name=null" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$scratch/run/native" ] && break; sleep 0.1; done
export PULSE_SERVER=unix:$scratch/run/native

# A red 720p H.264/AAC clip of 10 s (no resume seek below 11 s), key frame
# every second.
clip=$scratch/media/red720.mp4
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "color=c=red:s=1280x720:r=25:d=10" \
    -f lavfi -i "sine=f=440:r=48000:d=10" -c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p \
    -c:a aac -ac 2 -movflags +faststart "$clip"

"$driver" "$build" "$source_dir" "$clip" "$runs"

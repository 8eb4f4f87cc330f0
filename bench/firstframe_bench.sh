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

# shellcheck source=private_desktop.sh
source "$source_dir/bench/private_desktop.sh" firstframe

# A red 720p H.264/AAC clip of 10 s (no resume seek below 11 s), key frame
# every second.
clip=$scratch/media/red720.mp4
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "color=c=red:s=1280x720:r=25:d=10" \
    -f lavfi -i "sine=f=440:r=48000:d=10" -c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p \
    -c:a aac -ac 2 -movflags +faststart "$clip"

"$driver" "$build" "$source_dir" "$clip" "$runs"

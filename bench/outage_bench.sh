#!/usr/bin/env bash
# How cinedeck rides out a poor network (see outage_bench.py): a host slow
# to answer, an outage of a minute (silent, or refusing connections), a
# network that falls silent 12 s of every 25, and one that never comes
# back; each on a private X server with the sound going to a PulseAudio
# null sink, the media host reached through a proxy that plays the network.
#   bench/outage_bench.sh BUILD_DIR [REFERENCE_BUILD_DIR] [RUNS]
# OUTAGE_ONLY=TEXT measures only the cases whose title holds TEXT.
# BUILD_DIR is a release build with cinedeck, the stand-in host and the
# stand-in encoding library; a REFERENCE_BUILD_DIR (e.g. the code before a
# change) is measured in the same run, the two taking turns. The stand-in
# service is this tree's (tools/service).
set -euo pipefail
usage="usage: outage_bench.sh BUILD_DIR [REFERENCE_BUILD_DIR] [RUNS]"
bench_name=outage
tools=()
# shellcheck source=player_bench_setup.sh
source "$(dirname "$0")/player_bench_setup.sh"
# 120 s of noise at some 950 kb/s, a key frame every second.
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "nullsrc=s=160x120:r=10:d=120,geq=random(1)*255:128:128" \
    -c:v libx264 -preset ultrafast -g 10 -pix_fmt yuv420p -movflags +faststart "$media/n120.mp4"

python3 "$source_dir/bench/outage_bench.py" "$source_dir" "$media" "$runs" "${builds[@]}"

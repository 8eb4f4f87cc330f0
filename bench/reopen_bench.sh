#!/usr/bin/env bash
# Bytes cinedeck reads (strace of its socket reads) and bytes the media host
# writes for each reopening of a video after a cut (see reopen_bench.py): a
# host that closes every transfer 300 KB after its start, and one cut at
# 30 s of a 60-s 1080p clip resumed at 25 s, each on a private X server with
# the sound going to a PulseAudio null sink.
#   bench/reopen_bench.sh BUILD_DIR [REFERENCE_BUILD_DIR] [RUNS]
# BUILD_DIR is a release build with cinedeck, the stand-in host and the
# stand-in encoding library; a REFERENCE_BUILD_DIR (e.g. the code before a
# change) is measured in the same run, the two taking turns. The stand-in
# service is this tree's (tools/service).
set -euo pipefail
usage="usage: reopen_bench.sh BUILD_DIR [REFERENCE_BUILD_DIR] [RUNS]"
bench_name=reopen
tools=(ffprobe strace)
# shellcheck source=player_bench_setup.sh
source "$(dirname "$0")/player_bench_setup.sh"
# 60 s of 1080p at 4 Mb/s, a key frame every 2 s.
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc2=s=1920x1080:r=25:d=60" \
    -f lavfi -i "sine=f=440:r=48000:d=60" -c:v libx264 -preset ultrafast -b:v 4M -maxrate 4M -bufsize 8M \
    -g 50 -pix_fmt yuv420p -c:a aac -b:a 128k -ac 2 -movflags +faststart "$media/c60_1080p.mp4"
# The byte where the 1080p clip's second 30 begins (its first video packet there).
ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,pos -of csv=p=0 "$media/c60_1080p.mp4" |
    awk -F, '$1 >= 30 && !found { print $2; found = 1 }' > "$media/c60_1080p.at30"

python3 "$source_dir/bench/reopen_bench.py" "$source_dir" "$media" "$runs" "${builds[@]}"

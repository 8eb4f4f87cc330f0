#!/usr/bin/env bash
# Requests cinedeck makes of five hostile media hosts (see
# hostile_hosts_bench.py): one that refuses every byte range from a later
# byte (416, 503), one that holds such a range without a byte after a cut,
# one that trickles a byte a second after a cut,
# an https host that redirects to plain http, and an HLS playlist whose
# AES-128 key cannot be had; each on a private X server with the sound
# going to a PulseAudio null sink.
#   bench/hostile_hosts_bench.sh BUILD_DIR [REFERENCE_BUILD_DIR] [RUNS]
# HOSTILE_ONLY=TEXT measures only the hosts whose title holds TEXT.
# BUILD_DIR is a release build with cinedeck, the stand-in host and the
# stand-in encoding library; a REFERENCE_BUILD_DIR (e.g. the code before a
# change) is measured in the same run, the two taking turns. The stand-in
# service is this tree's (tools/service).
set -euo pipefail
usage="usage: hostile_hosts_bench.sh BUILD_DIR [REFERENCE_BUILD_DIR] [RUNS]"
bench_name=hostile
tools=(openssl)
# shellcheck source=player_bench_setup.sh
source "$(dirname "$0")/player_bench_setup.sh"
# 120 s of noise at some 950 kb/s, a key frame every second.
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "nullsrc=s=160x120:r=10:d=120,geq=random(1)*255:128:128" \
    -c:v libx264 -preset ultrafast -g 10 -pix_fmt yuv420p -movflags +faststart "$media/n120.mp4"
# 12 s in six segments encrypted with AES-128, the key's address KEY_URI.
head -c 16 /dev/urandom > "$scratch/k12.key"
printf 'KEY_URI\n%s\n' "$scratch/k12.key" > "$scratch/k12.keyinfo"
(cd "$media" && ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc2=s=320x180:r=25:d=12" \
    -f lavfi -i "sine=f=440:r=44100:d=12" -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac \
    -b:a 64k -f hls -hls_time 2 -hls_list_size 0 -hls_key_info_file "$scratch/k12.keyinfo" \
    -hls_segment_filename "k12_%03d.ts" k12.m3u8)

python3 "$source_dir/bench/hostile_hosts_bench.py" "$source_dir" "$media" "$runs" "${builds[@]}"

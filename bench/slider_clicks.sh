#!/usr/bin/env bash
# Clicks on the progress bar that seek: 30 clicks (CLICKS) swept across the
# bar of a 20-s clip in cinedeck and of a 20-s song in tunedeck, each player
# in its window's first size on a private 1280x1024 X server with the sound
# going to a PulseAudio null sink, pressed through the X server (see
# slider_clicks.py).
#   bench/slider_clicks.sh BUILD_DIR [REFERENCE_BUILD_DIR] [CLICKS]
# BUILD_DIR is a release build (the one ./run.sh makes will do) with
# cinedeck, tunedeck, the stand-in host and the stand-in encoding library;
# a REFERENCE_BUILD_DIR (e.g. the code before a change) is measured in the
# same run, the two taking turns. Needs the X server's XTest extension
# (libXtst) and xwininfo.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# The builds and the count are checked before anything starts.
python3 "$source_dir/bench/slider_clicks.py" --check "$@"
for tool in Xvfb pulseaudio ffmpeg xwininfo python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

# shellcheck source=private_desktop.sh
source "$source_dir/bench/private_desktop.sh" sliderclicks
export QT_QPA_PLATFORM=xcb KESTU_BENCH_SCRATCH=$scratch

media=$scratch/media
echo "== generating the media"
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc2=s=640x360:r=25:d=20" \
    -f lavfi -i "sine=f=440:r=44100:d=20" -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p \
    -c:a aac -b:a 64k -movflags +faststart "$media/clip20.mp4"
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "sine=f=330:r=44100:d=20" -c:a libmp3lame -q:a 6 \
    "$media/song20.mp3"

python3 "$source_dir/bench/slider_clicks.py" "$source_dir" "$media" "$@"

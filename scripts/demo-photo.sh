#!/usr/bin/env bash
# The photo viewer's demo, run by ./run.sh photo after the build: pictures
# generated with the ffmpeg command are served by the stand-in service's
# thumbnail host at signed addresses; the stand-in host sends pixframe the
# folder record. The viewer shows the first picture and prefetches its
# neighbours; the arrow keys turn the pages (KESTU_DEMO_SECONDS, default
# 15, on a desktop). Without a display it runs on a private X server and a
# screenshot is written to demo-photo.png (KESTU_DEMO_SHOT to put it
# elsewhere). One picture is rejected by the content check: it shows the
# placeholder and the message with its appeal link.
#   scripts/demo-photo.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=$1

. scripts/demokit.sh
demo_begin 1280x1024 8 demo-photo.png

echo "== generating the pictures"
media=$demo/media
gen() { ffmpeg -loglevel error -nostdin -y -f lavfi -i "$1" "${@:3}" "$media/$2"; }
gen "testsrc2=size=2400x1600" land.jpg -frames:v 1
gen "testsrc2=size=480x320" land_small.jpg -frames:v 1
gen "mandelbrot=size=800x600" fractal.png -frames:v 1
gen "testsrc=size=320x240:rate=5" clock.gif -t 3
gen "smptebars=size=640x480" bars.png -frames:v 1
hash() { printf '%s' "$1" | sha1sum | cut -c1-40; }
h1=$(hash land) h2=$(hash fractal) h3=$(hash clock) h4=$(hash bars)

cat > "$demo/state.json" <<JSON
{"users": [{"user_id": "10001", "cookie": "UID=10001_demo"}],
 "supervision": {"pick4": {"code": 2003, "msg": "图片含违规内容", "appeal_unique_ids": "a1", "label": "L"}},
 "pictures": {"$h1": {"preview": "land_small.jpg", "original": "land.jpg"},
              "$h2": {"preview": "fractal.png", "original": "fractal.png"},
              "$h3": {"preview": "clock.gif", "original": "clock.gif"},
              "$h4": {"preview": "bars.png", "original": "bars.png"}}}
JSON
demo_service --media "$media" </dev/null

size() { stat -c %s "$media/$1"; }
cat > "$demo/folder.json" <<JSON
{"kind": "photo", "user": "10001", "cookie": "UID=10001_demo", "parent": "2001", "isNew": 1,
 "version": "demo-1.0", "setting": 0, "extendedRecycle": 1,
 "current": "1|风景.jpg|$h1|pick1|$(( $(size land.jpg) + 2000000 ))",
 "files": ["1|风景.jpg|$h1|pick1|$(( $(size land.jpg) + 2000000 ))",
           "2|分形.png|$h2|pick2|$(size fractal.png)",
           "3|时钟.gif|$h3|pick3|$(( $(size clock.gif) + 2000000 ))",
           "4|彩条.png|$h4|pick4|$(size bars.png)"]}
JSON

echo "== starting the stand-in host and pixframe (${seconds}s; the arrow keys turn the pages)"
demo_viewer pixframe 30000
echo "send $demo/folder.json" >&3
sleep "$seconds"
demo_shot
demo_end pixframe '{"kind":"photo","parent":"EXIT"}'

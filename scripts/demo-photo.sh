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

demo=$(mktemp -d /tmp/kestu-demo.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$demo"
}
trap cleanup EXIT

mkdir -p "$demo"/{tmp,run,config,data,cache,media}
chmod 700 "$demo/run"
export TMPDIR=$demo/tmp XDG_RUNTIME_DIR=$demo/run XDG_CONFIG_HOME=$demo/config \
       XDG_DATA_HOME=$demo/data XDG_CACHE_HOME=$demo/cache
export PATH=$build/tools/hostbin:$PATH    # the stand-in host answers to "kestu"
export KESTU_LOG_LEVEL=${KESTU_LOG_LEVEL:-1}
seconds=${KESTU_DEMO_SECONDS:-15}
shot=""

if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$demo/display" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$demo/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$demo/display")"
    shot=${KESTU_DEMO_SHOT:-$top/demo-photo.png}
    seconds=${KESTU_DEMO_SECONDS:-8}
fi
export QT_QPA_PLATFORM=xcb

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

echo "== starting the stand-in service"
cat > "$demo/state.json" <<JSON
{"users": [{"user_id": "10001", "cookie": "UID=10001_demo"}],
 "supervision": {"pick4": {"code": 2003, "msg": "图片含违规内容", "appeal_unique_ids": "a1", "label": "L"}},
 "pictures": {"$h1": {"preview": "land_small.jpg", "original": "land.jpg"},
              "$h2": {"preview": "fractal.png", "original": "fractal.png"},
              "$h3": {"preview": "clock.gif", "original": "clock.gif"},
              "$h4": {"preview": "bars.png", "original": "bars.png"}}}
JSON
python3 tools/service/kestu_service.py --port 0 --port-file "$demo/port" \
        --state "$demo/state.json" --media "$media" 2>"$demo/service.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$demo/port" ] && break; sleep 0.1; done
base=http://127.0.0.1:$(head -n1 "$demo/port")
{
    echo "[General]"
    for key in api_base transcode_base upload_base thumb_base web_base; do echo "$key=$base"; done
} > "$demo/service.conf"
export KESTU_SERVICE_CONFIG=$demo/service.conf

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
mkfifo "$demo/host.in"
kestu < "$demo/host.in" &
pids+=($!)
exec 3>"$demo/host.in"
"$build/pixframe/pixframe" &
viewer_pid=$!
echo "connect pixframe 30000" >&3
echo "send $demo/folder.json" >&3
sleep "$seconds"
if [ -n "$shot" ]; then
    ffmpeg -loglevel error -nostdin -y -f x11grab -video_size 1280x1024 -i "$DISPLAY" -frames:v 1 "$shot" &&
        echo "== screenshot: $shot"
fi
echo 'send {"kind":"photo","parent":"EXIT"}' >&3
wait "$viewer_pid" && echo "== pixframe ended" || echo "== pixframe ended with $?"
echo "quit" >&3
exec 3>&-
echo "== requests the service answered:"
python3 - "$base" <<'PY'
import json, sys, urllib.request
for r in json.load(urllib.request.urlopen(sys.argv[1] + "/__admin/requests"))["requests"]:
    print("  ", r["method"], r["path"][:60], r["reply_status"])
PY

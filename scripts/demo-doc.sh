#!/usr/bin/env bash
# The document viewer's demo, run by ./run.sh doc after the build: the
# stand-in host sends pagelens a record with a page address of the stand-in
# service's web host and the login cookie (the page shows what it
# received), then a document by pick code: the viewer asks the stand-in
# service for its preview page (which is "being made" for a moment, shown
# as a tip), shows it, and the page's download button hands the file to the
# host as a download record, which the host prints.
# On a desktop the window shows for KESTU_DEMO_SECONDS (default 15); without
# a display it runs on a private X server and a screenshot is written to
# demo-doc.png (KESTU_DEMO_SHOT to put it elsewhere).
#   scripts/demo-doc.sh BUILD_DIR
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

mkdir -p "$demo"/{tmp,run,config,data,cache}
chmod 700 "$demo/run"
export TMPDIR=$demo/tmp XDG_RUNTIME_DIR=$demo/run XDG_CONFIG_HOME=$demo/config \
       XDG_DATA_HOME=$demo/data XDG_CACHE_HOME=$demo/cache
export PATH=$build/tools/hostbin:$PATH    # the stand-in host answers to "kestu"
export KESTU_LOG_LEVEL=${KESTU_LOG_LEVEL:-1}
# The web engine refuses to run as root inside its sandbox.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
seconds=${KESTU_DEMO_SECONDS:-15}
shot=""

if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$demo/display" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$demo/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$demo/display")"
    shot=${KESTU_DEMO_SHOT:-$top/demo-doc.png}
    seconds=${KESTU_DEMO_SECONDS:-6}
fi
export QT_QPA_PLATFORM=xcb

mkdir -p "$demo/web"
cat > "$demo/state.json" <<'JSON'
{"users": [{"user_id": "10001", "cookie": "UID=10001_demo"}],
 "documents": {"demopick4001": {"prew_url": "{base}/web/preview.html", "generating": 3}}}
JSON
cat > "$demo/web/preview.html" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>季度报告.docx</title>
<style>body{font-family:sans-serif;margin:40px;background:#f5f6f8}
.page{background:#fff;max-width:760px;margin:auto;padding:40px;box-shadow:0 1px 4px #bbb}
button{background:#2777fb;color:#fff;border:0;border-radius:4px;padding:8px 20px;font-size:15px}</style></head>
<body><div class="page"><h1>季度报告</h1>
<p>This page stands for the preview the service makes of a document named by its pick code.</p>
<p>The download button hands the file to the host through the page objects and the web channel;
for the demo it is pressed by itself after a moment.</p>
<button id="download">下载</button> <span id="state"></span></div>
<script>
document.getElementById('download').onclick = function () {
    var list = JSON.stringify({list: [{n: '季度报告.docx', pc: 'demopick4001', is_dir: false}]});
    var ok = browserInterface.CreateDownloadTask(encodeURIComponent(list));
    document.getElementById('state').textContent = ok ? '已交给 kestu' : '';
};
setTimeout(function () { document.getElementById('download').click(); }, 1500);
</script></body></html>
HTML

echo "== starting the stand-in service"
python3 tools/service/kestu_service.py --port 0 --port-file "$demo/port" --state "$demo/state.json" \
    --web "$demo/web" 2>"$demo/service.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$demo/port" ] && break; sleep 0.1; done
base=http://127.0.0.1:$(head -n1 "$demo/port")
{
    echo "[General]"
    for key in api_base transcode_base upload_base thumb_base web_base; do echo "$key=$base"; done
    echo "web_domain=127.0.0.1"
} > "$demo/service.conf"
export KESTU_SERVICE_CONFIG=$demo/service.conf

echo "== starting the stand-in host and pagelens (for ${seconds}s)"
mkfifo "$demo/host.in"
kestu < "$demo/host.in" &
pids+=($!)
exec 3>"$demo/host.in"
"$build/pagelens/pagelens" &
viewer_pid=$!
echo "connect pagelens 30000" >&3
echo "send {\"kind\":\"doc\",\"cookie\":\"UID=10001_demo\",\"url\":\"$base/echo/demo\",\"version\":\"demo-1.0\"}" >&3
# The page first (the viewer asked for it), then the document.
python3 - "$base" <<'PY'
import json, sys, time, urllib.request
for _ in range(300):
    if json.load(urllib.request.urlopen(sys.argv[1] + "/__admin/requests?path=/echo/demo"))["requests"]:
        break
    time.sleep(0.1)
PY
sleep 2
echo "== the host names a document by pick code"
echo "send {\"kind\":\"doc\",\"cookie\":\"UID=10001_demo\",\"id\":\"4001\",\"pick\":\"demopick4001\",\"name\":\"季度报告.docx\"}" >&3
sleep "$seconds"
if [ -n "$shot" ]; then
    ffmpeg -loglevel error -nostdin -y -f x11grab -video_size 1440x900 -i "$DISPLAY" -frames:v 1 "$shot" &&
        echo "== screenshot: $shot"
fi
echo 'send {"kind":"doc","id":"EXIT"}' >&3
wait "$viewer_pid" && echo "== pagelens ended" || echo "== pagelens ended with $?"
echo "quit" >&3
exec 3>&-
echo "== pages the service answered:"
python3 - "$base" <<'PY'
import json, sys, urllib.request
for r in json.load(urllib.request.urlopen(sys.argv[1] + "/__admin/requests"))["requests"]:
    print("  ", r["method"], r["path"], "cookie:", r["headers"].get("cookie", "-"), r["reply_status"])
PY

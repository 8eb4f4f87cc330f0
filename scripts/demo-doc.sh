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

. scripts/demokit.sh
demo_begin 1440x900 6 demo-doc.png
# The web engine refuses to run as root inside its sandbox.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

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

demo_service --web "$demo/web" <<< "web_domain=127.0.0.1"

echo "== starting the stand-in host and pagelens (for ${seconds}s)"
demo_viewer pagelens 30000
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
demo_shot
demo_end pagelens '{"kind":"doc","id":"EXIT"}'

#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo: the video player
# driven by the stand-in host program, which sends it a folder record for a
# generated sample clip and prints what the player answers.
#   ./run.sh            (KESTU_DEMO_SECONDS=N to keep it open longer)
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD

./scripts/install-deps.sh

build=${KESTU_BUILD:-$top/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTU_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

demo=$(mktemp -d /tmp/kestu-demo.XXXXXX)
host_pid=""
cleanup() {
    [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
    rm -rf "$demo"
}
trap cleanup EXIT

# Private folders, so the demo never meets a real installation.
mkdir -p "$demo"/{tmp,run,config,data,cache}
chmod 700 "$demo/run"
export TMPDIR=$demo/tmp XDG_RUNTIME_DIR=$demo/run XDG_CONFIG_HOME=$demo/config \
       XDG_DATA_HOME=$demo/data XDG_CACHE_HOME=$demo/cache
export PATH=$build/tools/hostbin:$PATH    # the stand-in host answers to "kestu"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
export KESTU_LOG_LEVEL=${KESTU_LOG_LEVEL:-1}

echo "== generating a sample clip"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=30 -f lavfi -i sine=frequency=440 \
       -t 5 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$demo/sample.mp4"

cat > "$demo/folder.json" <<JSON
{"kind": "player", "user": "10001", "cookie": "UID=10001_demo", "parent": "2001",
 "id": "3001", "isNew": 1, "version": "demo-1.0", "setting": 0,
 "files": ["sample.mp4|3001|demopick3001|$(sha1sum "$demo/sample.mp4" | cut -c1-40)|2001"]}
JSON

seconds=${KESTU_DEMO_SECONDS:-5}
echo "== starting the stand-in host and cinedeck (for ${seconds}s)"
mkfifo "$demo/host.in"
kestu < "$demo/host.in" &
host_pid=$!
exec 3>"$demo/host.in"
"$build/cinedeck/cinedeck" &
viewer_pid=$!
{
    echo "connect cinedeck"
    echo "send $demo/folder.json"
    sleep "$seconds"
    echo 'send {"id":"EXIT"}'
    sleep 1
    echo "quit"
} >&3
wait "$viewer_pid" && echo "== cinedeck ended" || echo "== cinedeck ended with $?"
exec 3>&-
wait "$host_pid" 2>/dev/null || true
host_pid=""

#!/usr/bin/env bash
# The photo viewer's picture path on a private X server (see
# photo_bench.cpp): decode floor, page turn to a prefetched picture, host
# record to the picture on the screen, peak memory with 1000 entries.
#   bench/photo_bench.sh BUILD_DIR [RUNS]
# BUILD_DIR is a release build (KESTU_BENCH on) with pixframe and
# bench/photo_bench.
set -euo pipefail
build=$(cd "${1:?usage: photo_bench.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-7}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
driver=$build/bench/photo_bench
[ -x "$driver" ] || { echo "no $driver: build the bench targets first" >&2; exit 1; }
for tool in Xvfb python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

scratch=$(mktemp -d /tmp/kestu-photobench.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch"/{tmp,run,config,data,cache,home}
chmod 700 "$scratch/run"
export TMPDIR=$scratch/tmp XDG_RUNTIME_DIR=$scratch/run XDG_CONFIG_HOME=$scratch/config \
       XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache HOME=$scratch/home

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$scratch/display")" QT_QPA_PLATFORM=xcb
"$driver" "$build" "$source_dir" "$runs"

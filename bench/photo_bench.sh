#!/usr/bin/env bash
# The photo viewer's picture path on a private X server (see
# photo_bench.cpp): decode floor, page turn to a prefetched picture (to the
# fitted picture on the screen and to the full resolution), host record to
# the picture on the screen, peak memory with 1000 entries.
#   bench/photo_bench.sh BUILD_DIR [RUNS] [REFERENCE_BUILD_DIR]
# BUILD_DIR is a release build (KESTU_BENCH on) with pixframe and
# bench/photo_bench. A REFERENCE_BUILD_DIR (e.g. the code before a change,
# built with this driver) is measured in the same run, after it.
set -euo pipefail
usage="usage: photo_bench.sh BUILD_DIR [RUNS] [REFERENCE_BUILD_DIR]"
builds=("$(cd "${1:?$usage}" && pwd)")
runs=${2:-7}
[ -n "${3:-}" ] && builds+=("$(cd "$3" && pwd)")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
for build in "${builds[@]}"; do
    [ -x "$build/bench/photo_bench" ] || { echo "no $build/bench/photo_bench: build the bench targets first" >&2; exit 1; }
done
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
for build in "${builds[@]}"; do
    echo "== $build"
    rm -rf "$scratch/cache"/* "$scratch/tmp"/*
    "$build/bench/photo_bench" "$build" "$source_dir" "$runs"
    echo
done

#!/usr/bin/env bash
# The document viewer's start ended at random moments by SIGTERM or SIGINT,
# hundreds of times: the long form of tst_docends' endedWhileStarting. Its
# STREAMS run side by side, each with folders of its own, on a private X
# server; they load the machine as well. A viewer that has not ended 60 s
# after its signal hangs: the log and the threads' stacks (gdb) of every
# round that failed are kept in KEEP_DIR.
#   bench/docends_stress.sh BUILD_DIR [RUNS [STREAMS [KEEP_DIR]]]
# BUILD_DIR is a build (any type; a sanitizer build finds more) with
# pagelens, the stand-in host and tests/pagelens/tst_docends: one with the
# tests (build-test of ./test.sh), not the one ./run.sh makes. RUNS per
# stream (default 100), STREAMS (default 3). Prints each stream's figures
# and their sum.
set -euo pipefail
usage="usage: docends_stress.sh BUILD_DIR [RUNS [STREAMS [KEEP_DIR]]]"
build=$(cd "${1:?$usage}" && pwd)
runs=${2:-100}
streams=${3:-3}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
test_bin=$build/tests/pagelens/tst_docends
[ -x "$test_bin" ] || { echo "no $test_bin: BUILD_DIR must be a build with the tests (KESTU_TESTS on; the one ./run.sh makes has none)" >&2; exit 1; }
for tool in Xvfb python3 gdb; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

scratch=$(mktemp -d /tmp/kestu-docends.XXXXXX)
keep=${4:-$scratch/kept}
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    # The kept rounds stay where they were asked for; the rest goes.
    [ "$keep" = "$scratch/kept" ] && [ -n "$(ls -A "$keep" 2>/dev/null)" ] && mv "$keep" "/tmp/kestu-docends-kept.$$"
    rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$keep"

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n1 "$scratch/display")"

pids=()
for stream in $(seq "$streams"); do
    root=$scratch/stream-$stream
    mkdir -p "$root"/{tmp,run,cache,data,config,home}
    chmod 700 "$root/run"
    (
        export TMPDIR=$root/tmp XDG_RUNTIME_DIR=$root/run XDG_CACHE_HOME=$root/cache XDG_DATA_HOME=$root/data \
               XDG_CONFIG_HOME=$root/config HOME=$root/home DISPLAY=$display QT_QPA_PLATFORM=xcb \
               DBUS_SESSION_BUS_ADDRESS=unix:path=$root/run/no-bus \
               KESTU_BUILD_DIR=$build KESTU_SOURCE_DIR=$source_dir QTEST_FUNCTION_TIMEOUT=86400000 \
               KESTU_DOCENDS_RUNS=$runs KESTU_DOCENDS_KEEP=$keep
        "$test_bin" endedWhileStarting >"$root/out.log" 2>&1 || true
    ) &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

echo "== $build: $streams streams of $runs rounds, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for stream in $(seq "$streams"); do
    grep -h -o 'figures: .*' "$scratch/stream-$stream/out.log" || echo "stream $stream: no figures (see its output below)"
    grep -h -E 'not ended|crashed|left |ended with code|had ended|took the host' "$scratch/stream-$stream/out.log" | sed 's/^/  /' || true
done
awk '/figures: rounds/ {
        for (i = 1; i <= NF; i++) {
            if ($i == "rounds") r += $(i + 1)
            if ($i == "clean") c += $(i + 1)
            if ($i == "lock") b += $(i + 1)
            if ($i == "faults") f += $(i + 1)
        }
     }
     END { printf "total: rounds %d, clean %d, ended by the signal before the lock %d, faults %d\n", r, c, b, f }' \
    "$scratch"/stream-*/out.log
[ -n "$(ls -A "$keep" 2>/dev/null)" ] && echo "failed rounds kept in ${4:-/tmp/kestu-docends-kept.$$}"
exit 0

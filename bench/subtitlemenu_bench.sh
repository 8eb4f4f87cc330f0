#!/usr/bin/env bash
# The subtitle menu with many subtitles: peak resident memory (GNU time)
# and the time until the menu is painted, for no subtitles and for COUNT,
# on Qt's offscreen platform (or, with QT_QPA_PLATFORM=xcb, on the X server
# of DISPLAY).
#   bench/subtitlemenu_bench.sh BUILD_DIR [COUNT] [RUNS]
# BUILD_DIR holds bench/subtitlemenu_bench (a release build with KESTU_BENCH).
set -euo pipefail
build=$(cd "${1:?usage: subtitlemenu_bench.sh BUILD_DIR [COUNT] [RUNS]}" && pwd)
count=${2:-2000}
runs=${3:-3}
driver=$build/bench/subtitlemenu_bench
[ -x "$driver" ] || { echo "no $driver: build the bench target first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }

scratch=$(mktemp -d /tmp/kestu-menu-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_RUNTIME_DIR=$scratch/run XDG_CONFIG_HOME=$scratch XDG_DATA_HOME=$scratch \
    XDG_CACHE_HOME=$scratch HOME=$scratch

printf '%-12s %14s %12s\n' subtitles "shown after ms" "peak MiB"
for n in 0 "$count"; do
    for ((i = 0; i < runs; i++)); do
        out=$(mktemp)
        shown=$(/usr/bin/time -o "$out" -f "%M" "$driver" "$n" 2>/dev/null | sed -n 's/.*after \([0-9-]*\) ms.*/\1/p')
        echo "${shown:--1} $(tail -n 1 "$out")"
        rm -f "$out"
    done | sort -k2 -n | tail -n 1 | awk -v n="$n" '{ printf "%-12s %14d %12.1f\n", n, $1, $2 / 1024 }'
done
echo "(the run of largest peak of $runs runs)"

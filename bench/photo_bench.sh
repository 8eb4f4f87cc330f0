#!/usr/bin/env bash
# The photo viewer's picture path on a private X server (see
# photo_bench.cpp): decode floor, page turn to a prefetched picture (to the
# fitted picture on the screen and to the full resolution), host record to
# the picture on the screen, peak memory with 1000 entries.
#   bench/photo_bench.sh BUILD_DIR [RUNS] [REFERENCE_BUILD_DIR]
# BUILD_DIR is a release build (KESTU_BENCH on) with pixframe and
# bench/photo_bench. A REFERENCE_BUILD_DIR (e.g. the code before a change,
# built with this driver) is measured in the same run: the two take turns,
# one run each at a time, so that a machine whose load changes weighs on
# both alike. Medians of the runs (the peak memory: the highest).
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
for round in $(seq "$runs"); do
    for i in "${!builds[@]}"; do
        rm -rf "$scratch/cache"/* "$scratch/tmp"/*
        "${builds[$i]}/bench/photo_bench" "${builds[$i]}" "$source_dir" 1 >>"$scratch/results.$i" 2>/dev/null
    done
done
for i in "${!builds[@]}"; do
    echo "== ${builds[$i]} ($runs runs, medians)"
    awk '
        function median(list,   n, v, i, j, t) {
            n = split(list, v, " ")
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        $1 ~ /\.(jpg|png)$/ && NF == 5 { if (!($1 in turn)) order1[++n1] = $1; turn[$1] = 1
            d[$1] = d[$1] " " $2; f[$1] = f[$1] " " $3; full[$1] = full[$1] " " $5 }
        $1 ~ /\.(jpg|png)$/ && NF == 4 { k = $1 " " $2; if (!(k in rec)) order2[++n2] = k; rec[k] = rec[k] " " $3
            if ($4 > peak[k]) peak[k] = $4 }
        END {
            printf "%-10s %10s %18s %16s %18s\n", "picture", "decode ms", "turn: fitted ms", "fitted / decode", "turn: full res ms"
            for (i = 1; i <= n1; i++) { p = order1[i]
                printf "%-10s %10.1f %18.1f %16.2f %18.1f\n", p, median(d[p]), median(f[p]), median(f[p]) / median(d[p]), median(full[p]) }
            printf "\n%-10s %8s %22s %14s\n", "picture", "entries", "record to screen ms", "peak MB"
            for (i = 1; i <= n2; i++) { k = order2[i]; split(k, kk, " ")
                printf "%-10s %8d %22.0f %14.1f\n", kk[1], kk[2], median(rec[k]), peak[k] }
        }' "$scratch/results.$i"
    echo
done

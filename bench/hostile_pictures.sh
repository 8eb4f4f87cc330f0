#!/usr/bin/env bash
# Time and peak memory of the photo viewer's decode of the pictures that
# bench/hostile_pictures.py writes: each decoded as the window decodes it
# (the picture reader test's child, which prints how far its memory rose
# and what came out), under /usr/bin/time -v, in a release build with the
# tests (not the one ./run.sh makes).
#   bench/hostile_pictures.sh BUILD_DIR [SECONDS] [NAME...]
# A decode still running after SECONDS (default 120) is ended and shown as
# such. The files are written to a scratch folder and removed after.
set -euo pipefail
usage="usage: hostile_pictures.sh BUILD_DIR [SECONDS] [NAME...]"
build=$(cd "${1:?$usage}" && pwd)
limit=${2:-120}
shift $(( $# > 1 ? 2 : 1 ))
child=${KESTU_DECODE_CHILD:-$build/tests/pixframe/decode/tst_picturereader}
[ -x "$child" ] || { echo "no $child: BUILD_DIR must be a build with the tests (KESTU_TESTS on; the one ./run.sh makes has none)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (package time)" >&2; exit 1; }
scratch=$(mktemp -d /tmp/kestu-hostile.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
python3 "$(dirname "$0")/hostile_pictures.py" "$scratch" "$@" >"$scratch/sizes"
printf "%-34s %10s %10s %10s  %s\n" picture bytes seconds "peak MiB" result
while read -r name bytes; do
    mode=still
    case $name in *.gif) mode=animation ;; esac
    set +e
    timeout -s KILL "$limit" /usr/bin/time -v -o "$scratch/time" \
        env QT_QPA_PLATFORM=offscreen "$child" --decode "$scratch/$name" "$mode" >"$scratch/out" 2>/dev/null
    status=$?
    set -e
    if [ "$status" -eq 137 ]; then
        printf "%-34s %10s %10s %10s  %s\n" "$name" "$bytes" ">$limit" - "still decoding: ended"
        continue
    fi
    seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$scratch/time" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time")
    printf "%-34s %10s %10s %10s  %s\n" "$name" "$bytes" "$seconds" "$((peak / 1024))" "$(cut -d: -f2- "$scratch/out")"
done <"$scratch/sizes"

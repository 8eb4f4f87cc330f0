#!/usr/bin/env bash
# How long the photo viewer's decoder takes on the densest arithmetic-coded
# JPEGs within its bound (bench/dense_jpeg: every coefficient of every scan
# at its largest), and on everyday ones of the same sizes (cjpeg), each
# decoded as the window decodes it (the picture reader test's child) on two
# cores, under /usr/bin/time -v, in a release build with the tests (not
# the one ./run.sh makes).
#   bench/dense_jpeg.sh BUILD_DIR
# Needs ffmpeg, libjpeg's cjpeg and taskset.
set -euo pipefail
build=$(cd "${1:?usage: dense_jpeg.sh BUILD_DIR}" && pwd)
child=$build/tests/pixframe/decode/tst_picturereader
writer=$build/bench/dense_jpeg
for f in "$child" "$writer"; do [ -x "$f" ] || { echo "no $f: BUILD_DIR must be a release build with the tests and the benchmarks (KESTU_TESTS and KESTU_BENCH on; the one ./run.sh makes has no tests)" >&2; exit 1; }; done
s=$(mktemp -d /tmp/kestu-dense.XXXXXX)
trap 'rm -rf "$s"' EXIT
"$writer" 11584 11584 grey onepass "$s/dense-onepass-grey-134mp.jpg"
"$writer" 8000 5000 444 progressive "$s/dense-progressive-444-40mp.jpg"
"$writer" 8000 5000 444 firstpasses "$s/dense-firstpasses-444-40mp.jpg"
"$writer" 11200 7500 420 progressive "$s/dense-progressive-420-84mp.jpg"
ffmpeg -v error -y -f lavfi -i "testsrc2=s=8000x5000" -vf "noise=alls=12:allf=t" -frames:v 1 -pix_fmt rgb24 "$s/src.ppm"
cjpeg -quality 90 -arithmetic -progressive -sample 1x1 "$s/src.ppm" >"$s/everyday-progressive-444-40mp.jpg"
cjpeg -quality 90 -arithmetic -progressive "$s/src.ppm" >"$s/everyday-progressive-420-40mp.jpg"
rm "$s/src.ppm"
printf "%-36s %10s %10s %10s %10s  %s\n" picture bytes seconds "CPU s" "peak MiB" result
for f in "$s"/*.jpg; do
    set +e
    /usr/bin/time -v -o "$s/time" taskset -c 0,1 env QT_QPA_PLATFORM=offscreen "$child" --decode "$f" still \
        >"$s/out" 2>/dev/null
    set -e
    field() { sed -n "s/.*$1: //p" "$s/time"; }
    seconds=$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' |
        awk -F: '{ t = 0; for (i = 1; i <= NF; i++) t = t * 60 + $i; print t }')
    cpu=$(awk -v u="$(field 'User time (seconds)')" -v k="$(field 'System time (seconds)')" 'BEGIN { print u + k }')
    printf "%-36s %10s %10s %10s %10s  %s\n" "$(basename "$f")" "$(stat -c %s "$f")" "$seconds" "$cpu" \
        "$(($(field 'Maximum resident set size (kbytes)') / 1024))" "$(cut -d: -f2- "$s/out")"
done

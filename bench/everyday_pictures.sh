#!/usr/bin/env bash
# Everyday pictures as cameras, editors and tools write them (ffmpeg,
# ImageMagick, zlib at level 0), decoded as the photo viewer's window
# decodes them (the picture reader test's child), each timed, in one or two
# release builds with the tests (not the one ./run.sh makes) taking turns:
# what shows, and how long it takes.
#   [KESTU_BENCH_RUNS=N] bench/everyday_pictures.sh BUILD_DIR [REFERENCE_BUILD_DIR]
# Needs ffmpeg, ImageMagick's convert (apt-get install imagemagick) and
# libjpeg's cjpeg (apt-get install libjpeg-turbo-progs).
set -euo pipefail
usage="usage: everyday_pictures.sh BUILD_DIR [REFERENCE_BUILD_DIR]"
children=("$(cd "${1:?$usage}" && pwd)/tests/pixframe/decode/tst_picturereader")
[ -n "${2:-}" ] && children+=("$(cd "$2" && pwd)/tests/pixframe/decode/tst_picturereader")
for c in "${children[@]}"; do
    [ -x "$c" ] || { echo "no $c: a BUILD_DIR must be a build with the tests (KESTU_TESTS on; the one ./run.sh makes has none)" >&2; exit 1; }
done
for tool in ffmpeg convert cjpeg python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
s=$(mktemp -d /tmp/kestu-everyday.XXXXXX)
trap 'rm -rf "$s"' EXIT
ff() { ffmpeg -v error -y "$@"; }
ff -f lavfi -i "testsrc2=s=6000x4000" -frames:v 1 -q:v 2 "$s/jpeg-24mp.jpg"
# Coded arithmetically, progressive: as libjpeg's writer makes them (12 and
# 24 megapixels, and 50), and of 40 sampled 4:4:4.
for mp in 4000x3000 6000x4000 8660x5780 8000x5000; do
    ff -f lavfi -i "testsrc2=s=$mp" -vf "noise=alls=12:allf=t" -frames:v 1 -pix_fmt rgb24 "$s/src-arith.ppm"
    if [ "$mp" = 8000x5000 ]; then
        cjpeg -quality 90 -arithmetic -progressive -sample 1x1 "$s/src-arith.ppm" >"$s/jpeg-arith-prog-444-$mp.jpg"
    else
        cjpeg -quality 90 -arithmetic -progressive "$s/src-arith.ppm" >"$s/jpeg-arith-prog-$mp.jpg"
    fi
done
rm "$s/src-arith.ppm"
ff -f lavfi -i "testsrc2=s=8000x6000" -vf "noise=alls=12:allf=t" -frames:v 1 "$s/src-48mp.png"
convert "$s/src-48mp.png" -quality 90 -interlace JPEG "$s/jpeg-48mp-progressive.jpg"
convert "$s/jpeg-24mp.jpg" -colorspace CMYK -quality 90 "$s/jpeg-24mp-cmyk.jpg"
ff -f lavfi -i "testsrc2=s=4000x3000" -vf "noise=alls=12:allf=t" -frames:v 1 "$s/src-12mp.png"
convert "$s/src-12mp.png" -depth 16 "$s/png-16bit.png"
convert "$s/src-12mp.png" -interlace PNG "$s/png-interlaced.png"
convert "$s/src-12mp.png" -alpha set -channel A -evaluate set 60% +channel "$s/png-alpha.png"
ff -i "$s/src-12mp.png" -pix_fmt rgba64be "$s/png-ffmpeg-rgba64.png"
ff -i "$s/src-12mp.png" -pix_fmt gray "$s/png-ffmpeg-grey.png"
ff -i "$s/src-12mp.png" -pix_fmt pal8 "$s/png-ffmpeg-palette.png"
ff -i "$s/src-12mp.png" -f rawvideo -pix_fmt rgb24 "$s/raw"
python3 - "$s" <<'PY'
import struct, sys, zlib
s = sys.argv[1]
raw = open(s + "/raw", "rb").read()
w, h = 4000, 3000
rows = b"".join(b"\0" + raw[y * w * 3:(y + 1) * w * 3] for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
stream = zlib.compress(rows, 0)
out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
out += b"".join(chunk(b"IDAT", stream[i:i + 8192]) for i in range(0, len(stream), 8192))
open(s + "/png-zlib-level0-8k-chunks.png", "wb").write(out + chunk(b"IEND", b""))
# A PNG too large to read whole at 8192 pixels a side, of black rows.
side = 10000
stream = zlib.compress(bytes((side * 3 + 1) * side), 9)
out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
open(s + "/png-10000x10000.png", "wb").write(out + chunk(b"IDAT", stream) + chunk(b"IEND", b""))
PY
# A still GIF whose frame is larger than its logical screen, as some
# writers leave it (the screen's size bytes made smaller).
ff -f lavfi -i "testsrc2=s=640x480" -frames:v 1 "$s/gif-frame-larger-than-screen.gif"
printf '\x40\x01\xf0\x00' | dd of="$s/gif-frame-larger-than-screen.gif" bs=1 seek=6 conv=notrunc status=none
rm "$s/raw"
for c in None LZW Zip RLE JPEG; do convert "$s/src-12mp.png" -compress "$c" "$s/tiff-$c.tif"; done
convert "$s/src-12mp.png" -compress LZW -define tiff:tile-geometry=256x256 "$s/tiff-tiled.tif"
convert "$s/src-12mp.png" "$s/jpeg-24mp.jpg" "$s/src-12mp.png" -compress Zip "$s/tiff-multipage.tif"
ff -i "$s/src-12mp.png" -c:v libwebp -quality 80 "$s/webp-lossy.webp"
convert "$s/png-alpha.png" -define webp:lossless=true "$s/webp-lossless-alpha.webp"
ff -f lavfi -i "testsrc2=s=800x600:r=10" -frames:v 50 -c:v libwebp_anim -loop 0 "$s/anim-webp-50.webp"
ff -f lavfi -i "testsrc2=s=500x500:r=10" -frames:v 100 "$s/anim-100.gif"
ff -i "$s/src-12mp.png" "$s/bmp-12mp.bmp"
convert "$s/src-12mp.png" -define icon:auto-resize=256,64,16 "$s/icon.ico"
rm "$s"/src-*.png
printf "%-30s" picture
for c in "${children[@]}"; do printf "  %-40s" "$(basename "$(dirname "$(dirname "$(dirname "$(dirname "$c")")")")")"; done
echo
# Each picture is decoded RUNS times by each build in turn (KESTU_BENCH_RUNS,
# default 1); the median time is shown.
runs=${KESTU_BENCH_RUNS:-1}
median() { sort -n | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
for f in "$s"/*; do
    mode=still
    case $(basename "$f") in *.gif | anim-*) mode=animation ;; esac
    printf "%-30s" "$(basename "$f")"
    declare -A times=() outs=()
    for ((r = 0; r < runs; r++)); do
        for i in "${!children[@]}"; do
            start=$(date +%s.%N)
            outs[$i]=$(QT_QPA_PLATFORM=offscreen "${children[$i]}" --measure "$f" "$mode" 2>/dev/null | cut -d: -f2-)
            times[$i]+="$(echo "$(date +%s.%N) - $start" | bc) "
        done
    done
    for i in "${!children[@]}"; do
        printf "  %6.2f s %-31s" "$(printf '%s\n' ${times[$i]} | median)" "${outs[$i]}"
    done
    echo
done

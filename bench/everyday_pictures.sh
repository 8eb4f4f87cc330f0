#!/usr/bin/env bash
# Everyday pictures as cameras, editors and tools write them (ffmpeg,
# ImageMagick, zlib at level 0), decoded as the photo viewer's window
# decodes them (the picture reader test's child), each timed, in one or two
# release builds taking turns: what shows, and how long it takes.
#   bench/everyday_pictures.sh BUILD_DIR [REFERENCE_BUILD_DIR]
# Needs ffmpeg and ImageMagick's convert (apt-get install imagemagick).
set -euo pipefail
usage="usage: everyday_pictures.sh BUILD_DIR [REFERENCE_BUILD_DIR]"
children=("$(cd "${1:?$usage}" && pwd)/tests/pixframe/decode/tst_picturereader")
[ -n "${2:-}" ] && children+=("$(cd "$2" && pwd)/tests/pixframe/decode/tst_picturereader")
for tool in ffmpeg convert python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
s=$(mktemp -d /tmp/kestu-everyday.XXXXXX)
trap 'rm -rf "$s"' EXIT
ff() { ffmpeg -v error -y "$@"; }
ff -f lavfi -i "testsrc2=s=6000x4000" -frames:v 1 -q:v 2 "$s/jpeg-24mp.jpg"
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
PY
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
for f in "$s"/*; do
    mode=still
    case $(basename "$f") in *.gif | anim-*) mode=animation ;; esac
    printf "%-30s" "$(basename "$f")"
    for c in "${children[@]}"; do
        start=$(date +%s.%N)
        out=$(QT_QPA_PLATFORM=offscreen "$c" --measure "$f" "$mode" 2>/dev/null | cut -d: -f2-)
        printf "  %6.2f s %-31s" "$(echo "$(date +%s.%N) - $start" | bc)" "$out"
    done
    echo
done

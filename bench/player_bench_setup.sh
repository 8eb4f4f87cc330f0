# Sourced by the benchmarks that run cinedeck with the stand-in host and
# service, with the caller's arguments BUILD_DIR [REFERENCE_BUILD_DIR]
# [RUNS] and, set before, `usage`, `bench_name` and `tools` (the commands
# needed besides Xvfb, pulseaudio, ffmpeg and python3): checks the builds
# and the commands, sets `builds`, `runs`, `source_dir` and `media`,
# provides the private desktop (private_desktop.sh) and makes the 30-s
# clip media/c30.mp4 and its copy media/next.mp4.
builds=("$(cd "${1:?$usage}" && pwd)")
[ -n "${2:-}" ] && builds+=("$(cd "$2" && pwd)")
runs=${3:-1}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
for build in "${builds[@]}"; do
    for made in cinedeck/cinedeck tools/hostbin/kestu tools/lib/libeckestu.so; do
        [ -e "$build/$made" ] || { echo "no $build/$made: build it first" >&2; exit 1; }
    done
done
for tool in Xvfb pulseaudio ffmpeg python3 "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

# shellcheck source=private_desktop.sh
source "$source_dir/bench/private_desktop.sh" "$bench_name"
export QT_QPA_PLATFORM=xcb

media=$scratch/media
echo "== generating the clips"
# 30 s at some 750 kb/s, a key frame every second (as the tests' clip_30s).
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc2=s=320x180:r=25:d=30" \
    -f lavfi -i "sine=f=440:r=44100:d=30" -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p \
    -c:a aac -b:a 64k -ac 2 -movflags +faststart "$media/c30.mp4"
cp "$media/c30.mp4" "$media/next.mp4"

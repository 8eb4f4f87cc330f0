#!/usr/bin/env bash
# Pictures the photo viewer must decide once (see picture_decisions.cpp),
# in the real viewer of each build, on a private X server: the time to the
# picture on the screen and the downloads the stand-in thumbnail host
# counted in SECONDS (default 40), each build's run beside the others'.
#   bench/picture_decisions.sh BUILD_DIR [REFERENCE_BUILD_DIR...] [-- SECONDS]
# BUILD_DIR is a release build (KESTU_BENCH on) with pixframe and
# bench/picture_decisions; a REFERENCE_BUILD_DIR (e.g. the code before a
# change) needs pixframe only.
set -euo pipefail
usage="usage: picture_decisions.sh BUILD_DIR [REFERENCE_BUILD_DIR...] [-- SECONDS]"
builds=()
seconds=40
while [ $# -gt 0 ]; do
    if [ "$1" = -- ]; then
        seconds=${2:?$usage}
        break
    fi
    builds+=("$(cd "$1" && pwd)")
    shift
done
[ ${#builds[@]} -gt 0 ] || { echo "$usage" >&2; exit 2; }
source_dir=$(cd "$(dirname "$0")/.." && pwd)
driver=${builds[0]}/bench/picture_decisions
[ -x "$driver" ] || { echo "no $driver: build the bench targets first" >&2; exit 1; }
for build in "${builds[@]}"; do
    [ -x "$build/pixframe/pixframe" ] || { echo "no $build/pixframe/pixframe" >&2; exit 1; }
done
for tool in Xvfb python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

# shellcheck source=private_desktop.sh
source "$source_dir/bench/private_desktop.sh" decisions
export QT_QPA_PLATFORM=xcb
"$driver" "$source_dir" "$seconds" "${builds[@]}"

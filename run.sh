#!/usr/bin/env bash
# Installs what is missing, builds, and runs a demo. The video player
# plays a generated sample clip from the stand-in cloud service, asked to by
# the stand-in host program, which sends it the folder record; the music
# player plays a list of generated songs the same way, one after the other
# (its window title names the song playing). On a desktop the player's window shows for
# KESTU_DEMO_SECONDS (default 15); without a display it runs on a private X
# server and a screenshot is written to demo-shot.png, for the music player
# demo-music.png once the second song plays (KESTU_DEMO_SHOT to put it
# elsewhere).
#   ./run.sh          the video player
#   ./run.sh music    the music player
#   ./run.sh doc      the document viewer (scripts/demo-doc.sh)
#   ./run.sh photo    the photo viewer (scripts/demo-photo.sh)
set -euo pipefail
demo_kind=${1:-video}
# The argument is checked before anything is installed or built.
case "$demo_kind" in
    video) program=cinedeck ;;
    music) program=tunedeck ;;
    doc | photo) ;;
    *) echo "usage: $0 [video|music|doc|photo]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")"
top=$PWD

./scripts/install-deps.sh

build=${KESTU_BUILD:-$top/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTU_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

case "$demo_kind" in
    doc) exec ./scripts/demo-doc.sh "$build" ;;
    photo) exec ./scripts/demo-photo.sh "$build" ;;
esac

. scripts/demokit.sh
if [ "$demo_kind" = video ]; then
    demo_begin 1280x1024 6 demo-shot.png sound
else
    # Songs of 6 s: the screenshot comes while the second one plays.
    demo_begin 1280x1024 12 demo-music.png sound
fi

if [ "$demo_kind" = video ]; then
    echo "== generating a sample clip"
    clip=$demo/media/sample.mp4
    ffmpeg -loglevel error -nostdin -f lavfi -i testsrc2=size=1280x720:rate=25 -f lavfi -i sine=frequency=440 \
           -t 30 -c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p -c:a aac -shortest "$clip"
    sha1=$(sha1sum "$clip" | cut -c1-40)
    cat > "$demo/state.json" <<JSON
{"users": [{"user_id": "10001", "cookie": "UID=10001_demo"}],
 "folders": [{"id": "2001", "name": "演示", "parent": "0", "pick": "fpk2001"}],
 "files": [{"id": "3001", "pick": "demopick3001", "sha1": "$sha1", "name": "sample.mp4", "parent": "2001"}],
 "play": {"demopick3001": {"user_def": 2, "file_name": "演示视频.mp4", "video_url": [
     {"url": "{base}/media/sample.mp4", "definition": 1, "title": "标清"},
     {"url": "{base}/media/sample.mp4", "definition": 2, "title": "高清"}]}},
 "history": [{"file_id": "3001", "file_name": "sample.mp4", "pick_code": "demopick3001", "sha1": "$sha1",
              "time": 12, "watch_end": 0}]}
JSON
    files='"sample.mp4|3001|demopick3001|'$sha1'|2001"'
else
    echo "== generating sample songs"
    files=""
    for n in 1 2 3; do
        ffmpeg -loglevel error -nostdin -f lavfi -i "sine=frequency=$((220 * n)):duration=6" \
               -c:a libmp3lame -q:a 6 "$demo/media/song$n.mp3"
        files+="${files:+,}\"歌曲$n.mp3|300$n|songpick300$n|$(sha1sum "$demo/media/song$n.mp3" | cut -c1-40)|2001\""
    done
    cat > "$demo/state.json" <<JSON
{"users": [{"user_id": "10001", "cookie": "UID=10001_demo"}],
 "folders": [{"id": "2001", "name": "演示", "parent": "0", "pick": "fpk2001"}],
 "music": {"songpick3001": {"url": "{base}/media/song1.mp3"}, "songpick3002": {"url": "{base}/media/song2.mp3"},
           "songpick3003": {"url": "{base}/media/song3.mp3"}}}
JSON
fi

demo_service --lib "$build/tools/lib/libeckestu.so" --media "$demo/media" \
    <<< "encode_library=$build/tools/lib/libeckestu.so"

cat > "$demo/folder.json" <<JSON
{"kind": "player", "user": "10001", "cookie": "UID=10001_demo", "parent": "2001",
 "id": "3001", "isNew": 1, "version": "demo-1.0", "setting": 0,
 "files": [$files]}
JSON

echo "== starting the stand-in host and $program (for ${seconds}s)"
demo_viewer "$program"
echo "send $demo/folder.json" >&3
sleep "$seconds"
demo_shot
# Every host record carries the login: the player saves the watch position
# with it before it ends.
demo_end "$program" '{"id":"EXIT","user":"10001","cookie":"UID=10001_demo"}'

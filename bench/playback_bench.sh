#!/usr/bin/env bash
# Real-time playback benchmark: a generated 60 s 1080p30 H.264/AAC clip that
# flashes white and beeps every 2 s, played by the engine (bench/
# playback_bench) and by `ffplay -autoexit`, both in a 1280x720 window under
# Xvfb with sound into a PulseAudio null sink. Reports CPU time per second
# of playback, peak memory, time from open to the first picture, seek-to-
# picture latency, pictures shown against source frames, and the A/V offset
# at each flash (the engine's timing log against the sink's monitor).
#   bench/playback_bench.sh BUILD_DIR
# BUILD_DIR holds bench/playback_bench (a release build with KESTU_BENCH).
set -euo pipefail
build=${1:?usage: playback_bench.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
driver=$build/bench/playback_bench
[ -x "$driver" ] || { echo "no $driver: build the bench target first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }

media=$build/bench-media
clip=$media/flashbeep_1080p30_60s.mp4
mkdir -p "$media"
if [ ! -s "$clip" ]; then
    echo "making $clip"
    ffmpeg -hide_banner -loglevel error -nostdin -y \
        -f lavfi -i "testsrc2=s=1920x1080:r=30:d=60,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t+1,2),0.03)'" \
        -f lavfi -i "aevalsrc='if(lt(mod(t+1,2),0.05),0.8*sin(2*PI*1000*t),0)':s=48000:d=60" \
        -c:v libx264 -preset veryfast -crf 20 -g 60 -pix_fmt yuv420p -c:a aac -b:a 128k -ac 2 \
        -movflags +faststart "$clip.part.mp4"
    mv "$clip.part.mp4" "$clip"
fi
frames=1800

scratch=$(mktemp -d /tmp/kestu-playbench.XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$scratch/display")"
mkdir -m 700 "$scratch/pulse"
XDG_RUNTIME_DIR="$scratch/pulse" HOME="$scratch/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --load="module-native-protocol-unix socket=$scratch/pulse/native auth-anonymous=1" \
    --load="module-null-sink sink_name=null" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$scratch/pulse/native" ] && break; sleep 0.1; done
export PULSE_SERVER="unix:$scratch/pulse/native" SDL_AUDIODRIVER=pulseaudio
# Silence at low latency keeps the null sink running in small blocks.
pacat -d null --raw --format=s16le --rate=48000 --channels=2 --latency-msec=20 </dev/zero &
pids+=($!)
sleep 1

# "user sys peak_kib wall" of one command.
timed() { /usr/bin/time -f "%U %S %M %e" -o "$scratch/time" "$@" >/dev/null 2>"$scratch/stderr" || { cat "$scratch/stderr" >&2; return 1; }; cat "$scratch/time"; }

echo "== engine, full playback"
python3 "$here/avsync.py" capture null "$scratch/cap" &
cap=$!
read -r eu es em ew < <(timed "$driver" "$clip" "$scratch/engine.log")
kill -TERM "$cap"; wait "$cap" || true
open=$(awk '$1=="open"{print $2}' "$scratch/engine.log")
first=$(awk '$1=="first"{print $2}' "$scratch/engine.log")
distinct=$(awk '$1=="shown"{print $3}' "$scratch/engine.log" | sort -un | wc -l)
python3 "$here/avsync.py" analyse "$scratch/engine.log" "$scratch/cap" || true

echo "== engine, seeks"
timed "$driver" "$clip" "$scratch/seeks.log" --seeks >/dev/null
seeks=$(awk '$1=="seek"{printf "%s s: %.0f ms  ", $2/1000, $3}' "$scratch/seeks.log")

echo "== engine, no display"
read -r nu ns nm nw < <(timed "$driver" "$clip" "$scratch/nodisplay.log" --no-display)

echo "== ffplay"
read -r fu fs fm fw < <(timed ffplay -autoexit -loglevel error -x 1280 -y 720 "$clip")

awk -v nu="$nu" -v ns="$ns" -v nw="$nw" -v eu="$eu" -v es="$es" -v em="$em" -v ew="$ew" -v fu="$fu" -v fs="$fs" -v fm="$fm" -v fw="$fw" \
    -v open="$open" -v first="$first" -v distinct="$distinct" -v frames="$frames" 'BEGIN {
    printf "%-34s %12s %12s\n", "", "engine", "ffplay"
    printf "%-34s %12.3f %12.3f\n", "CPU s per s of playback", (eu + es) / ew, (fu + fs) / fw
    printf "%-34s %12.3f %12s\n", "  of which without the picture", (nu + ns) / nw, ""
    printf "%-34s %12.1f %12.1f\n", "peak memory (MiB)", em / 1024, fm / 1024
    printf "%-34s %12.1f %12.1f\n", "wall time (s)", ew, fw
    printf "%-34s %12.0f %12s\n", "open to first picture (ms)", first - open, "n/a"
    printf "%-34s %7d/%4d %12s\n", "distinct pictures shown / frames", distinct, frames, "n/a"
}'
echo "seek to picture: $seeks"

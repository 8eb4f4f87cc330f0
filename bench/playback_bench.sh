#!/usr/bin/env bash
# Real-time playback benchmark: generated H.264/AAC clips that flash white
# and beep every 2 s, played by the engine (bench/playback_bench) and by
# `ffplay -autoexit`, both in a 1280x720 window under Xvfb with sound into
# a PulseAudio null sink, one after the other in the same run. Reports per
# clip CPU time per second of playback, peak memory, pictures shown against
# source frames and the A/V offset at each flash (the engine's timing log
# against the sink's monitor); for the first clip also the time from open
# to the first picture and the seek-to-picture latency.
#   bench/playback_bench.sh BUILD_DIR [CLIP...]
# CLIP is one of 1080p30 (60 s, the default first), 1080p60 and 2160p30
# (30 s each); all three by default. KESTU_BENCH_RUNS=N plays each clip N
# times (engine and ffplay alternating) and reports the medians.
# BUILD_DIR holds bench/playback_bench (a release build with KESTU_BENCH).
set -euo pipefail
build=${1:?usage: playback_bench.sh BUILD_DIR [1080p30|1080p60|2160p30 ...]}
shift
clips=("$@")
[ ${#clips[@]} -gt 0 ] || clips=(1080p30 1080p60 2160p30)
runs=${KESTU_BENCH_RUNS:-1}
here=$(cd "$(dirname "$0")" && pwd)
driver=$build/bench/playback_bench
[ -x "$driver" ] || { echo "no $driver: build the bench target first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }

media=$build/bench-media
mkdir -p "$media"
# "PATH FRAMES" of a clip, made on first use.
clip_file() {
    local w h fps secs
    case $1 in
    1080p30) w=1920 h=1080 fps=30 secs=60 ;;
    1080p60) w=1920 h=1080 fps=60 secs=30 ;;
    2160p30) w=3840 h=2160 fps=30 secs=30 ;;
    *) echo "unknown clip $1" >&2; return 1 ;;
    esac
    local out=$media/flashbeep_${1}_${secs}s.mp4
    if [ ! -s "$out" ]; then
        echo "making $out" >&2
        ffmpeg -hide_banner -loglevel error -nostdin -y \
            -f lavfi -i "testsrc2=s=${w}x${h}:r=$fps:d=$secs,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t+1,2),0.03)'" \
            -f lavfi -i "aevalsrc='if(lt(mod(t+1,2),0.05),0.8*sin(2*PI*1000*t),0)':s=48000:d=$secs" \
            -c:v libx264 -preset veryfast -crf 20 -g $((2 * fps)) -pix_fmt yuv420p -c:a aac -b:a 128k -ac 2 \
            -movflags +faststart "$out.part.mp4"
        mv "$out.part.mp4" "$out"
    fi
    echo "$out $((fps * secs))"
}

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
# The median of the numbers on standard input ("n/a" for none).
median() { sort -g | awk '{v[NR] = $1} END {if (!NR) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

results=$scratch/results   # "CLIP KEY VALUE" lines
for name in "${clips[@]}"; do
    read -r clip frames < <(clip_file "$name")
    for run in $(seq "$runs"); do
        echo "== $name, run $run: engine"
        python3 "$here/avsync.py" capture null "$scratch/cap" &
        cap=$!
        read -r eu es em ew < <(timed "$driver" "$clip" "$scratch/engine.log")
        kill -TERM "$cap"; wait "$cap" || true
        sync_line=$(python3 "$here/avsync.py" analyse "$scratch/engine.log" "$scratch/cap" || true)
        echo "$sync_line"
        {
            echo "$name cpu $(awk -v u="$eu" -v s="$es" -v w="$ew" 'BEGIN {print (u + s) / w}')"
            echo "$name mem $(awk -v m="$em" 'BEGIN {print m / 1024}')"
            echo "$name shown $(awk '$1=="shown"{print $3}' "$scratch/engine.log" | sort -un | wc -l)"
            echo "$name first $(awk '$1=="open"{o=$2} $1=="first"{f=$2} END {print f - o}' "$scratch/engine.log")"
            sed -n 's/.*|p95| \([0-9.]*\), |max| \([0-9.]*\).*/p95 \1\nmax \2/p' <<<"$sync_line" | sed "s/^/$name /"
        } >>"$results"

        echo "== $name, run $run: engine without the picture"
        read -r nu ns nm nw < <(timed "$driver" "$clip" "$scratch/nodisplay.log" --no-display)
        echo "$name nodisplay $(awk -v u="$nu" -v s="$ns" -v w="$nw" 'BEGIN {print (u + s) / w}')" >>"$results"
        echo "$name nodisplaymem $(awk -v m="$nm" 'BEGIN {print m / 1024}')" >>"$results"

        echo "== $name, run $run: ffplay"
        read -r fu fs fm fw < <(timed ffplay -autoexit -loglevel error -x 1280 -y 720 "$clip")
        echo "$name ffcpu $(awk -v u="$fu" -v s="$fs" -v w="$fw" 'BEGIN {print (u + s) / w}')" >>"$results"
        echo "$name ffmem $(awk -v m="$fm" 'BEGIN {print m / 1024}')" >>"$results"
    done
    echo "$name frames $frames" >>"$results"
done

first=${clips[0]}
read -r clip _ < <(clip_file "$first")
echo "== $first: engine, seeks"
timed "$driver" "$clip" "$scratch/seeks.log" --seeks >/dev/null
seeks=$(awk '$1=="seek"{printf "%s s: %.0f ms  ", $2/1000, $3}' "$scratch/seeks.log")

m() { awk -v c="$1" -v k="$2" '$1==c && $2==k {print $3}' "$results" | median; }
echo
echo "medians of $runs run(s) per clip, 1280x720 window"
for name in "${clips[@]}"; do
    echo
    printf "%-34s %12s %12s\n" "$name" "engine" "ffplay"
    printf "%-34s %12.3f %12.3f\n" "CPU s per s of playback" "$(m "$name" cpu)" "$(m "$name" ffcpu)"
    printf "%-34s %12.3f %12s\n" "  of which without the picture" "$(m "$name" nodisplay)" ""
    printf "%-34s %12.1f %12.1f\n" "peak memory (MiB)" "$(m "$name" mem)" "$(m "$name" ffmem)"
    printf "%-34s %12.1f %12s\n" "  without the picture" "$(m "$name" nodisplaymem)" ""
    printf "%-34s %12s %12s\n" "distinct pictures shown / frames" "$(m "$name" shown)/$(m "$name" frames)" "n/a"
    printf "%-34s %12s %12s\n" "A/V offset abs p95 / max (ms)" "$(m "$name" p95) / $(m "$name" max)" "n/a"
    [ "$name" = "$first" ] && printf "%-34s %12.0f %12s\n" "open to first picture (ms)" "$(m "$name" first)" "n/a"
done
echo
echo "seek to picture ($first): $seeks"

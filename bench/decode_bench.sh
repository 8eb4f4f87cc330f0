#!/usr/bin/env bash
# Free-running decode benchmark: the engine's demux and decode path on a
# generated 1080p H.264/AAC clip against `ffmpeg -threads N -i FILE -f null -`
# with the same decoder thread count. Reports the median wall time, CPU time
# (user + system) and peak memory of each, and the engine/ffmpeg ratios.
#   bench/decode_bench.sh BUILD_DIR [THREADS] [RUNS] [SECONDS]
# BUILD_DIR holds bench/decode_bench (a release build with KESTU_BENCH).
set -euo pipefail
build=${1:?usage: decode_bench.sh BUILD_DIR [THREADS] [RUNS] [SECONDS]}
threads=${2:-6}
runs=${3:-5}
seconds=${4:-20}
driver=$build/bench/decode_bench
[ -x "$driver" ] || { echo "no $driver: build the bench target first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }

media=$build/bench-media
clip=$media/h264_1080p_${seconds}s.mp4
mkdir -p "$media"
if [ ! -s "$clip" ]; then
    echo "making $clip"
    ffmpeg -hide_banner -loglevel error -nostdin -y \
        -f lavfi -i "testsrc2=s=1920x1080:r=30:d=$seconds" -f lavfi -i "sine=f=440:r=48000:d=$seconds" \
        -c:v libx264 -preset veryfast -crf 20 -g 60 -pix_fmt yuv420p -c:a aac -b:a 128k -ac 2 \
        -movflags +faststart "$clip.part.mp4"
    mv "$clip.part.mp4" "$clip"
fi

# One run under GNU time: "wall cpu peak_kib".
measure() {
    local out
    out=$(mktemp)
    /usr/bin/time -o "$out" -f "%e %U %S %M" "$@" >/dev/null 2>&1
    tail -n 1 "$out" | awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }'
    rm -f "$out"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A wall cpu mem
for tool in engine ffmpeg; do
    results=()
    for ((i = 0; i < runs; i++)); do
        if [ "$tool" = engine ]; then
            results+=("$(measure "$driver" "$clip" "$threads")")
        else
            results+=("$(measure ffmpeg -hide_banner -nostdin -threads "$threads" -i "$clip" -f null -)")
        fi
    done
    wall[$tool]=$(printf '%s\n' "${results[@]}" | awk '{ print $1 }' | median)
    cpu[$tool]=$(printf '%s\n' "${results[@]}" | awk '{ print $2 }' | median)
    mem[$tool]=$(printf '%s\n' "${results[@]}" | awk '{ print $3 }' | sort -n | tail -n 1)
done

echo "clip: $clip, decoder threads: $threads, runs: $runs (medians; peak memory is the largest)"
printf '%-8s %10s %10s %12s\n' tool "wall s" "cpu s" "peak MiB"
for tool in engine ffmpeg; do
    printf '%-8s %10.3f %10.3f %12.1f\n' "$tool" "${wall[$tool]}" "${cpu[$tool]}" "$(awk -v k="${mem[$tool]}" 'BEGIN { print k / 1024 }')"
done
awk -v we="${wall[engine]}" -v wf="${wall[ffmpeg]}" -v ce="${cpu[engine]}" -v cf="${cpu[ffmpeg]}" \
    -v me="${mem[engine]}" -v mf="${mem[ffmpeg]}" \
    'BEGIN { printf "ratio engine/ffmpeg: wall %.3f  cpu %.3f  peak memory %.3f\n", we / wf, ce / cf, me / mf }'

if command -v hyperfine >/dev/null; then
    hyperfine --warmup 1 --runs "$runs" -N \
        "$driver $clip $threads" "ffmpeg -hide_banner -nostdin -loglevel error -threads $threads -i $clip -f null -"
fi

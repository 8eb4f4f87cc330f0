#!/usr/bin/env bash
# Memory of an HLS master playlist of many variants: the engine's demux and
# decode path (bench/decode_bench, frames taken at once) plays a generated
# 640x360 H.264/AAC stream of 2-s segments from the stand-in service over
# loopback, once through one variant's own playlist and once through a
# master playlist of VARIANTS variants of it. Reports the peak resident
# memory (GNU time) and wall time of each. With KESTU_BENCH_TLS=1 the
# stream comes over https (the stand-in's TLS port, its authority named in
# the client configuration's ca_file).
#   bench/hls_bench.sh BUILD_DIR [VARIANTS] [SECONDS] [RUNS]
# BUILD_DIR holds bench/decode_bench (a release build with KESTU_BENCH).
set -euo pipefail
build=$(cd "${1:?usage: hls_bench.sh BUILD_DIR [VARIANTS] [SECONDS] [RUNS]}" && pwd)
variants=${2:-100}
seconds=${3:-20}
runs=${4:-3}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
driver=$build/bench/decode_bench
[ -x "$driver" ] || { echo "no $driver: build the bench target first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }
for tool in ffmpeg python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

scratch=$(mktemp -d /tmp/kestu-hls-bench.XXXXXX)
service_pid=
cleanup() {
    [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

media=$scratch/media
mkdir -p "$media"
ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "testsrc2=s=640x360:r=25:d=$seconds" -f lavfi -i "sine=f=440:r=44100:d=$seconds" \
    -c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p -c:a aac -b:a 64k \
    -f hls -hls_time 2 -hls_list_size 0 -hls_segment_filename "$media/seg%03d.ts" "$media/base.m3u8"

# Each variant names the segments by names of its own (links), as distinct
# renditions would.
python3 - "$media" "$variants" <<'EOF'
import os, sys
media, count = sys.argv[1], int(sys.argv[2])
base = [l.strip() for l in open(os.path.join(media, "base.m3u8"))]
master = ["#EXTM3U", "#EXT-X-VERSION:3"]
for v in range(count):
    lines = []
    for line in base:
        if line.endswith(".ts"):
            name = "v%03d_%s" % (v, line)
            os.symlink(os.path.join(media, line), os.path.join(media, name))
            line = name
        lines.append(line)
    open(os.path.join(media, "v%03d.m3u8" % v), "w").write("\n".join(lines) + "\n")
    master += ["#EXT-X-STREAM-INF:BANDWIDTH=%d,RESOLUTION=640x360" % (2000000 - v * 1000), "v%03d.m3u8" % v]
open(os.path.join(media, "master.m3u8"), "w").write("\n".join(master) + "\n")
EOF

tls_args=()
port_file=$scratch/port
if [ -n "${KESTU_BENCH_TLS:-}" ]; then
    tls_args=(--tls-port 0 --tls-port-file "$scratch/tls-port" --make-certs "$scratch/certs")
    port_file=$scratch/tls-port
fi
python3 "$source_dir/tools/service/kestu_service.py" --port 0 --port-file "$scratch/port" --media "$media" \
    "${tls_args[@]}" 2>"$scratch/service.log" &
service_pid=$!
for _ in $(seq 300); do [ -s "$port_file" ] && break; sleep 0.1; done
[ -s "$port_file" ] || { echo "the stand-in service did not start" >&2; exit 1; }
base="http://127.0.0.1:$(head -n1 "$port_file")/media"
if [ -n "${KESTU_BENCH_TLS:-}" ]; then
    base="https://127.0.0.1:$(head -n1 "$port_file")/media"
    printf '[General]\nca_file=%s\n' "$scratch/certs/ca.pem" >"$scratch/service.conf"
    export KESTU_SERVICE_CONFIG=$scratch/service.conf
fi

# One run under GNU time: "wall peak_kib".
measure() {
    local out
    out=$(mktemp)
    /usr/bin/time -o "$out" -f "%e %M" "$driver" "$1" 6 >/dev/null 2>&1 || echo "run failed: $1" >&2
    tail -n 1 "$out"
    rm -f "$out"
}

printf '%-28s %10s %12s\n' input "wall s" "peak MiB"
for input in v000.m3u8 master.m3u8; do
    for ((i = 0; i < runs; i++)); do
        measure "$base/$input"
    done | sort -k2 -n | tail -n 1 | awk -v name="$input" '{ printf "%-28s %10.2f %12.1f\n", name, $1, $2 / 1024 }'
done
echo "(largest peak of $runs runs; master.m3u8 has $variants variants of ${seconds} s)"

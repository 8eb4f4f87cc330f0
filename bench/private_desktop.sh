# Sourced by the benchmarks that play: private folders under $scratch (made
# here, removed on exit with every process in $pids), a private X server
# and a PulseAudio server with a null sink "null" (DISPLAY, PULSE_SERVER).
#   source bench/private_desktop.sh NAME
scratch=$(mktemp -d "/tmp/kestu-$1.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch"/{tmp,run,config,data,cache,home,media}
chmod 700 "$scratch/run"
export TMPDIR=$scratch/tmp XDG_RUNTIME_DIR=$scratch/run XDG_CONFIG_HOME=$scratch/config \
       XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache HOME=$scratch/home

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$scratch/display")"
pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --load="module-native-protocol-unix socket=$scratch/run/native auth-anonymous=1" \
    --load="module-null-sink sink_name=null" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$scratch/run/native" ] && break; sleep 0.1; done
export PULSE_SERVER=unix:$scratch/run/native

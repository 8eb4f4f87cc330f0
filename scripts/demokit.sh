# Sourced by the demos (run.sh, scripts/demo-*.sh) after they set $top and
# $build: private folders for the run, a private X server (and a null sound
# sink when asked) without a desktop, the stand-in service, the stand-in
# host with the viewer, the screenshot and the end.

# demo_begin SCREEN SECONDS_WITHOUT_DESKTOP SHOT_NAME [sound]
demo_begin() {
    demo=$(mktemp -d /tmp/kestu-demo.XXXXXX)
    demo_screen=$1
    pids=()
    trap demo_cleanup EXIT
    mkdir -p "$demo"/{tmp,run,config,data,cache,media}
    chmod 700 "$demo/run"
    export TMPDIR=$demo/tmp XDG_RUNTIME_DIR=$demo/run XDG_CONFIG_HOME=$demo/config \
           XDG_DATA_HOME=$demo/data XDG_CACHE_HOME=$demo/cache
    export PATH=$build/tools/hostbin:$PATH    # the stand-in host answers to "kestu"
    export KESTU_LOG_LEVEL=${KESTU_LOG_LEVEL:-1}
    seconds=${KESTU_DEMO_SECONDS:-15}
    shot=""
    if [ -z "${DISPLAY:-}" ]; then
        Xvfb -displayfd 3 -screen 0 "${demo_screen}x24" -nolisten tcp 3>"$demo/display" 2>/dev/null &
        pids+=($!)
        for _ in $(seq 100); do [ -s "$demo/display" ] && break; sleep 0.1; done
        export DISPLAY=":$(head -n1 "$demo/display")"
        if [ "${4:-}" = sound ]; then
            pulseaudio -n --daemonize=no --exit-idle-time=-1 \
                --load="module-native-protocol-unix socket=$demo/run/native auth-anonymous=1" \
                --load="module-null-sink sink_name=null" >/dev/null 2>&1 &
            pids+=($!)
            for _ in $(seq 100); do [ -S "$demo/run/native" ] && break; sleep 0.1; done
            export PULSE_SERVER=unix:$demo/run/native
        fi
        shot=${KESTU_DEMO_SHOT:-$top/$3}
        seconds=${KESTU_DEMO_SECONDS:-$2}
    fi
    export QT_QPA_PLATFORM=xcb
}

demo_cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$demo"
}

# demo_service [SERVICE ARGUMENTS...]: starts the stand-in service on the
# state in $demo/state.json, sets $base and points the viewers at it (lines
# on standard input are added to their service configuration).
demo_service() {
    echo "== starting the stand-in service"
    python3 tools/service/kestu_service.py --port 0 --port-file "$demo/port" --state "$demo/state.json" \
        "$@" 2>"$demo/service.log" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$demo/port" ] && break; sleep 0.1; done
    base=http://127.0.0.1:$(head -n1 "$demo/port")
    {
        echo "[General]"
        for key in api_base transcode_base upload_base thumb_base web_base; do echo "$key=$base"; done
        cat
    } > "$demo/service.conf"
    export KESTU_SERVICE_CONFIG=$demo/service.conf
}

# demo_viewer PROGRAM [CONNECT ARGUMENTS]: the stand-in host (its commands
# go to descriptor 3) and the viewer, which the host waits for.
demo_viewer() {
    mkfifo "$demo/host.in"
    kestu < "$demo/host.in" &
    pids+=($!)
    exec 3>"$demo/host.in"
    "$build/$1/$1" &
    viewer_pid=$!
    echo "connect $*" >&3
}

demo_shot() {
    if [ -n "$shot" ]; then
        ffmpeg -loglevel error -nostdin -y -f x11grab -video_size "$demo_screen" -i "$DISPLAY" -frames:v 1 "$shot" &&
            echo "== screenshot: $shot"
    fi
}

# demo_end PROGRAM EXIT_RECORD: the host's exit record, then the requests
# the stand-in service answered.
demo_end() {
    echo "send $2" >&3
    wait "$viewer_pid" && echo "== $1 ended" || echo "== $1 ended with $?"
    echo "quit" >&3
    exec 3>&-
    echo "== requests the service answered:"
    python3 - "$base" <<'PY'
import json, sys, urllib.request
for r in json.load(urllib.request.urlopen(sys.argv[1] + "/__admin/requests"))["requests"]:
    cookie = r["headers"].get("cookie", "-")
    print("  ", r["method"], r["path"][:60], r["query"][:70], "cookie:", cookie, r["reply_status"])
PY
}

#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole suite headlessly.
#   ./test.sh [ctest arguments...]     e.g. ./test.sh -R tst_communication
# With KESTU_TSAN=1 it builds with ThreadSanitizer instead (build-tsan), runs
# the build's self-check, then the tests named, without the fuzz targets
# (see README.md):
#   KESTU_TSAN=1 ./test.sh -R 'tst_media|tst_queue'
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD

./scripts/install-deps.sh

# KESTU_JOBS: parallel build and test jobs (default: one per core).
jobs=${KESTU_JOBS:-$(nproc)}
if [ -n "${KESTU_TSAN:-}" ]; then
    build=${KESTU_TEST_BUILD:-$top/build-tsan}
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTU_TSAN=ON -DKESTU_BENCH=OFF >/dev/null
else
    build=${KESTU_TEST_BUILD:-$top/build-test}
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTU_SANITIZE=ON >/dev/null
fi
cmake --build "$build" -j "$jobs"

# The libFuzzer targets, built with clang in a build of their own (only the
# targets and the libraries they link) and run for a few seconds each, so
# the documented fuzz build keeps working. Real runs: see README.md.
fuzzbuild=${KESTU_FUZZ_BUILD:-$top/build-fuzz}
if [ -n "${KESTU_TSAN:-}" ]; then
    :   # the fuzz targets run in the usual build only
elif command -v clang++ >/dev/null && command -v clang >/dev/null; then
    CC=clang CXX=clang++ cmake -S . -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTU_FUZZ=ON -DKESTU_SANITIZE=ON -DKESTU_BENCH=OFF >/dev/null
    cmake --build "$fuzzbuild" -j "$jobs" --target fuzz_targets
    fuzzrun=$(mktemp -d /tmp/kestu-fuzz.XXXXXX)
    for target in "$fuzzbuild"/tests/fuzz/fuzz_*; do
        case $target in *_smoke) continue ;; esac
        [ -f "$target" ] && [ -x "$target" ] || continue
        name=$(basename "$target")
        mkdir -p "$fuzzrun/$name"
        # New inputs go to the run's own folder; the fixed inputs of the
        # suite (tests/fuzz/seeds/NAME) are read as a start.
        seeds=$top/tests/fuzz/seeds/${name#fuzz_}
        [ -d "$seeds" ] || seeds=
        if ! (cd "$fuzzrun" && ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 KESTU_LOG_LEVEL=5 \
                LSAN_OPTIONS="suppressions=$top/tests/fuzz/lsan.supp:print_suppressions=0" \
                UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
                "$target" -max_total_time=5 \
                -artifact_prefix="$fuzzrun/$name-" "$fuzzrun/$name" ${seeds:+"$seeds"} >"$fuzzrun/$name.log" 2>&1); then
            tail -n 40 "$fuzzrun/$name.log" >&2
            echo "fuzz target $name failed; its input is kept in $fuzzrun" >&2
            exit 1
        fi
        grep -h "DONE" "$fuzzrun/$name.log" | sed "s/^/$name: /"
    done
    rm -rf "$fuzzrun"
else
    echo "clang is missing: the libFuzzer targets are not built" >&2
fi

scratch=$(mktemp -d /tmp/kestu-test.XXXXXX)
cleanup() {
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    [ -n "${PULSE_PID:-}" ] && kill "$PULSE_PID" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# Services for the whole run: one X server (the OpenGL widget tests, drawn
# by Mesa's software renderer) and one PulseAudio server with a null sink
# (the audio tests). Tests that need them skip when they are missing.
if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/xvfb.display" 2>"$scratch/xvfb.log" &
    XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$scratch/xvfb.display" ] && break; sleep 0.1; done
    if [ -s "$scratch/xvfb.display" ]; then
        export DISPLAY=":$(head -n1 "$scratch/xvfb.display")"
    else
        echo "Xvfb did not start; the OpenGL tests will be skipped" >&2
        unset DISPLAY
    fi
fi
if command -v pulseaudio >/dev/null; then
    pulse_dir="$scratch/pulse"
    mkdir -p "$pulse_dir" && chmod 700 "$pulse_dir"
    XDG_RUNTIME_DIR="$pulse_dir" HOME="$pulse_dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --load="module-native-protocol-unix socket=$pulse_dir/native auth-anonymous=1" \
        --load="module-null-sink sink_name=null" >"$pulse_dir/log" 2>&1 &
    PULSE_PID=$!
    for _ in $(seq 100); do [ -S "$pulse_dir/native" ] && break; sleep 0.1; done
    if [ -S "$pulse_dir/native" ]; then
        export PULSE_SERVER="unix:$pulse_dir/native"
    else
        echo "PulseAudio did not start; the audio output tests will be skipped" >&2
        unset PULSE_SERVER
    fi
fi

export KESTU_TEST_SCRATCH=$scratch
# ThreadSanitizer: a race fails its test; what Qt and FFmpeg do inside
# themselves is not reported (tests/tsan/tsan.supp).
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$top/tests/tsan/tsan.supp:ignore_noninstrumented_modules=1:second_deadlock_stack=1:history_size=4}
if [ -n "${KESTU_TSAN:-}" ]; then
    # ALSA's device list loads its modules hundreds of times, and the
    # sanitizer scans every loaded library at each load: seconds per audio
    # device opened. Sound goes through PulseAudio; ALSA lists nothing.
    : >"$scratch/alsa.conf"
    export ALSA_CONFIG_PATH=$scratch/alsa.conf
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/lsan.supp:print_suppressions=0}
export KESTU_LOG_LEVEL=${KESTU_LOG_LEVEL:-3}

if [ -n "${KESTU_TSAN:-}" ]; then
    # The build's view of Qt first (tests/tsan/selfcheck): a run in which a
    # known race goes unreported proves nothing.
    ctest --test-dir "$build" -j "$jobs" --output-on-failure -L tsan_selfcheck
    ctest --test-dir "$build" -j "$jobs" --output-on-failure -LE tsan_selfcheck "$@"
else
    # The build's leak check first (tests/lsan/selfcheck): a run in which a
    # lost block of ours goes unreported, or a system library's kept block
    # is reported, proves nothing.
    ctest --test-dir "$build" -j "$jobs" --output-on-failure -L lsan_selfcheck
    ctest --test-dir "$build" -j "$jobs" --output-on-failure -LE lsan_selfcheck "$@"
fi

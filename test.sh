#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole suite headlessly.
#   ./test.sh [ctest arguments...]     e.g. ./test.sh -R tst_communication
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD

./scripts/install-deps.sh

build=${KESTU_TEST_BUILD:-$top/build-test}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTU_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"

scratch=$(mktemp -d /tmp/kestu-test.XXXXXX)
cleanup() {
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    [ -n "${PULSE_PID:-}" ] && kill "$PULSE_PID" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

export KESTU_TEST_SCRATCH=$scratch
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/lsan.supp:print_suppressions=0}
export KESTU_LOG_LEVEL=${KESTU_LOG_LEVEL:-3}

ctest --test-dir "$build" -j "$jobs" --output-on-failure "$@"

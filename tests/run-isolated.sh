#!/usr/bin/env bash
# Runs one test with private temporary, runtime, cache, data and config
# folders, so that lock files, local-socket names and settings of parallel
# tests never meet: run-isolated.sh NAME COMMAND [ARGS...]
set -euo pipefail
name=$1; shift
# Without a scratch folder named (./test.sh names one per run), each build's
# tests get their own: a plain ctest of another build (another checkout) on
# the machine running the same test at the same time would otherwise empty
# this one's folders under it.
build_key=$(printf '%s' "$1" | cksum | cut -d' ' -f1)
root=${KESTU_TEST_SCRATCH:-${TMPDIR:-/tmp}/kestu-tests/$build_key}/$name
rm -rf "$root"
mkdir -p "$root"/{tmp,run,cache,data,config,home}
chmod 700 "$root/run"
export TMPDIR="$root/tmp" XDG_RUNTIME_DIR="$root/run" XDG_CACHE_HOME="$root/cache" \
       XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" HOME="$root/home"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Without a session bus named, the D-Bus library would start one itself
# (fork, then look around in the child before its exec): in a sanitizer
# build another thread may hold the allocator's lock at the fork, and the
# child, and the program waiting for it, then hang for good. A test that
# wants a bus runs under dbus-run-session, which names its own.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=$root/run/no-bus}
# Allocations of system libraries that live until the process ends.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
# A suite started as a background job of a script has SIGINT ignored, and
# an ignored signal stays ignored in every child: the viewers keep it so
# (a signal ignored at their start is left alone), and the tests that end
# a viewer by SIGINT would wait for an end that never comes.
exec env --default-signal=INT "$@"

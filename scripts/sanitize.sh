#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/
# and runs the whole test suite offscreen with leak checking on; any report fails the run.
# Extra arguments go to ctest (e.g. -R tst_api_client).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${XIANYUE_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DXIANYUE_SANITIZE=ON -DXIANYUE_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -- -j"$(nproc)"
# Suppressions name library bugs only (Qt, fontconfig, ...), never this project's code.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 1200 "$@"

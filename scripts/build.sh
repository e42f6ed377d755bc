#!/usr/bin/env bash
# Configures (once) and builds the whole project into build/ with Ninja.
# Extra arguments go to cmake at configure time, e.g. -DXIANYUE_API_BASE=https://api.example.com/api
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${XIANYUE_BUILD_DIR:-$root/build}"
# Compile-cache keys hold paths relative to the checkout, so a clone in another folder (CI, a
# second work tree) hits the same cache entries.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
if [ ! -f "$build/build.ninja" ] || [ $# -gt 0 ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
fi
cmake --build "$build" -- -j"$(nproc)"

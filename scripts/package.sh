#!/usr/bin/env bash
# Builds the program and makes its packages with CPack into build/packages/: on Linux the Debian
# packages xianyue-desktop and xianyue-service. Extra arguments go to cmake at configure time,
# e.g. the updater's settings:
#   scripts/package.sh -DXIANYUE_UPDATER_ENDPOINTS=https://... -DXIANYUE_UPDATER_PUBKEY=RWQ...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${XIANYUE_BUILD_DIR:-$root/build}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
if [ ! -f "$build/build.ninja" ] || [ $# -gt 0 ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
fi
cmake --build "$build" --target xianyue-desktop xianyue-service -- -j"$(nproc)"
cd "$build"
cpack --config CPackConfig.cmake -B "$build" >/dev/null
ls -1 "$build"/packages/*.deb 2>/dev/null || ls -1 "$build"/packages/

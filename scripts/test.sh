#!/usr/bin/env bash
# Sets up, builds and runs every test offscreen through CTest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
# The Windows code paths are not built on Linux; this fails when one of them no longer compiles.
"$root/scripts/check-windows.sh"
# The host is a library under the client, and only the composition in client/app includes the app.
"$root/scripts/check-layers.sh"
"$root/scripts/check-coroutines.sh"
"$root/scripts/build.sh"
cd "${XIANYUE_BUILD_DIR:-$root/build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 600

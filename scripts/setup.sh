#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent: when everything is present it says nothing and changes nothing.
set -euo pipefail

packages=(
    # build tools
    cmake ninja-build ccache g++ pkg-config
    # the Windows cross compiler that type-checks the Windows-only sources (scripts/check-windows.sh)
    g++-mingw-w64-x86-64-posix
    # Qt 6 and the libraries the program links
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev qt6-httpserver-dev
    # Qt Charts (the workbench dashboards) needs the OpenGL module's CMake files
    libqt6opengl6-dev
    libqt6sql6-sqlite qcoro-qt6-dev libqrencode-dev libquazip1-qt6-dev libsodium-dev
    # the updater tests cross-check signatures with the reference tool
    minisign
    # scripts/package.sh: the Debian packages' library dependencies
    dpkg-dev
    libgl-dev
    # the local service renders uploaded PDFs to pictures
    qt6-pdf-dev
    # the customer detail plays call recordings
    qt6-multimedia-dev
    # fonts so Chinese text renders, and a virtual display for screenshots
    fonts-noto-cjk xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

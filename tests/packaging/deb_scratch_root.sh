#!/usr/bin/env bash
# Makes the Debian packages of this build, unpacks them into a scratch root with dpkg-deb -x and
# starts the installed program offscreen until its login view has been painted; the installed
# service must answer --help. Checks the desktop entry and icon are where the menu looks.
#   deb_scratch_root.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack --config CPackConfig.cmake -B "$work/cpack" \
    -D CPACK_OUTPUT_FILE_PREFIX="$work/out" >"$work/cpack.log") || {
    cat "$work/cpack.log" >&2
    exit 1
}
desktop_deb="$(ls "$work"/out/xianyue-desktop_*.deb)"
service_deb="$(ls "$work"/out/xianyue-service_*.deb)"
mkdir "$work/root"
dpkg-deb -x "$desktop_deb" "$work/root"
dpkg-deb -x "$service_deb" "$work/root"

for file in usr/bin/xianyue-desktop usr/bin/xianyue-service \
    usr/share/applications/xianyue-desktop.desktop \
    usr/share/icons/hicolor/scalable/apps/xianyue-desktop.svg; do
    [ -e "$work/root/$file" ] || { echo "missing in the packages: /$file" >&2; exit 1; }
done
grep -qx 'Exec=xianyue-desktop' "$work/root/usr/share/applications/xianyue-desktop.desktop"
grep -qx 'Icon=xianyue-desktop' "$work/root/usr/share/applications/xianyue-desktop.desktop"
version="$(dpkg-deb -f "$desktop_deb" Version)"
[ "$version" = "$(dpkg-deb -f "$service_deb" Version)" ] || { echo "versions differ" >&2; exit 1; }

home="$work/home"
mkdir -p "$home"
output="$(env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/data" \
    XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home" \
    QT_QPA_PLATFORM=offscreen XIANYUE_STARTUP_PROBE=xianyue::app::LoginView \
    timeout 60 "$work/root/usr/bin/xianyue-desktop" 2>"$work/desktop.log")" || {
    cat "$work/desktop.log" >&2
    exit 1
}
echo "$output" | grep -q '^startup-probe ' || { echo "no login view: $output" >&2; exit 1; }
"$work/root/usr/bin/xianyue-service" --help | grep -q -- '--updates'
echo "deb_scratch_root: version $version installed and started"

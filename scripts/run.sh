#!/usr/bin/env bash
# Sets up, builds and runs the program against the local service with its demo data.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
bin="${XIANYUE_BUILD_DIR:-$root/build}/bin"
port="${XIANYUE_SERVICE_PORT:-18080}"

service_pid=""
if [ -x "$bin/xianyue-service" ]; then
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        "$bin/xianyue-service" --port "$port" &
        service_pid=$!
        for _ in $(seq 1 100); do
            (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
            sleep 0.1
        done
    fi
fi
trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true' EXIT

"$bin/xianyue-desktop" "$@"

#!/usr/bin/env bash
# Fails when a lower layer includes a higher one: the host library includes nothing of client/,
# and only client/app (the composition) includes client/app.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
found=0
if grep -rn --include='*.cpp' --include='*.h' '#include "client/' host; then
    echo "check-layers: host/ includes client/ (above)" >&2
    found=1
fi
if grep -rn --include='*.cpp' --include='*.h' '#include "client/app/' client | grep -v '^client/app/'; then
    echo "check-layers: a client area includes client/app (above)" >&2
    found=1
fi
exit "$found"

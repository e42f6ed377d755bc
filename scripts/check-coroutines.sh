#!/usr/bin/env bash
# GCC 12 miscompiles two shapes of co_await: its value assigned to an existing object, and a
# co_await inside a conditional expression (the value is lost or destroyed twice). Write
# `auto value = co_await ...; target = std::move(value);` and an if/else instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
status=0
if grep -rnE --include='*.cpp' --include='*.h' \
    '^\s*[A-Za-z_][A-Za-z0-9_.>-]*(\[[^]]*\])?\s*=\s*co_await\b' client host service; then
    echo "check-coroutines: an awaited value assigned to an existing object (above)" >&2
    status=1
fi
if grep -rnE --include='*.cpp' --include='*.h' '(\?|:)\s*co_await\b' client host service; then
    echo "check-coroutines: co_await inside a conditional expression (above)" >&2
    status=1
fi
exit "$status"

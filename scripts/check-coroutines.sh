#!/usr/bin/env bash
# GCC 12 miscompiles two shapes of co_await: its value assigned to an existing object, and a
# co_await inside a conditional expression (the value is lost or destroyed twice). Write
# `auto value = co_await ...; target = std::move(value);` and an if/else instead. It also destroys
# a braced temporary built in the arguments of an awaited call twice: name the argument first.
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
# perl is part of every Debian system; the arguments of a call can span lines.
if find client host service -name '*.cpp' -o -name '*.h' | sort | xargs perl -0777 -ne '
    while (/co_await\s+[\w:.>-]+\s*(\((?:[^()]++|(?1))*\))/g) {
        my ($args, $at) = ($1, $-[0]);
        next if $args =~ /\]\s*(\([^)]*\))?\s*(mutable\s*)?\{/;   # a lambda body
        next unless $args =~ /(^\(|,)\s*\{|\w\{/;
        my $line = 1 + (substr($_, 0, $at) =~ tr/\n//);
        print "$ARGV:$line: braced temporary in an awaited call\n";
        $found = 1;
    }
    END { exit($found ? 0 : 1) }'; then
    echo "check-coroutines: a braced temporary in the arguments of an awaited call (above)" >&2
    status=1
fi
exit "$status"

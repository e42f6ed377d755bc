#!/usr/bin/env bash
# Runs one libFuzzer target for a while: scripts/fuzz.sh NAME SECONDS [libFuzzer options...]
# NAME is a target of fuzz/ without its "fuzz_" prefix (json_answer, records, csv_builder,
# csv_import, xlsx_reader, rich_text, receipt, stored_records). The committed seed corpus in
# fuzz/corpus/NAME is read; new inputs go to build-fuzz/corpus/NAME, so the repository only
# changes when someone copies a useful one in. A finding stops the run with its input saved in
# build-fuzz/findings/ and a non-zero exit.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
name="${1:?usage: scripts/fuzz.sh NAME SECONDS [libFuzzer options...]}"
seconds="${2:-600}"
shift $(( $# >= 2 ? 2 : $# ))
build="${XIANYUE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
compiler="$(command -v clang++-14 || command -v clang++ || true)"
if [ -z "$compiler" ]; then
    echo "clang++ is needed for the fuzz targets (Debian: apt-get install clang libclang-rt-14-dev)" >&2
    exit 2
fi
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER="$compiler" -DXIANYUE_FUZZ=ON \
        -DBUILD_TESTING=OFF -DXIANYUE_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target "fuzz_$name" -- -j"$(nproc)"
mkdir -p "$build/corpus/$name" "$build/findings"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
exec "$build/bin/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$build/findings/$name-" "$@" \
    "$build/corpus/$name" "$root/fuzz/corpus/$name"

#!/usr/bin/env bash
# Runs one fuzz target for a given time: fuzz/run.sh TARGET SECONDS [libFuzzer options...]
#
# Builds the libFuzzer programs with clang in build/fuzz-clang first (unless
# ZV_FUZZ_BUILD_DIR names a build that has them). New inputs go to a work
# folder (ZV_FUZZ_WORK_DIR, default build/fuzz-work/TARGET), seeded from
# fuzz/corpus/TARGET and fuzz/regressions/TARGET, which are only read; an
# input that breaks a property or crashes is written there as crash-*, and
# the script exits non-zero. Keep a reproducer by copying it to
# fuzz/regressions/TARGET/ under a name that says what it shows.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  echo "targets: $(cd "$here/targets" && ls *.cpp | sed 's/\.cpp$//' | tr '\n' ' ')" >&2
  exit 2
fi
target="$1"
seconds="$2"
shift 2
if [ ! -f "$here/targets/$target.cpp" ]; then
  echo "no fuzz target '$target' (fuzz/targets/$target.cpp)" >&2
  exit 2
fi

build="${ZV_FUZZ_BUILD_DIR:-}"
if [ -z "$build" ]; then
  build="$root/build/fuzz-clang"
  cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_FUZZ=ON \
    -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCHMARKS=OFF -DZV_BUILD_APP=OFF -DZV_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$build" -j"${ZV_FUZZ_BUILD_JOBS:-4}" --target "fuzz_$target" >/dev/null
fi
build="$(cd "$build" && pwd)"
program="$build/fuzz/fuzz_$target"
[ -x "$program" ] || { echo "$program was not built" >&2; exit 1; }

work="${ZV_FUZZ_WORK_DIR:-$root/build/fuzz-work}/$target"
mkdir -p "$work/corpus" "$work/artifacts"
seeds=()
for d in "$here/corpus/$target" "$here/regressions/$target"; do
  [ -d "$d" ] && seeds+=("$d")
done

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$work"
exec "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "${seeds[@]}"

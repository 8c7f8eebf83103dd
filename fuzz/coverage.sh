#!/usr/bin/env bash
# Line coverage of a fuzz target's own source files over its corpus:
# fuzz/coverage.sh TARGET [CORPUS_DIR...]
#
# Builds the targets with clang's source-based coverage in
# build/fuzz-coverage, runs each input of the given folders once (default:
# the work corpus of fuzz/run.sh, build/fuzz-work/TARGET/corpus, with the
# seeds and reproducers) and prints llvm-cov's report for the files the
# target exercises.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
[ $# -ge 1 ] || { echo "usage: $0 TARGET [CORPUS_DIR...]" >&2; exit 2; }
target="$1"
shift
case "$target" in
  charsets) files="frame/ZVCharsets.cpp" ;;
  connection_string) files="ado/ZVConnectionString.cpp ado/ZVOdbcConnectionString.cpp" ;;
  dates) files="frame/CDateTimeText.cpp frame/CZVDateTime.cpp frame/ZVOleDate.cpp" ;;
  filter) files="ado/ZVAdoFilter.cpp" ;;
  format) files="frame/ZVString.cpp" ;;
  index_info) files="dialect/CZVMSSQLAzureIndexInfo.cpp" ;;
  messages) files="frame/ZVModule.cpp frame/CZVMSSQLAzureException.cpp" ;;
  quoted) files="frame/ZVSqlQuote.cpp" ;;
  settings) files="frame/CZVFileSerializer.cpp frame/CZVMemorySerializer.cpp" ;;
  sql_value) files="dialect/ZVSqlText.cpp dialect/CZVMSSQLAzureFieldInfo.cpp" ;;
  *) echo "no fuzz target '$target'" >&2; exit 2 ;;
esac
src="${ZV_FUZZ_SOURCE_DIR:-$root}"
build="${ZV_FUZZ_COVERAGE_DIR:-$root/build/fuzz-coverage}"
cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_FUZZ=ON \
  -DZV_FUZZ_COVERAGE=ON -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCHMARKS=OFF -DZV_BUILD_APP=OFF -DZV_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j"${ZV_FUZZ_BUILD_JOBS:-4}" --target "fuzz_$target" >/dev/null
dirs=("$@")
if [ ${#dirs[@]} -eq 0 ]; then
  for d in "$root/build/fuzz-work/$target/corpus" "$here/corpus/$target" "$here/regressions/$target"; do
    [ -d "$d" ] && dirs+=("$d")
  done
fi
profile="$build/$target.profraw"
rm -f "$profile"
LLVM_PROFILE_FILE="$profile" ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_$target" -runs=0 "${dirs[@]}" >/dev/null 2>&1
llvm-profdata merge -sparse "$profile" -o "$build/$target.profdata"
paths=()
for f in $files; do paths+=("$src/$f"); done
llvm-cov report "$build/fuzz/fuzz_$target" -instr-profile="$build/$target.profdata" "${paths[@]}"

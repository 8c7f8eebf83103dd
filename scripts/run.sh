#!/usr/bin/env bash
# Installs what is missing, builds the library and runs the zvmssql tool.
# Arguments are passed to zvmssql; without any it checks the example
# database description and prints the batches that would create its tables
# (no server needed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCHMARKS=OFF
cmake --build build/release -j"$(nproc)" --target zvmssql
if [ $# -eq 0 ]; then set -- ddl examples/shop.zvdb.json; fi
exec build/release/zvmssql "$@"

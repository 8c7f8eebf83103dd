#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test. Exits non-zero when a test
# fails. Tests that need a real server read ZV_TEST_MSSQL_* from the
# environment and are skipped without it. Each fuzz target (fuzz/, built
# with clang) runs for a few seconds as a test of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON -DZV_FUZZ=ON
cmake --build build/test -j"$(nproc)"
# Without the __tls_get_addr interceptor: LeakSanitizer's tracer crashes at
# exit on dynamic TLS slots it recorded through it ("Tracer caught signal
# 11" after "DTLS 7 at 0x...cc6"), as the tool did after an ODBC error; leaks
# are still checked.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j"$(nproc)"

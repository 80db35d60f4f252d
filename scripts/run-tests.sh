#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in an optimised build
# (unit tests and the desktop smoke and load tests under Xvfb), once more under AddressSanitizer
# and UndefinedBehaviorSanitizer, and last the fuzz harnesses, briefly each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc)"

cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs" -E 'x11_smoke|x11_load'

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
ctest --preset fuzz -j"$jobs"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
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

# The Windows program: cross-built with mingw-w64, its resources and its window checked under Wine.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j"$jobs"
  ctest --preset windows
else
  echo "SKIPPED: the Windows build and its check under Wine: no mingw-w64 cross compiler" \
    "(x86_64-w64-mingw32-g++-posix, from g++-mingw-w64-x86-64-posix)"
fi

# The fuzz harnesses, built with clang's libFuzzer: a short, seeded run of each.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
ctest --preset fuzz -j"$jobs"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing for the demonstration program alone, builds it in a build of its own
# (build/demo: no tests, no benchmarks, so neither GoogleTest nor Google Benchmark is needed) and
# runs it on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --demo
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DBP_BUILD_TESTS=OFF -DBP_BUILD_BENCH=OFF \
  -DBP_FUZZ=OFF >/dev/null
cmake --build build/demo --target bp_demo -j"$(nproc)"
exec ./build/demo/borderpanel_demo

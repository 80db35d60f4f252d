#!/usr/bin/env bash
# Installs what is missing, builds the demonstration program and runs it on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target borderpanel_demo -j"$(nproc)"
exec ./build/release/borderpanel_demo

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A burst of repaints under a private headless sway: wayland_burst presents its whole window
# the given number of times as fast as it can, and the client library's own log
# (WAYLAND_DEBUG=client) counts the surface's commits and the frame callbacks the compositor
# answered during it. The backend commits at most once per frame callback, so the commits are
# at most the frames plus the one sent before the first callback came back.
#
# usage: bench/measure-burst-wayland.sh [build dir (build/release)] [repaints (2000)]
set -u
. "$(dirname "$0")/../tests/shell_helpers.sh"
. "$(dirname "$0")/../tests/wayland_helpers.sh"
build=${1:-build/release}
repaints=${2:-2000}
[[ -x $build/wayland_burst ]] || fail "missing $build/wayland_burst (build the release preset first)"

tmp=$(mktemp -d)
cleanup() {
  stop_sway
  rm -rf "$tmp"
}
on_exit cleanup
start_sway "$tmp" >/dev/null

WAYLAND_DEBUG=client "$build/wayland_burst" "$repaints" 2>"$tmp/log" >"$tmp/out" ||
  fail "wayland_burst failed: $(grep -v '^\[' "$tmp/log" | tail -3)"
python3 - "$tmp/log" "$(cat "$tmp/out")" <<'PY'
import re, sys
log, took = open(sys.argv[1]).read().splitlines(), sys.argv[2]
inside = False
frames = set()  # the frame callbacks' ids
commits = done = 0
for line in log:
    if line == "burst begins":
        inside = True
    elif line == "burst ends":
        break
    m = re.search(r"wl_surface@\d+\.frame\(new id wl_callback@(\d+)\)", line)
    if m:
        frames.add(m.group(1))
    if not inside:
        continue
    if re.search(r"-> wl_surface@\d+\.commit\(\)", line):
        commits += 1
    m = re.search(r"wl_callback@(\d+)\.done\(", line)
    if m and m.group(1) in frames:
        done += 1
        frames.discard(m.group(1))
print(f"wayland burst: {took}: {commits} commits, {done} frame callbacks done")
if commits > done + 1:
    sys.exit(f"more commits ({commits}) than frames ({done}) plus one")
PY

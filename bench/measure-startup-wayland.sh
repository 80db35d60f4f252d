#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The time from exec to the first frame of the demo under a private headless sway: the first
# commit with a buffer after the first configure is acknowledged, as the client library's own
# log (WAYLAND_DEBUG=client) shows it, read as it is written. The log costs the program a little
# time of its own, so the figure is an upper bound. Prints each run and the median.
#
# usage: bench/measure-startup-wayland.sh [build dir (build/release)] [runs (20)]
set -u
. "$(dirname "$0")/../tests/shell_helpers.sh"
. "$(dirname "$0")/../tests/wayland_helpers.sh"
build=${1:-build/release}
runs=${2:-20}
[[ -x $build/borderpanel_demo ]] || fail "missing $build/borderpanel_demo (build the release preset first)"

tmp=$(mktemp -d)
cleanup() {
  stop_sway
  rm -rf "$tmp"
}
on_exit cleanup
start_sway "$tmp" >/dev/null

python3 - "$build/borderpanel_demo" "$runs" <<'PY'
import os, re, statistics, subprocess, sys, time
program, runs = sys.argv[1], int(sys.argv[2])
env = dict(os.environ, WAYLAND_DEBUG="client")
env.pop("DISPLAY", None)
figures = []
for run in range(runs):
    t0 = time.monotonic()
    p = subprocess.Popen([program], env=env, stderr=subprocess.PIPE, text=True)
    acked = attached = False
    t = None
    for line in p.stderr:
        if "ack_configure" in line:
            acked = True
        elif acked and re.search(r"wl_surface@\d+\.attach\(wl_buffer", line):
            attached = True
        elif attached and re.search(r"wl_surface@\d+\.commit\(\)", line):
            t = (time.monotonic() - t0) * 1000
            break
    p.kill()
    p.wait()
    if t is None:
        sys.exit("the demo showed no frame")
    figures.append(t)
    print(f"run {run + 1}: first frame {t:.2f} ms")
print(f"wayland demo: first frame median {statistics.median(figures):.2f} ms "
      f"(min {min(figures):.2f}, max {max(figures):.2f}) over {len(figures)} runs")
PY

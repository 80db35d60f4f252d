#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The time from exec to the first visible frame and the peak resident size, of the demo and of a
# bare Xlib window, alternately, under a private Xvfb; prints each run and the medians.
#
# usage: bench/measure-startup.sh [build dir (build/release)] [runs (20)]
set -u
. "$(dirname "$0")/../tests/shell_helpers.sh"
build=${1:-build/release}
runs=${2:-20}
probe=$build/libstartup_probe.so
for f in "$probe" "$build/startup_launch" "$build/bare_xlib_window" "$build/borderpanel_demo"; do
  [[ -e $f ]] || fail "missing $f (build the release preset first)"
done

tmp=$(mktemp -d)
cleanup() {
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup
start_xvfb "$tmp" >/dev/null

measure() {  # name program
  rm -f "$tmp/t"
  rss=$(BP_PROBE_OUT=$tmp/t LD_PRELOAD=$(realpath "$probe") "$build/startup_launch" 300 "$2" 2>/dev/null)
  t=$(cat "$tmp/t" 2>/dev/null || echo nan)
  echo "$1 $t $rss" >>"$tmp/all"
}
for ((r = 0; r < runs; r++)); do
  measure demo "$build/borderpanel_demo"
  measure bare "$build/bare_xlib_window"
done
python3 - "$tmp/all" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
for name in ("demo", "bare"):
    t = [float(r[1]) for r in rows if r[0] == name]
    m = [int(r[2]) / 1024 for r in rows if r[0] == name]
    print(f"{name}: first frame median {statistics.median(t):.2f} ms (min {min(t):.2f}, max {max(t):.2f}), "
          f"peak RSS median {statistics.median(m):.2f} MB (min {min(m):.2f}, max {max(m):.2f}) "
          f"over {len(t)} runs")
PY

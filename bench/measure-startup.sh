#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The time from exec to the first frame and the peak resident size, of the demo and of a bare
# Xlib window, alternately, under a private Xvfb: first without a window manager, then under
# openbox (when it is installed). Two times are taken of each run (bench/startup/probe.cpp):
# "first frame", the first put after the map, and "frame seen", the first full put after the
# program has read the window's MapNotify and its first Expose, which is the frame a person sees
# (under a reparenting manager the first put lands before the window can be seen). Prints the
# medians; with BP_VERBOSE=1 each run too.
#
# usage: bench/measure-startup.sh [build dir (build/release)] [runs (20)]
#   BP_SERVER_CPU, BP_CLIENT_CPU: when set, the cores of Xvfb and openbox, and of the programs
#   measured (else all run where the script does)
set -u
. "$(dirname "$0")/../tests/shell_helpers.sh"
build=${1:-build/release}
runs=${2:-20}
[[ $runs =~ ^[1-9][0-9]*$ ]] || fail "runs must be a positive number, not '$runs'"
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
server_cpu=${BP_SERVER_CPU:-}
client=()
[[ -n ${BP_CLIENT_CPU:-} ]] && client=(taskset -c "$BP_CLIENT_CPU")
pin_server() {  # pid
  [[ -z $server_cpu ]] || taskset -pc "$server_cpu" "$1" >/dev/null ||
    fail "cannot pin process $1 to core $server_cpu"
}
pin_server "$xvfb_pid"

measure() {  # manager name program
  rm -f "$tmp/t"
  rss=$(BP_PROBE_OUT=$tmp/t LD_PRELOAD=$(realpath "$probe") "${client[@]}" "$build/startup_launch" 300 "$3" 2>/dev/null)
  t=$(head -1 "$tmp/t" 2>/dev/null)
  [[ -n $t ]] || t="nan nan nan"
  echo "$1 $2 $t $rss" >>"$tmp/all"
  [[ ${BP_VERBOSE:-0} == 1 ]] && echo "$1 $2 $t $rss"
}
series() {  # manager
  for ((r = 0; r < runs; r++)); do
    measure "$1" demo "$build/borderpanel_demo"
    measure "$1" bare "$build/bare_xlib_window"
  done
}
series none
if command -v openbox >/dev/null; then
  start_wm "$tmp" openbox >/dev/null
  pin_server "$wm_pid"
  series openbox
else
  echo "openbox is not installed: measured without a window manager only"
fi
python3 - "$tmp/all" <<'PY'
import math, statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
def med(v):
    v = [x for x in v if not math.isnan(x)]
    return (statistics.median(v), min(v), max(v)) if v else (math.nan,) * 3
for wm in ("none", "openbox"):
    runs = {n: [r for r in rows if r[0] == wm and r[1] == n] for n in ("demo", "bare")}
    if not runs["demo"]:
        continue
    print(f"window manager: {wm}")
    seen = {}
    for name, rs in runs.items():
        first = med([float(r[2]) for r in rs])
        seen[name] = med([float(r[3]) for r in rs])
        exposed = med([float(r[4]) for r in rs])
        rss = med([int(r[5]) / 1024 for r in rs])
        missed = sum(math.isnan(float(r[3])) for r in rs)
        print(f"  {name}: first frame median {first[0]:.2f} ms (min {first[1]:.2f}, max {first[2]:.2f}), "
              f"frame seen median {seen[name][0]:.2f} ms (min {seen[name][1]:.2f}, max {seen[name][2]:.2f}; "
              f"expose read at {exposed[0]:.2f}), "
              f"peak RSS median {rss[0]:.2f} MB (min {rss[1]:.2f}, max {rss[2]:.2f}) over {len(rs)} runs"
              + (f", {missed} without a frame seen" if missed else ""))
    print(f"  frame seen, demo / bare: {seen['demo'][0] / seen['bare'][0]:.2f}")
PY

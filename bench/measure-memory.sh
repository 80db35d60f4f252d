#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo's resident size under a private Xvfb: its peak (VmHWM) and its steady size (VmRSS)
# one second after its first frame, then what a flood of pointer motions over its window leaves
# (VmRSS once the demo has gone idle again, less the steady size). Xvfb runs on one core and the
# demo on another; prints each run and the medians. Beside it, the same figures of the floor: a
# bare Xlib window that starts the libraries the demo starts with, and uses them as it does
# (bench/memory/floor_window.cpp), which shows what they cost here.
#
# usage: bench/measure-memory.sh [build dir (build/release)] [runs (5)] [motions (100000)]
#   BP_SERVER_CPU, BP_CLIENT_CPU: the cores of Xvfb and of the demo (12 and 13)
set -u
. "$(dirname "$0")/../tests/shell_helpers.sh"
build=${1:-build/release}
runs=${2:-5}
motions=${3:-100000}
server_cpu=${BP_SERVER_CPU:-12}
client_cpu=${BP_CLIENT_CPU:-13}
probe=$build/libstartup_probe.so
for f in "$probe" "$build/motion_flood" "$build/borderpanel_demo" "$build/memory_floor"; do
  [[ -e $f ]] || fail "missing $f (build the release preset first)"
done
for tool in taskset xdotool fc-match; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
# The demo's face (the request its text renderer makes) and its icon, for the floor.
face=$(fc-match -f '%{file}' 'DejaVu Sans,sans\-serif:weight=80:slant=0')
[[ -f $face ]] || fail "fontconfig finds no face for the demo's text"
icon=$(dirname "$0")/../resources/borderpanel.ico

tmp=$(mktemp -d)
demo_pid=
cleanup() {
  [[ -n $demo_pid ]] && kill "$demo_pid" 2>/dev/null
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup
start_xvfb "$tmp" >/dev/null
taskset -pc "$server_cpu" "$xvfb_pid" >/dev/null || fail "cannot pin Xvfb to core $server_cpu"

status_kb() {  # field: the demo's /proc status field in kB
  awk -v f="$1:" '$1 == f { print $2 }' "/proc/$demo_pid/status"
}
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$demo_pid/stat" 2>/dev/null
}
probed() { [[ -s $tmp/t ]] || has_ended "$demo_pid"; }
window_shown() { xdotool search --onlyvisible --pid "$demo_pid" >/dev/null 2>&1; }

start() {  # program args...: starts it pinned and waits for its first frame
  rm -f "$tmp/t"
  BP_EXEC_T0=0 BP_PROBE_OUT=$tmp/t LD_PRELOAD=$(realpath "$probe") taskset -c "$client_cpu" \
    "$@" >"$tmp/demo.log" 2>&1 &
  demo_pid=$!
  wait_for 10 probed || fail "$(basename "$1") showed no frame within 10 s"
  has_ended "$demo_pid" && fail "$(basename "$1") ended: $(tail -1 "$tmp/demo.log")"
  sleep 1
  peak=$(status_kb VmHWM)
  steady=$(status_kb VmRSS)
}
finish() {
  kill "$demo_pid"
  wait "$demo_pid" 2>/dev/null
  demo_pid=
}

for ((r = 0; r < runs; r++)); do
  start "$build/memory_floor" "$face" "$icon"
  echo "run $r: floor: peak $peak kB, steady $steady kB"
  echo "$peak $steady" >>"$tmp/floor"
  finish
  start "$build/borderpanel_demo"
  wait_for 10 window_shown || fail "the demo's window is not found"
  eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --pid "$demo_pid" | head -1)")"
  "$build/motion_flood" "$motions" $((X + WIDTH / 3)) $((Y + HEIGHT / 2)) \
    $((X + 2 * WIDTH / 3)) $((Y + HEIGHT / 2)) || fail "the flood failed"
  # Idle again: no CPU time taken over 0.3 s.
  last=$(cpu_ticks)
  for ((i = 0; i < 100; i++)); do
    sleep 0.3
    now=$(cpu_ticks)
    [[ $now == "$last" ]] && break
    last=$now
  done
  after=$(status_kb VmRSS)
  echo "run $r: demo: peak $peak kB, steady $steady kB, after $motions motions $after kB" \
    "($((after - steady)) kB)"
  echo "$peak $steady $after" >>"$tmp/all"
  finish
done
python3 - "$tmp/all" "$tmp/floor" <<'PY'
import statistics, sys
floor = [[int(v) for v in l.split()] for l in open(sys.argv[2])]
print(f"floor: peak RSS median {statistics.median(r[0] for r in floor) / 1024:.2f} MB, steady "
      f"{statistics.median(r[1] for r in floor) / 1024:.2f} MB, over {len(floor)} runs")
rows = [[int(v) for v in l.split()] for l in open(sys.argv[1])]
med = lambda i: statistics.median(r[i] for r in rows)
growth = statistics.median(r[2] - r[1] for r in rows)
print(f"demo: peak RSS median {med(0) / 1024:.2f} MB, steady (1 s after the first frame) "
      f"{med(1) / 1024:.2f} MB, growth after the flood {growth:+.0f} kB, over {len(rows)} runs")
PY

#!/usr/bin/env bash
# The time from exec to the first visible frame and the peak resident size, of the demo and of a
# bare Xlib window, alternately, under a private Xvfb; prints each run and the medians.
#
# usage: bench/measure-startup.sh [build dir (build/release)] [runs (20)]
set -u
build=${1:-build/release}
runs=${2:-20}
probe=$build/libstartup_probe.so
for f in "$probe" "$build/startup_launch" "$build/bare_xlib_window" "$build/borderpanel_demo"; do
  [[ -e $f ]] || { echo "missing $f (build the release preset first)" >&2; exit 1; }
done

display=''
for ((n = 140; n < 190; n++)); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  for ((i = 0; i < 50; i++)); do
    [[ -e /tmp/.X11-unix/X$n ]] && { display=":$n"; break; }
    sleep 0.1
  done
  [[ -n $display ]] && break
  kill "$xvfb" 2>/dev/null
done
[[ -n $display ]] || { echo "no Xvfb" >&2; exit 1; }
trap 'kill $xvfb 2>/dev/null' EXIT
export DISPLAY=$display
sleep 0.5

tmp=$(mktemp -d)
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
rm -rf "$tmp"

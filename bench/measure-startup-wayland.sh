#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The time from exec to the first frame of the demo under a private headless sway: the first
# commit with a buffer after the first configure is acknowledged, as the client library's own
# log (WAYLAND_DEBUG=client) shows it, read as it is written. The log costs the program a little
# time of its own, so the figure is an upper bound. Prints each run and the median. Beside it the
# same for SDL2's Wayland driver (SDL_VIDEODRIVER=wayland) opening a window of the same size and
# filling it once (bench/wayland/sdl_window.c), when the build found SDL2: libsdl2-dev is not
# among the project's packages (apt-get install libsdl2-dev, then configure the build again).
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

sdl=$build/sdl_window
if [[ ! -x $sdl ]]; then
  echo "SDL2 is not measured: the build has no sdl_window (apt-get install libsdl2-dev, configure again)"
  sdl=''
fi
python3 - "$runs" "wayland demo=$build/borderpanel_demo" ${sdl:+"SDL2 wayland=$sdl"} <<'PY'
import os, re, statistics, subprocess, sys, time
runs = int(sys.argv[1])
env = dict(os.environ, WAYLAND_DEBUG="client", SDL_VIDEODRIVER="wayland")
env.pop("DISPLAY", None)
for name, program in (a.split("=", 1) for a in sys.argv[2:]):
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
            sys.exit(f"{name}: showed no frame")
        figures.append(t)
        print(f"{name} run {run + 1}: first frame {t:.2f} ms")
    print(f"{name}: first frame median {statistics.median(figures):.2f} ms "
          f"(min {min(figures):.2f}, max {max(figures):.2f}) over {len(figures)} runs")
PY

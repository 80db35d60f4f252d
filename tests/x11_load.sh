#!/usr/bin/env bash
# Load test of the demo under a private Xvfb server (no window manager): x11_load floods Form1
# with pointer motion and expose events and checks that the demo coalesces them, gives its memory
# back and still closes at once (see tests/x11_load.cpp).
#
# usage: x11_load.sh <x11_load> <borderpanel_demo>
set -u

probe=${1:?usage: x11_load.sh <x11_load> <borderpanel_demo>}
demo=${2:?usage: x11_load.sh <x11_load> <borderpanel_demo>}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in Xvfb xdpyinfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (needed: xvfb, x11-utils)"
done
[[ -x $probe ]] || fail "no load program at $probe"
[[ -x $demo ]] || fail "no demo program at $demo"

tmp=$(mktemp -d)
xvfb_pid=''
stop() {
  kill "$1" 2>/dev/null || return 0
  for ((j = 0; j < 20; j++)); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
cleanup() {
  [[ -n $xvfb_pid ]] && stop "$xvfb_pid"
  rm -rf "$tmp"
}
trap cleanup EXIT

# A free display: neither a socket nor a lock file, and a server that really starts on it.
display=''
for ((n = 190; n < 290; n++)); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for ((i = 0; i < 100; i++)); do
    if xdpyinfo -display ":$n" >/dev/null 2>&1; then
      display=":$n"
      break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break # lost a race for this number
    sleep 0.1
  done
  [[ -n $display ]] && break
  stop "$xvfb_pid"
  xvfb_pid=''
done
[[ -n $display ]] || fail "could not start Xvfb on any display from :190 to :289 ($(tail -1 "$tmp/xvfb.log"))"
echo "Xvfb runs on $display"
DISPLAY=$display "$probe" "$demo"

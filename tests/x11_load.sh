#!/usr/bin/env bash
# Load test of the demo under a private Xvfb server (no window manager): x11_load floods Form1
# with pointer motion and expose events and checks that the demo coalesces them, gives its memory
# back and still closes at once (see tests/x11_load.cpp).
#
# usage: x11_load.sh <x11_load> <borderpanel_demo>
set -u
. "$(dirname "$0")/xvfb.sh"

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

start_xvfb "$tmp"
"$probe" "$demo"

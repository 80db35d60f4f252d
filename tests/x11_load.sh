#!/usr/bin/env bash
# Load test of the demo under a private Xvfb server, without a window manager or (with --wm
# openbox) under one, started and stopped here: x11_load floods Form1 with pointer motions, key
# and button presses and expose events and checks that the demo coalesces them, drains them in
# time linear in their number, gives its memory back and still closes at once (see
# tests/x11_load.cpp).
#
# usage: x11_load.sh [--wm openbox] [--no-memory] <x11_load> <borderpanel_demo>
#   --no-memory: for a demo built with a sanitizer, which gives no memory back
set -u
. "$(dirname "$0")/xvfb.sh"

usage='usage: x11_load.sh [--wm openbox] [--no-memory] <x11_load> <borderpanel_demo>'
wm='' options=()
if [[ ${1:-} == --wm ]]; then
  wm=${2:?$usage}
  shift 2
fi
if [[ ${1:-} == --no-memory ]]; then
  options+=(--no-memory)
  shift
fi
probe=${1:?$usage}
demo=${2:?$usage}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[[ -z $wm || $wm == openbox ]] || fail "no support for the window manager '$wm'"
for tool in Xvfb xdpyinfo xprop $wm; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (needed: xvfb, x11-utils${wm:+, $wm})"
done
[[ -x $probe ]] || fail "no load program at $probe"
[[ -x $demo ]] || fail "no demo program at $demo"

tmp=$(mktemp -d)
xvfb_pid='' wm_pid=''
cleanup() {
  [[ -n $wm_pid ]] && stop "$wm_pid"
  [[ -n $xvfb_pid ]] && stop "$xvfb_pid"
  rm -rf "$tmp"
}
trap cleanup EXIT

start_xvfb "$tmp"
# The manager, with a home of its own so that nothing of the user's is read or written. It is up
# once it names its check window on the root (EWMH _NET_SUPPORTING_WM_CHECK). It binds nothing to
# the buttons in a client window: a binding grabs the pointer at each press and replays the press
# once the manager has seen it, when the pointer may have moved on under the flood, so that the
# demo would not get the presses where they were made.
if [[ -n $wm ]]; then
  mkdir -p "$tmp/home/.config/openbox"
  cat >"$tmp/home/.config/openbox/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <mouse>
    <context name="Frame"/>
  </mouse>
</openbox_config>
EOF
  HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_CACHE_HOME=$tmp/home/.cache \
    XDG_DATA_HOME=$tmp/home/.local/share "$wm" >"$tmp/wm.log" 2>&1 &
  wm_pid=$!
  for ((i = 0; i < 200; i++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || fail "$wm ended at start: $(tail -3 "$tmp/wm.log")"
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    fail "$wm did not come up within 20 s: $(tail -3 "$tmp/wm.log")"
  echo "$wm runs (process $wm_pid)"
fi
"$probe" "${options[@]}" "$demo"

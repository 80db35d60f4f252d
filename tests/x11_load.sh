#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Load test of the demo under a private Xvfb server, without a window manager or (with --wm
# openbox) under one, started and stopped here: x11_load floods Form1 with pointer motions, key
# and button presses and expose events and checks that the demo coalesces them, drains them in
# time linear in their number, gives its memory back and still closes at once (see
# tests/x11_load.cpp).
#
# usage: x11_load.sh [--wm openbox] [--no-memory] <x11_load> <borderpanel_demo>
#   --no-memory: for a demo built with a sanitizer, which gives no memory back
set -u
. "$(dirname "$0")/shell_helpers.sh"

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

[[ -z $wm || $wm == openbox ]] || fail "no support for the window manager '$wm'"
for tool in Xvfb xauth xdpyinfo xprop $wm; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (needed: xvfb, xauth, x11-utils${wm:+, $wm})"
done
[[ -x $probe ]] || fail "no load program at $probe"
[[ -x $demo ]] || fail "no demo program at $demo"

tmp=$(mktemp -d)
cleanup() {
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

start_xvfb "$tmp"
# The manager binds nothing to the buttons in a client window: a binding grabs the pointer at
# each press and replays the press once the manager has seen it, when the pointer may have moved
# on under the flood, so that the demo would not get the presses where they were made.
[[ -n $wm ]] && start_wm "$tmp" "$wm" '<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <mouse>
    <context name="Frame"/>
  </mouse>
</openbox_config>'
"$probe" "${options[@]}" "$demo"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A burst of presents on the X11 backend, most of them not flushed on their own, ends with the
# window showing the last of them once the program sleeps in its event loop, blocking in it or
# calling it between waits of its own; what was painted after the last present is not shown.
# A present made after a pass of the loop, and the frames of an animation that never comes back
# to the loop, show while the program works on outside the loop.
# Under a private Xvfb started and stopped here, through x11_present.
#
# usage: x11_present.sh <x11_present>
set -u
. "$(dirname "$0")/shell_helpers.sh"

driven=${1:?usage: x11_present.sh <x11_present>}
[[ -x $driven ]] || fail "no program at $driven"
for tool in Xvfb xauth xdpyinfo xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null ||
    fail "$tool is not installed (needed: xvfb, xauth, x11-utils, xdotool, imagemagick)"
done

readonly last='#C08020' # what x11_present presents last

tmp=$(mktemp -d)
driven_pid=''
fail_details() {
  [[ -s ${tmp:-}/out ]] && { echo "x11_present said:" >&2; cat "$tmp/out" >&2; }
}
cleanup() {
  [[ -n $driven_pid ]] && stop "$driven_pid"
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

start_xvfb "$tmp"

pixel() {
  timeout 20 import -display "$DISPLAY" -window "$window" "$tmp/shot.png" 2>/dev/null || return 1
  png_pixel "$tmp/shot.png" "$1" "$2"
}
said_presented() { grep -qx presented "$tmp/out"; }

for mode in wait poll handler animate; do
  title="Present $mode $$"
  "$driven" "$title" "$mode" >"$tmp/out" 2>&1 &
  driven_pid=$!
  find_viewable_window "^$title\$" "$tmp/out"
  wait_for 20 said_presented || fail "x11_present ($mode) did not finish its burst"
  expect_pixel 20 20 $last "the last present of the burst, the program asleep ($mode)"
  expect_pixel 119 79 $last "the last present, to its corner ($mode)"
  stop "$driven_pid"
  driven_pid=''
done

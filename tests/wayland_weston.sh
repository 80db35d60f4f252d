#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo natively under a private headless weston (started and stopped here), a compositor
# that draws no window frames: Form1's client area is the headless picture exactly, pixel for
# pixel, wherever weston places it, and above it is a title bar that libdecor draws (most pixels
# of the strip above the client area differ from the desktop there before the window came).
#
# usage: wayland_weston.sh <borderpanel_demo> <picture.png>
set -u
. "$(dirname "$0")/shell_helpers.sh"
. "$(dirname "$0")/wayland_helpers.sh"

usage='usage: wayland_weston.sh <borderpanel_demo> <picture.png>'
demo=${1:?$usage}
picture=${2:?$usage}
[[ -x $demo ]] || fail "no program at $demo"
[[ -f $picture ]] || fail "no picture at $picture"

tmp=$(mktemp -d)
demo_pid=''
fail_details() {
  [[ -n $demo_pid ]] && { has_ended "$demo_pid" && echo "the demo has ended" >&2 || echo "the demo still runs" >&2; }
  [[ -s $tmp/demo.log ]] && { echo "the demo said:" >&2; cat "$tmp/demo.log" >&2; }
  [[ -s $tmp/weston.log ]] && { echo "weston's last words:" >&2; tail -5 "$tmp/weston.log" >&2; }
}
cleanup() {
  [[ -n $demo_pid ]] && stop "$demo_pid"
  stop_weston
  rm -rf "$tmp"
}
on_exit cleanup

start_weston "$tmp" # the desktop before the window, for the frame's check, in desktop.png

# Natively: no X display is there to fall back to.
env -u DISPLAY "$demo" >"$tmp/demo.log" 2>&1 &
demo_pid=$!
client_found() {
  has_ended "$demo_pid" && return 1
  weston_shot "$tmp/shot.png" || return 1
  at=$(find_picture "$tmp/shot.png" "$picture")
}
at=''
wait_for 20 client_found ||
  fail "Form1's client area, as $(basename "$picture") has it, is nowhere in the screenshot"
read -r ox oy <<<"$at"
echo "check: Form1's client area is $(basename "$picture") exactly, at ($ox,$oy)"

# The strip of 20 rows above the client area, then and now.
((oy >= 20)) || fail "the client area is at the output's top ($oy): no room for a title bar"
strip() { convert "$1" -alpha off -crop "372x20+$ox+$((oy - 20))" +repage "$2"; }
if ! strip "$tmp/desktop.png" "$tmp/strip-before.png" || ! strip "$tmp/shot.png" "$tmp/strip-now.png"; then
  fail "cannot cut the strip above the client area"
fi
changed=$(compare -metric AE "$tmp/strip-before.png" "$tmp/strip-now.png" null: 2>&1)
echo "check: $changed of the 7440 pixels above the client area differ from the desktop"
[[ $changed =~ ^[0-9]+$ ]] || fail "compare says '$changed'"
((changed > 7440 / 2)) || fail "no title bar above the client area: only $changed pixels changed"
grep -q . "$tmp/demo.log" && fail "the demo said something: $(head -3 "$tmp/demo.log")"
echo "PASS"

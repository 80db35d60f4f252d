#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Startup notification under a private Xvfb server, without a window manager or (with --wm
# openbox) under one, as a launcher sees it. The demo is started as a launcher starts it, with
# DESKTOP_STARTUP_ID naming the launch (with a space, quotes and a backslash in it): Form1 carries
# the ID as _NET_STARTUP_ID, and the launcher listening on the root window gets the remove message
# for it, escaped, from a window that is not Form1's and is gone afterwards. Then the backend on
# its own (x11_startup_listen --backend): the variable is gone from the program's environment once
# the backend is up, the ID is set before the window is mapped, the message comes once only; and
# an ID the backend does not take (a tab in it) is reported on standard error and used for
# nothing.
#
# usage: x11_startup.sh [--wm openbox] <borderpanel_demo> <x11_startup_listen> <x11close>
set -u
. "$(dirname "$0")/shell_helpers.sh"

usage='usage: x11_startup.sh [--wm openbox] <borderpanel_demo> <x11_startup_listen> <x11close>'
wm=''
if [[ ${1:-} == --wm ]]; then
  wm=${2:?$usage}
  shift 2
  [[ $wm == openbox ]] || fail "no support for the window manager '$wm'"
fi
demo=${1:?$usage}
listen=${2:?$usage}
x11close=${3:?$usage}

id='bp launch "one"\two_TIME42'
# As the launcher reads it: the ID quoted, its spaces, quotes and backslash escaped.
message='remove: ID="bp\ launch\ \"one\"\\two_TIME42"'

fail_details() {
  local f
  for f in listen.out demo.log backend.out backend.err; do
    [[ -s ${tmp:-}/$f ]] && { echo "$f:" >&2; cat "$tmp/$f" >&2; }
  done
}

for tool in Xvfb xauth xdpyinfo xdotool xwininfo xprop $wm; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (needed: xvfb, xauth, x11-utils, xdotool${wm:+, $wm})"
done
for program in "$demo" "$listen" "$x11close"; do
  [[ -x $program ]] || fail "no program at $program"
done

tmp=$(mktemp -d)
demo_pid='' listen_pid=''
cleanup() {
  [[ -n $demo_pid ]] && stop "$demo_pid"
  [[ -n $listen_pid ]] && stop "$listen_pid"
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

start_xvfb "$tmp"
[[ -n $wm ]] && start_wm "$tmp" "$wm"

# The launcher listens before it starts the program.
"$listen" --listen >"$tmp/listen.out" 2>&1 &
listen_pid=$!
listening() { grep -q '^listening$' "$tmp/listen.out" || has_ended "$listen_pid"; }
wait_for 20 listening
grep -q '^listening$' "$tmp/listen.out" || fail "the listener did not start"

DESKTOP_STARTUP_ID=$id "$demo" >"$tmp/demo.log" 2>&1 &
demo_pid=$!

wait_for 30 has_ended "$listen_pid" || fail "no remove message within 30 s"
wait "$listen_pid"
status=$?
listen_pid=''
((status == 0)) || fail "the listener failed with status $status"
got=$(sed -n 's/^message: //p' "$tmp/listen.out")
echo "check: the remove message is $message (got $got)"
[[ $got == "$message" ]] || fail "the remove message is '$got', expected '$message'"
from=$(sed -n 's/^from //p' "$tmp/listen.out")

find_viewable_window '^Form1$'
echo "window Form1 is $window, the message came from $from"
((from != window)) || fail "the message came from Form1's own window"
# xprop shows a string's quotes and backslashes escaped.
want_property='_NET_STARTUP_ID(UTF8_STRING) = "bp launch \"one\"\\two_TIME42"'
got=$(xprop -id "$window" _NET_STARTUP_ID 2>&1)
echo "check: $want_property (got $got)"
[[ $got == "$want_property" ]] || fail "Form1's _NET_STARTUP_ID is not the launch's ID"
gone() { ! xwininfo -id "$from" >/dev/null 2>&1; }
wait_for 20 gone || fail "the window $from that sent the message is still there"
echo "check: the window that sent the message is gone"

if [[ -n $wm ]]; then
  "$x11close" --ask-manager "$window" || fail "x11close could not ask $wm to close Form1"
else
  "$x11close" Form1 || fail "x11close could not send the close request"
fi
wait_for 20 has_ended "$demo_pid" || fail "the demo still runs 20 s after the close request"
wait "$demo_pid"
status=$?
demo_pid=''
echo "check: the demo exited with status 0 (got $status)"
((status == 0)) || fail "the demo exited with status $status"

echo "x11_startup_listen --backend"
DESKTOP_STARTUP_ID=$id timeout 120 "$listen" --backend >"$tmp/backend.out" 2>"$tmp/backend.err"
status=$?
cat "$tmp/backend.out"
((status == 0)) || fail "x11_startup_listen --backend failed with status $status"
got=$(sed -n 's/^message: //p' "$tmp/backend.out")
[[ $got == "$message" ]] || fail "the backend's remove message is '$got', expected '$message'"

echo "x11_startup_listen --backend --refused"
DESKTOP_STARTUP_ID=$'bad\tlaunch' timeout 120 "$listen" --backend --refused \
  >"$tmp/backend.out" 2>"$tmp/backend.err"
status=$?
cat "$tmp/backend.out"
((status == 0)) || fail "x11_startup_listen --backend --refused failed with status $status"
said=$(cat "$tmp/backend.err")
echo "check: the refused ID is reported (got $said)"
[[ $said == *"DESKTOP_STARTUP_ID is not used: it holds a control character at byte 3"* ]] ||
  fail "the refused ID is not reported"

echo "PASS"

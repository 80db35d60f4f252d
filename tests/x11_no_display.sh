#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Without a reachable display the demo must say so on standard error and exit non-zero: no crash.
#
# usage: x11_no_display.sh <borderpanel_demo>
set -u
. "$(dirname "$0")/shell_helpers.sh"

demo=${1:?usage: x11_no_display.sh <borderpanel_demo>}
[[ -x $demo ]] || fail "no demo program at $demo"
n=$(free_display) || fail "every display from :1000 to :1999 is in use"
out=$(DISPLAY=:$n timeout 60 "$demo" 2>&1)
status=$?
echo "exit status $status on display :$n: $out"
((status != 0 && status < 124)) || fail "expected a plain non-zero exit"
[[ $out == *"cannot open X display"*":$n"* ]] || fail "the message does not name the display"
echo "ok"

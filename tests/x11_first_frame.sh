#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo's first frame and icon as the X server records them (tests/x11_first_frame.cpp), under
# a private Xvfb: without a window manager, under openbox, and under openbox behind a window that
# covers the screen.
#
# usage: x11_first_frame.sh <x11_first_frame> <borderpanel_demo>
set -u
. "$(dirname "$0")/shell_helpers.sh"
recorder=${1:?usage: x11_first_frame.sh <x11_first_frame> <borderpanel_demo>}
demo=${2:?usage: x11_first_frame.sh <x11_first_frame> <borderpanel_demo>}
for tool in Xvfb xauth xdpyinfo openbox; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (needed: xvfb, xauth, x11-utils, openbox)"
done

tmp=$(mktemp -d)
cleanup() {
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

record() {  # what, recorder options
  local what=$1
  shift
  echo "== $what"
  timeout 120 "$recorder" "$@" "$demo" || fail "$what: the first frame or the icon is not as it should be"
}

start_xvfb "$tmp"
record "no window manager"
start_wm "$tmp" openbox
record "openbox" --wm
record "openbox, the window covered" --wm --covered
echo "PASS"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How the demo chooses its backend as it starts: with WAYLAND_DISPLAY naming no compositor it
# runs on X11 (a private Xvfb) without loading the Wayland libraries, as it does without
# WAYLAND_DISPLAY; BP_BACKEND=x11 keeps away from Wayland altogether and BP_BACKEND=wayland from
# X11; a BP_BACKEND it does not know, or no display of either kind, is said in one line and the
# program fails.
#
# usage: wayland_choice.sh <borderpanel_demo>
set -u
. "$(dirname "$0")/shell_helpers.sh"

demo=${1:?usage: wayland_choice.sh <borderpanel_demo>}
[[ -x $demo ]] || fail "no demo program at $demo"
tmp=$(mktemp -d)
demo_pid=''
cleanup() {
  [[ -n $demo_pid ]] && stop "$demo_pid"
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

nowhere=$tmp/no-compositor # a socket nobody serves
n=$(free_display) || fail "every display from :1000 to :1999 is in use"

# The program fails with one line on stderr that matches $2.
expect_refusal() { # what pattern env...
  local what=$1 pattern=$2 out status
  shift 2
  out=$(env "$@" timeout 60 "$demo" 2>&1)
  status=$?
  echo "check: $what: status $status, said: $out"
  ((status != 0 && status < 124)) || fail "$what: expected a plain non-zero exit, got $status"
  [[ $(wc -l <<<"$out") == 1 ]] || fail "$what: expected one line, got: $out"
  [[ $out =~ $pattern ]] || fail "$what: the message does not match '$pattern'"
}
expect_refusal 'neither display' "Wayland compositor.*$nowhere.*cannot open X display.*:$n" \
  -u BP_BACKEND WAYLAND_DISPLAY="$nowhere" DISPLAY=:$n
expect_refusal 'no Wayland display, no X display' "^borderpanel_demo: cannot open X display.*:$n" \
  -u BP_BACKEND -u WAYLAND_DISPLAY DISPLAY=:$n
expect_refusal 'X11 forced' "^borderpanel_demo: cannot open X display.*:$n" \
  BP_BACKEND=x11 WAYLAND_DISPLAY="$nowhere" DISPLAY=:$n
expect_refusal 'Wayland forced' "^borderpanel_demo: cannot connect to the Wayland compositor" \
  BP_BACKEND=wayland WAYLAND_DISPLAY="$nowhere" DISPLAY=:$n
expect_refusal 'an unknown backend' 'BP_BACKEND is "gtk"; it takes wayland or x11' \
  BP_BACKEND=gtk DISPLAY=:$n

# Falling back to X11: Form1 on the X server, and nothing of Wayland in the process.
start_xvfb "$tmp"
for variables in "WAYLAND_DISPLAY=$nowhere" "-u WAYLAND_DISPLAY" "BP_BACKEND=x11 WAYLAND_DISPLAY=$nowhere"; do
  # shellcheck disable=SC2086 # the assignments as words
  env -u BP_BACKEND $variables "$demo" >"$tmp/demo.log" 2>&1 &
  demo_pid=$!
  find_viewable_window '^Form1$' "$tmp/demo.log"
  loaded=$(grep -E -o 'lib(wayland-client|xkbcommon|decor-0)[^ ]*' "/proc/$demo_pid/maps" | sort -u)
  echo "check: with $variables Form1 is on X11 and no Wayland library is loaded (${loaded:-none})"
  [[ -z $loaded ]] || fail "with $variables the program loaded $loaded"
  stop "$demo_pid"
  demo_pid=''
done
echo "PASS"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A window of the X11 backend moved, resized, maximised and minimised from outside, under a
# private Xvfb without a window manager or (with --wm openbox) under one, started and stopped
# here, driven through x11_resize (which reads commands and prints what the backend reports):
# its size hints, Motif hints and window type follow its style; a resize gives the reported client
# size, the surface keeps what it held and the new part shows as painted; a storm of resizes ends
# at the last size, reported once; a move is reported where the window is; under a manager the
# window is maximised, restored, minimised and restored both by the manager and by the program,
# comes up maximised or minimised when asked before it is mapped, and a fixed frame keeps its
# size; without one nothing is reported as a show state, and a window asked to be larger than the
# window system allows keeps the limit.
#
# usage: x11_resize.sh [--wm openbox] <x11_resize>
set -u
. "$(dirname "$0")/shell_helpers.sh"

usage='usage: x11_resize.sh [--wm openbox] <x11_resize>'
wm=''
if [[ ${1:-} == --wm ]]; then
  wm=${2:?$usage}
  shift 2
  [[ $wm == openbox ]] || fail "no support for the window manager '$wm'"
fi
driven=${1:?$usage}
[[ -x $driven ]] || fail "no program at $driven"
for tool in Xvfb xauth xdpyinfo xdotool xwininfo xprop import convert ${wm:+$wm wmctrl}; do
  command -v "$tool" >/dev/null ||
    fail "$tool is not installed (needed: xvfb, xauth, x11-utils, xdotool, imagemagick${wm:+, $wm, wmctrl})"
done

readonly seen='#2060A0' new='#C08020' # what x11_resize paints first, and what a resize brings

tmp=$(mktemp -d)
driven_pid=''
fail_details() {
  [[ -s ${tmp:-}/out ]] && { echo "x11_resize said:" >&2; cat "$tmp/out" >&2; }
}
cleanup() {
  exec 3>&-
  [[ -n $driven_pid ]] && stop "$driven_pid"
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

start_xvfb "$tmp"
[[ -n $wm ]] && start_wm "$tmp" "$wm"

mkfifo "$tmp/in" || fail "cannot make a fifo in $tmp"
title="Resize $$"
"$driven" "$title" <"$tmp/in" >"$tmp/out" 2>&1 &
driven_pid=$!
exec 3>"$tmp/in"

# What x11_resize prints after the last step began (mark), and waiting for a line of it.
mark=0
step() { mark=$(wc -l <"$tmp/out"); }
printed() { tail -n +$((mark + 1)) "$tmp/out" | grep -Eqx "$1"; }
expect() {
  local line=$1 what=$2
  wait_for 20 printed "$line" || fail "x11_resize did not print '$line' ($what)"
  echo "check: $what ($line)"
}
# A command to x11_resize, done once it says so.
say() {
  step
  echo "$*" >&3 || fail "x11_resize no longer reads its commands"
  wait_for 20 printed "ok $*" || fail "x11_resize did not carry out '$*'"
}
# Something done from outside: xdotool, wmctrl.
drive() {
  step
  echo "$*"
  timeout 20 "$@" || fail "$* failed"
}

say "style sizeable 100 80 0 0"
say map
find_viewable_window "^$title\$"
echo "window '$title' is $window"

# The window's client area on the screen as xwininfo sees it: "X Y W H".
geometry() {
  xwininfo -id "$window" | sed -n 's/^ *\(Absolute upper-left [XY]\|Width\|Height\): *\(-\?[0-9]*\).*/\2/p' |
    tr '\n' ' ' | sed 's/ $//'
}
size_is() { [[ $(geometry) == *" $1 $2" ]]; }
# The reported bounds are where the window is (once the manager has done moving it).
bounds_printed() {
  bounds="bounds $(geometry)"
  printed "$bounds"
}
expect_bounds() {
  local bounds=''
  wait_for 20 bounds_printed || fail "x11_resize did not print '$bounds' ($1)"
  echo "check: $1: reported where the window is ($bounds)"
}
property() { xprop -id "$window" "$1" 2>/dev/null; }
expect_property() {
  local name=$1 want=$2 what=$3
  wait_for 20 eval 'property "$name" | grep -Fq -- "$want"' ||
    fail "$name does not hold '$want' ($what): $(property "$name")"
  echo "check: $name holds '$want' ($what)"
}
# A pixel of the window's client area as #RRGGBB.
pixel() {
  timeout 20 import -display "$DISPLAY" -window "$window" "$tmp/shot.png" 2>/dev/null || return 1
  png_pixel "$tmp/shot.png" "$1" "$2"
}
report() {
  say report
  surface=$(tail -n +$((mark + 1)) "$tmp/out" | sed -n 's/^surface //p' | tail -1)
  presents=$(tail -n +$((mark + 1)) "$tmp/out" | sed -n 's/^presents //p' | tail -1)
}

# The hints let a person resize it, and say so as its own style asks.
expect_property WM_NORMAL_HINTS 'program specified minimum size: 100 by 80' 'the minimum asked for'
expect_property WM_NORMAL_HINTS 'program specified maximum size: 32767 by 32767' 'no maximum but the largest side'
expect_property _MOTIF_WM_HINTS '= 0x3, 0x3e, 0x7e, 0x0, 0x0' 'resizing, moving, the three buttons'
expect_property _NET_WM_WINDOW_TYPE '= _NET_WM_WINDOW_TYPE_NORMAL' 'a normal window'
expect_pixel 10 10 $seen 'the first picture'

# A resize to 600 x 400, by the manager when there is one.
if [[ -n $wm ]]; then
  drive wmctrl -i -r "$window" -e 0,-1,-1,600,400
else
  drive xdotool windowsize "$window" 600 400
fi
wait_for 20 size_is 600 400 || fail "the window is not 600x400: $(geometry)"
expect_bounds 'resized to 600x400'
report
[[ $surface == '600 400' ]] || fail "the surface is $surface, expected 600 400"
echo "check: the surface is 600x400"
expect_pixel 10 10 $seen 'what the surface held is kept'
expect_pixel 371 226 $seen 'what the surface held is kept, to its corner'
expect_pixel 372 10 $new 'the new part, right of what was there'
expect_pixel 599 399 $new 'the new part, at the far corner'

# A storm of resizes while the program is busy: one report, of the last size, and few presents.
report
say pause
sizes=()
for ((i = 0; i < 40; i++)); do sizes+=(windowsize "$window" $((400 + i)) $((300 + i))); done
drive xdotool "${sizes[@]}"
wait_for 20 size_is 439 339 || fail "the window is not 439x339 after the storm: $(geometry)"
say resume
expect_bounds 'the storm ends at its last size'
report
count=$(tail -n +1 "$tmp/out" | sed -n '/^ok pause$/,$p' | grep -c '^bounds ')
echo "check: the storm reported once (got $count) and presented at most twice (got $presents)"
((count == 1)) || fail "the storm of 40 resizes was reported $count times"
((presents <= 2)) || fail "the storm of 40 resizes was presented $presents times"
[[ $surface == '439 339' ]] || fail "the surface is $surface after the storm, expected 439 339"

# Moves: reported where the window is now.
drive xdotool windowmove "$window" 150 120
expect_bounds 'moved by xdotool'
if [[ -n $wm ]]; then
  drive wmctrl -i -r "$window" -e 0,210,160,-1,-1
  expect_bounds 'moved by the manager'
fi
moved=$(geometry)

if [[ -n $wm ]]; then
  # Maximised and restored by the manager, and by the program.
  drive wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
  expect 'state maximized' 'maximised by the manager'
  wait_for 20 eval '[[ $(geometry) != "$moved" ]]' || fail "the window did not grow: $(geometry)"
  expect_bounds 'maximised'
  expect_pixel 1000 700 $new 'the new part of the maximised window'
  say state normal
  expect 'state normal' 'restored by the program'
  expect "bounds $moved" 'restored to where and as large as it was'
  say state maximized
  expect 'state maximized' 'maximised by the program'
  drive wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz
  expect 'state normal' 'restored by the manager'
  expect "bounds $moved" 'restored by the manager to where and as large as it was'

  # Minimised and restored.
  say state minimized
  expect 'state minimized' 'minimised by the program'
  expect_property WM_STATE 'window state: Iconic' 'the manager keeps it iconic'
  say state normal
  expect 'state normal' 'restored from minimised by the program'
  expect_property WM_STATE 'window state: Normal' 'the manager shows it again'
  xdotool search --onlyvisible --name "^$title\$" | grep -qx "$window" ||
    fail "the window is not viewable once restored"
  drive xdotool windowminimize "$window"
  expect 'state minimized' 'minimised by the manager'
  say state normal
  expect 'state normal' 'restored by the program after the manager minimised it'
fi

# A fixed frame: its size both ways, and a manager holds it there.
say "style fixed 0 0 0 0"
size=$(cut -d' ' -f3- <<<"$moved")
expect_property WM_NORMAL_HINTS "program specified minimum size: ${size/ / by }" 'a fixed size'
expect_property WM_NORMAL_HINTS "program specified maximum size: ${size/ / by }" 'a fixed size'
expect_property _MOTIF_WM_HINTS '= 0x3, 0x3c, 0x7a, 0x0, 0x0' 'no resizing, no handle'
if [[ -n $wm ]]; then
  drive xdotool windowsize "$window" 500 500 windowmove "$window" 120 110
  expect "bounds 120 110 $size" 'a fixed frame moves but keeps its size'
fi
say "style dialog 0 0 0 0"
expect_property _NET_WM_WINDOW_TYPE '= _NET_WM_WINDOW_TYPE_DIALOG' 'a dialog'
say "style tool 0 0 0 0"
expect_property _NET_WM_WINDOW_TYPE '= _NET_WM_WINDOW_TYPE_UTILITY' 'a tool window'
say "style sizeable 0 0 0 0"
expect_property _NET_WM_WINDOW_TYPE '= _NET_WM_WINDOW_TYPE_NORMAL' 'a normal window again'

# Asked before it is mapped: the state goes with the map.
say unmap
say state maximized
say map
expect_property _NET_WM_STATE '_NET_WM_STATE_MAXIMIZED_VERT, _NET_WM_STATE_MAXIMIZED_HORZ' \
  'maximised when mapped'
if [[ -n $wm ]]; then
  expect 'state maximized' 'it comes up maximised'
  say state normal
  expect 'state normal' 'restored'
fi
say unmap
say state minimized
say map
expect_property WM_HINTS 'Initial state is Iconic State.' 'minimised when mapped'
if [[ -n $wm ]]; then
  expect 'state minimized' 'it comes up minimised'
  say state normal
  expect 'state normal' 'restored'
else
  say unmap
  say state normal
  say map
  expect_property WM_HINTS 'Initial state is Normal State.' 'normal when mapped again'
  # Nobody manages the window: whatever was asked, no show state was reported.
  ! grep -q '^state ' "$tmp/out" || fail "a show state was reported without a window manager"
  echo "check: no show state reported without a manager"

  # Larger than the window system allows: the limit, both for the window and its surface.
  say bounds 0 0 40000 120
  wait_for 20 size_is 32767 120 || fail "the window is not 32767x120: $(geometry)"
  report
  [[ $surface == '32767 120' ]] || fail "the surface is $surface, expected 32767 120"
  echo "check: a window asked for 40000x120 is 32767x120, its surface too"
fi

say quit
wait_for 20 has_ended "$driven_pid" || fail "x11_resize still runs 20 s after quit"
wait "$driven_pid"
status=$?
driven_pid=''
((status == 0)) || fail "x11_resize exited with status $status"
grep -q '^error' "$tmp/out" && fail "x11_resize reported an error"
echo "PASS"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo resized, maximised and moved under openbox on a private Xvfb, started and stopped here.
# Form1 comes up as the start picture (the screenshot tool's picture of it in docs/); its hints
# let a person resize it; resized to 600 x 400 by the manager, the form's part of the window is
# still the start picture and the new area is the form colour, hover and clicks work there and
# afterwards; shrunk to 200 x 120 it is the start picture's corner, and back at 372 x 227 the start
# picture exactly; maximised and restored likewise. Then Form1 itself (x11_form1_probe, the same
# form run as the demo runs it) says where it is: Left, Top, the size and the window state follow
# the manager's moves, resizes, maximising and minimising.
#
# usage: x11_demo_resize.sh <borderpanel_demo> <x11_form1_probe> <start picture>
set -u
. "$(dirname "$0")/shell_helpers.sh"

usage='usage: x11_demo_resize.sh <borderpanel_demo> <x11_form1_probe> <start picture>'
demo=${1:?$usage}
probe=${2:?$usage}
start_picture=${3:?$usage}
for program in "$demo" "$probe"; do
  [[ -x $program ]] || fail "no program at $program"
done
[[ -f $start_picture ]] || fail "no picture at $start_picture"
for tool in Xvfb xauth xdpyinfo xdotool xwininfo xprop import convert compare openbox wmctrl; do
  command -v "$tool" >/dev/null ||
    fail "$tool is not installed (needed: xvfb, xauth, x11-utils, xdotool, imagemagick, openbox, wmctrl)"
done

readonly form_colour='#F0F0F0' hovered='#E3E3E3' yellow='#FFFF00'
lamp_x=310 lamp_y=50     # inside the lamp panel (260,20 100x60)
button_x=309 button_y=100 # middle of Button1 (272,88 75x25)
face_x=152 face_y=30      # BorderPanel2's face, clear of its caption and border

tmp=$(mktemp -d)
pid=''
fail_details() {
  [[ -s ${tmp:-}/log ]] && { echo "the program said:" >&2; grep -v '^form ' "$tmp/log" >&2; }
}
cleanup() {
  exec 3>&-
  [[ -n $pid ]] && stop "$pid"
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

start_xvfb "$tmp"
start_wm "$tmp" openbox
timeout 20 xdotool mousemove --sync 5 5 || fail "xdotool cannot move the pointer"

find_form1() {
  find_viewable_window '^Form1$' "$tmp/log"
  echo "window Form1 is $window"
}
# The client area on the screen as xwininfo sees it: "X Y W H".
geometry() {
  xwininfo -id "$window" |
    sed -n 's/^ *\(Absolute upper-left [XY]\|Width\|Height\): *\(-\?[0-9]*\).*/\2/p' |
    tr '\n' ' ' | sed 's/ $//'
}
size_is() { [[ $(geometry) == *" $1 $2" ]]; }
larger_than_start() { [[ $(geometry) != *" 372 227" ]]; }
drive() {
  echo "$*"
  timeout 20 "$@" || fail "$* failed"
}
resize() { # W H
  drive wmctrl -i -r "$window" -e "0,-1,-1,$1,$2"
  wait_for 20 size_is "$1" "$2" || fail "Form1 is not $1x$2 after the manager resized it: $(geometry)"
}
capture() { timeout 20 import -display "$DISPLAY" -window "$window" "$tmp/$1.png" 2>/dev/null; }
# Whether the window's picture (cut to its top-left W x H when given) is the start picture's
# (cut the same way): ImageMagick counts the pixels that differ.
differing=''
same_as_start() { # [W H]
  local want=$start_picture
  capture shot || return 1
  if [[ -n ${1:-} ]]; then
    convert "$tmp/shot.png" -crop "${1}x${2}+0+0" +repage "$tmp/shot.png" || return 1
    convert "$start_picture" -crop "${1}x${2}+0+0" +repage "$tmp/want.png" || return 1
    want=$tmp/want.png
  fi
  differing=$(compare -metric AE "$tmp/shot.png" "$want" null: 2>&1)
  [[ $differing == 0 ]]
}
expect_start() { # WHAT [W H]
  local what=$1
  shift
  wait_for 20 same_as_start "$@" ||
    fail "$what: the window is not the start picture${1:+ in its top-left $1x$2} ($differing pixels differ)"
  echo "check: $what: the start picture${1:+ in its top-left $1x$2}"
}
pixel() {
  capture pixel || return 1
  png_pixel "$tmp/pixel.png" "$1" "$2"
}
# The pointer at a point of the client area.
point_at() {
  local at
  read -r -a at <<<"$(geometry)"
  drive xdotool mousemove --sync $((at[0] + $1)) $((at[1] + $2))
}

"$demo" >"$tmp/log" 2>&1 &
pid=$!
find_form1
expect_start 'as it comes up'
xprop -id "$window" WM_NORMAL_HINTS | grep -q 'program specified maximum size: 32767 by 32767' ||
  fail "Form1's size hints do not let it grow: $(xprop -id "$window" WM_NORMAL_HINTS)"
xprop -id "$window" _MOTIF_WM_HINTS | grep -q '= 0x3, 0x3e, 0x7e,' ||
  fail "Form1 may not be resized or maximised: $(xprop -id "$window" _MOTIF_WM_HINTS)"
echo "check: the hints let a person resize and maximise Form1"

resize 600 400
expect_start 'resized to 600x400' 372 227
expect_pixel 599 399 $form_colour 'the new area, far corner'
expect_pixel 380 10 $form_colour 'the new area, right of the old width'
expect_pixel 10 230 $form_colour 'the new area, below the old height'
expect_pixel $lamp_x $lamp_y $yellow 'the lamp where it was'

# Hover and clicks in the larger window.
point_at $face_x $face_y
expect_pixel $face_x $face_y $hovered 'BorderPanel2 under the pointer'
point_at 500 300
expect_pixel $face_x $face_y $form_colour 'the pointer moved on to the new area'
point_at $button_x $button_y
drive xdotool click 1
expect_pixel $lamp_x $lamp_y $hovered 'the lamp off after a click on Button1'
drive xdotool click 1
expect_pixel $lamp_x $lamp_y $yellow 'the lamp on again'
drive xdotool mousemove --sync 5 5

resize 200 120
expect_start 'shrunk to 200x120' 200 120
resize 372 227
expect_start 'back at 372x227'

drive wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
wait_for 20 larger_than_start || fail "Form1 was not maximised: $(geometry)"
read -r -a maximized <<<"$(geometry)"
echo "maximised: ${maximized[*]}"
expect_start 'maximised' 372 227
expect_pixel $((maximized[2] - 1)) $((maximized[3] - 1)) $form_colour 'the far corner of the maximised window'
drive wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz
wait_for 20 size_is 372 227 || fail "Form1 was not restored: $(geometry)"
expect_start 'restored'
stop "$pid"
pid=''

# Form1 says where it is.
mkfifo "$tmp/in" || fail "cannot make a fifo in $tmp"
"$probe" <"$tmp/in" >"$tmp/log" 2>&1 &
pid=$!
exec 3>"$tmp/in"
find_form1
# Whether Form1 says it is where the window is now, its client size the window's size, in state.
form_says() { # STATE
  local at
  read -r -a at <<<"$(geometry)"
  said="form ${at[0]} ${at[1]} ${at[2]} ${at[3]} ${at[2]} ${at[3]} $1"
  echo where >&3
  [[ $(grep '^form ' "$tmp/log" | tail -1) == "$said" ]]
}
expect_form() { # WHAT STATE
  local what=$1 said=''
  wait_for 20 form_says "$2" ||
    fail "$what: Form1 says '$(grep '^form ' "$tmp/log" | tail -1)', expected '$said'"
  echo "check: $what: ${said#form }"
}
expect_form 'as it comes up' wsNormal
drive wmctrl -i -r "$window" -e 0,100,80,-1,-1
wait_for 20 eval '[[ $(geometry) != "326 270 372 227" ]]' || fail "Form1 was not moved: $(geometry)"
expect_form 'moved by the manager' wsNormal
drive xdotool windowmove "$window" 40 300
wait_for 20 eval '[[ $(geometry) == "40 300 "* ]]' || fail "Form1 was not moved: $(geometry)"
expect_form 'moved by xdotool' wsNormal
resize 600 400
expect_form 'resized to 600x400' wsNormal
drive wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
wait_for 20 eval '[[ $(geometry) != *" 600 400" ]]' || fail "Form1 was not maximised: $(geometry)"
expect_form 'maximised' wsMaximized
drive wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz
wait_for 20 size_is 600 400 || fail "Form1 was not restored: $(geometry)"
expect_form 'restored' wsNormal
drive xdotool windowminimize "$window"
expect_form 'minimised' wsMinimized
drive wmctrl -i -a "$window"
expect_form 'restored from minimised' wsNormal
exec 3>&-
wait_for 20 has_ended "$pid" || fail "x11_form1_probe still runs 20 s after its input ended"
wait "$pid"
status=$?
pid=''
((status == 0)) || fail "x11_form1_probe exited with status $status"
echo "PASS"

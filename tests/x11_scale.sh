#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo at the density the desktop declares, on a private Xvfb (1024 x 768, no window manager)
# started and stopped here, its resources set with xrdb as desktops set them. At Xft.dpi 192 the
# window is 744 x 454 device pixels, centred on the screen, the previewer's picture at 2x
# (screenshot --scale 2) pixel for pixel, captions and all, every ring of the three panels in a
# screenshot at its doubled place in its exact colour (x11_scale_rings against the start
# picture), and hover and the lamp's switch (Button1) answer at their doubled places; at 144 the
# same at 1.5 times, 558 x 340 (or 341). The size hints are in device pixels. BP_SCALE overrides
# the resources. A change of the resources while Form1 runs (x11_form1_probe) gives the window
# its new size and scale at the corner where it was, the form's logical size staying 372 x 227,
# and at 96 it is the start picture again. A malformed Xft.dpi gives one line on stderr and scale 1.
# Last, under openbox: a change while maximised keeps the manager's size, and the window restored
# has its size at the new scale.
#
# usage: x11_scale.sh <borderpanel_demo> <x11_form1_probe> <x11_scale_rings> <start picture>
#                     <picture at 2x>
set -u
. "$(dirname "$0")/shell_helpers.sh"

usage='usage: x11_scale.sh <borderpanel_demo> <x11_form1_probe> <x11_scale_rings> <start picture> <picture at 2x>'
demo=${1:?$usage}
probe=${2:?$usage}
rings=${3:?$usage}
start_picture=${4:?$usage}
double_picture=${5:?$usage}
for program in "$demo" "$probe" "$rings"; do
  [[ -x $program ]] || fail "no program at $program"
done
for picture in "$start_picture" "$double_picture"; do
  [[ -f $picture ]] || fail "no picture at $picture"
done
for tool in Xvfb xauth xdpyinfo xdotool xwininfo xrdb import convert compare; do
  command -v "$tool" >/dev/null ||
    fail "$tool is not installed (needed: xvfb, xauth, x11-utils, x11-xserver-utils, xdotool, imagemagick)"
done

readonly form_colour='#F0F0F0' hovered='#E3E3E3' yellow='#FFFF00'
# Logical places in Form1, as the resize test has them.
lamp_x=310 lamp_y=50      # inside the lamp panel (260,20 100x60)
button_x=309 button_y=100 # middle of Button1 (272,88 75x25)
face_x=152 face_y=30      # BorderPanel2's face, clear of its caption and border
readonly screen_w=1024 screen_h=768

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
timeout 20 xdotool mousemove --sync 5 5 || fail "xdotool cannot move the pointer"
convert "$start_picture" "ppm:$tmp/start.ppm" || fail "cannot convert $start_picture"

set_dpi() { # VALUE
  printf 'Xft.dpi:\t%s\n' "$1" | timeout 20 xrdb -nocpp -merge || fail "xrdb cannot set Xft.dpi"
  echo "Xft.dpi set to $1"
}
find_form1() {
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' 2>/dev/null | head -1)
  [[ -n $window ]] || fail "no window titled Form1 within 20 s"
}
# The client area on the screen as xwininfo sees it: "X Y W H".
geometry() {
  xwininfo -id "$window" |
    sed -n 's/^ *\(Absolute upper-left [XY]\|Width\|Height\): *\(-\?[0-9]*\).*/\2/p' |
    tr '\n' ' ' | sed 's/ $//'
}
# Whether the window is W x H (either of two heights) and centred to within a device pixel.
placed() { # W H [H2]
  local at
  read -r -a at <<<"$(geometry)"
  [[ ${at[2]} == "$1" && (${at[3]} == "$2" || ${at[3]} == "${3:-$2}") ]] || return 1
  local dx=$((2 * at[0] + at[2] - screen_w)) dy=$((2 * at[1] + at[3] - screen_h))
  ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2))
}
expect_placed() { # WHAT W H [H2]
  local what=$1
  shift
  wait_for 20 placed "$@" || fail "$what: Form1 is at '$(geometry)', not $1x$2${3:+ or $1x$3} centred"
  echo "check: $what: $(geometry), centred"
}
capture() { timeout 20 import -display "$DISPLAY" -window "$window" "$tmp/$1.png" 2>/dev/null; }
pixel() {
  capture pixel || return 1
  png_pixel "$tmp/pixel.png" "$1" "$2"
}
rings_found=''
rings_right() { # SCALE
  capture rings && convert "$tmp/rings.png" "ppm:$tmp/rings.ppm" || return 1
  rings_found=$("$rings" "$tmp/start.ppm" "$tmp/rings.ppm" "$1")
}
expect_rings() { # WHAT SCALE
  wait_for 20 rings_right "$2" || fail "$1: the panels' rings are not at scale $2: $rings_found"
  echo "check: $1: every ring at scale $2 (${rings_found##*$'\n'})"
}
drive() {
  timeout 20 "$@" || fail "$* failed"
}
# The pointer at the device pixel of a logical point of the client area.
point_at() { # X Y SCALE
  local at
  read -r -a at <<<"$(geometry)"
  drive xdotool mousemove --sync $((at[0] + $1 * $3 / 100)) $((at[1] + $2 * $3 / 100))
}
device() { echo $(($1 * $2 / 100)); } # logical, scale in hundredths
expect_input() { # WHAT SCALE (in hundredths)
  local s=$2
  point_at $face_x $face_y "$s"
  expect_pixel "$(device $face_x "$s")" "$(device $face_y "$s")" $hovered "$1: BorderPanel2 hovered"
  drive xdotool mousemove --sync 2 2
  expect_pixel "$(device $face_x "$s")" "$(device $face_y "$s")" $form_colour "$1: and left"
  point_at $button_x $button_y "$s"
  drive xdotool click 1
  expect_pixel "$(device $lamp_x "$s")" "$(device $lamp_y "$s")" $hovered "$1: the lamp off after Button1"
  drive xdotool click 1
  expect_pixel "$(device $lamp_x "$s")" "$(device $lamp_y "$s")" $yellow "$1: the lamp on again"
  drive xdotool mousemove --sync 2 2
}
run_demo() {
  "$demo" >"$tmp/log" 2>&1 &
  pid=$!
  find_form1
}
end_demo() {
  stop "$pid"
  pid=''
}

# Whether the window's picture is a picture, pixel for pixel.
differing=''
same_as() { # PICTURE
  capture shot || return 1
  differing=$(compare -metric AE "$tmp/shot.png" "$1" null: 2>&1)
  [[ $differing == 0 ]]
}

set_dpi 192
run_demo
expect_placed 'at 192 dpi' 744 454
wait_for 20 same_as "$double_picture" ||
  fail "at 192 dpi Form1 is not the previewer's picture at 2x ($differing pixels differ)"
echo "check: at 192 dpi: the previewer's picture at 2x"
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
for hint in 'program specified location: 140, 15[67]' 'program specified size: 744 by 454'; do
  grep -q "$hint" <<<"$hints" || fail "at 192 dpi the size hints are not in device pixels: $hints"
done
echo "check: at 192 dpi: the size hints in device pixels"
expect_rings 'at 192 dpi' 2
expect_input 'at 192 dpi' 200
[[ ! -s $tmp/log ]] || fail "the demo said something at 192 dpi"
end_demo

set_dpi 144
run_demo
expect_placed 'at 144 dpi' 558 340 341
expect_rings 'at 144 dpi' 1.5
expect_input 'at 144 dpi' 150
end_demo

set_dpi 192
BP_SCALE=1.5 "$demo" >"$tmp/log" 2>&1 &
pid=$!
find_form1
expect_placed 'BP_SCALE=1.5 over 192 dpi' 558 340 341
expect_rings 'BP_SCALE=1.5 over 192 dpi' 1.5
end_demo

set_dpi large
run_demo
expect_placed 'a malformed Xft.dpi' 372 227
lines=$(wc -l <"$tmp/log")
if [[ $lines != 1 ]] || ! grep -q 'Xft.dpi "large"' "$tmp/log"; then
  fail "a malformed Xft.dpi did not give one line on stderr: $(cat "$tmp/log")"
fi
echo "check: a malformed Xft.dpi: scale 1 and one line: $(cat "$tmp/log")"
end_demo

# Followed as it changes.
set_dpi 192
mkfifo "$tmp/in" || fail "cannot make a fifo in $tmp"
"$probe" <"$tmp/in" >"$tmp/log" 2>&1 &
pid=$!
exec 3>"$tmp/in"
find_form1
expect_placed 'the probe at 192 dpi' 744 454
said=''
form_is() { # LEFT TOP
  echo where >&3
  said=$(grep '^form ' "$tmp/log" | tail -1)
  [[ $said == "form $1 $2 372 227 372 227 wsNormal" ]]
}
expect_form() { # WHAT SCALE (in hundredths)
  local at
  read -r -a at <<<"$(geometry)"
  # The first logical pixel at the window's device corner or after it.
  wait_for 20 form_is $(((at[0] * 100 + $2 - 1) / $2)) $(((at[1] * 100 + $2 - 1) / $2)) ||
    fail "$1: Form1 says '$said' with the window at $(geometry)"
  echo "check: $1: ${said#form }"
}
expect_form 'the probe at 192 dpi' 200
corner=$(geometry)
corner=${corner% * *}
geometry_is() { [[ $(geometry) == "$1" || $(geometry) == "${2:-$1}" ]]; }
set_dpi 144
wait_for 20 geometry_is "$corner 558 340" "$corner 558 341" ||
  fail "Form1 did not follow Xft.dpi 144 at its corner $corner: $(geometry)"
echo "check: at 144 dpi the window keeps its corner: $(geometry)"
expect_rings 'changed to 144 dpi' 1.5
expect_form 'changed to 144 dpi' 150
set_dpi 96
wait_for 20 geometry_is "$corner 372 227" ||
  fail "Form1 did not follow Xft.dpi 96 at its corner $corner: $(geometry)"
wait_for 20 same_as "$start_picture" ||
  fail "back at 96 dpi Form1 is not the start picture ($differing pixels differ)"
echo "check: back at 96 dpi: the start picture"
expect_form 'back at 96 dpi' 100
exec 3>&-
wait_for 20 has_ended "$pid" || fail "x11_form1_probe still runs 20 s after its input ended"
wait "$pid"
status=$?
pid=''
((status == 0)) || fail "x11_form1_probe exited with status $status"

# Under a window manager, maximised when the density changes: the manager holds the size, which
# stays, and the form is drawn at the new scale in it; restored, the window gets its size at the
# new scale, not the device size it had at the old one.
command -v wmctrl >/dev/null || fail "wmctrl is not installed"
start_wm "$tmp" openbox
set_dpi 96
run_demo
expect_placed 'at 96 dpi under openbox' 372 227
drive wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
maximized_width() { [[ $(geometry) =~ ^-?[0-9]+\ -?[0-9]+\ $screen_w\  ]]; }
wait_for 20 maximized_width || fail "Form1 was not maximised: $(geometry)"
held=$(geometry)
echo "check: maximised at 96 dpi: $held"
set_dpi 192
# The lamp's face at its doubled place, where at 1x the form's face is.
expect_pixel "$(device $lamp_x 200)" "$(device $lamp_y 200)" $yellow 'maximised at 192 dpi: the lamp at 2x'
[[ $(geometry) == "$held" ]] || fail "maximised, the window did not keep its size at 192 dpi: $(geometry)"
echo "check: maximised at 192 dpi: the window keeps $held"
drive wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz
size_is() { [[ $(geometry) =~ \ $1\ $2$ ]]; }
wait_for 20 size_is 744 454 || fail "restored at 192 dpi, Form1 is at $(geometry), not 744 x 454"
echo "check: restored at 192 dpi: $(geometry)"
expect_rings 'restored at 192 dpi' 2
end_demo
echo "PASS"

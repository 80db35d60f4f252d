#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo natively under a private headless sway (started and stopped here): Form1 comes up as a
# floating window with its title and app_id, its client area 372x227 and every pixel of it as the
# headless picture has it; the button-mode panel BorderPanel2 shows hover, press, release, a drag
# out and back, a release outside, leaving the surface and a double click; the lamp switches by a
# click on Button1 and by Space, Escape on the panels leaves it be; a resize by the compositor
# reaches the form; and a close request from the compositor ends the program with status 0.
# With --scale 2 the output is at scale 2 and the client area is the 2x picture exactly.
# The pointer and the keys come from wayland_input, on the compositor's virtual devices.
#
# usage: wayland_sway.sh [--scale 2] <borderpanel_demo> <wayland_input> <picture.png>
set -u
. "$(dirname "$0")/shell_helpers.sh"
. "$(dirname "$0")/wayland_helpers.sh"

usage='usage: wayland_sway.sh [--scale 2] <borderpanel_demo> <wayland_input> <picture.png>'
scale=1
if [[ ${1:-} == --scale ]]; then
  scale=${2:?$usage}
  shift 2
  [[ $scale == 1 || $scale == 2 ]] || fail "no support for scale '$scale'"
fi
demo=${1:?$usage}
input=${2:?$usage}
picture=${3:?$usage}
for tool in grim convert compare; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (needed: grim, imagemagick)"
done
for program in "$demo" "$input"; do
  [[ -x $program ]] || fail "no program at $program"
done
[[ -f $picture ]] || fail "no picture at $picture"

tmp=$(mktemp -d)
demo_pid='' input_pid=''
fail_details() {
  [[ -n $demo_pid ]] && { has_ended "$demo_pid" && echo "the demo has ended" >&2 || echo "the demo still runs" >&2; }
  [[ -s $tmp/demo.log ]] && { echo "the demo said:" >&2; cat "$tmp/demo.log" >&2; }
  [[ -s $tmp/sway.log ]] && { echo "sway's last words:" >&2; tail -5 "$tmp/sway.log" >&2; }
}
cleanup() {
  [[ -n $demo_pid ]] && stop "$demo_pid"
  [[ -n $input_pid ]] && stop "$input_pid"
  stop_sway
  rm -rf "$tmp"
}
on_exit cleanup

start_sway "$tmp" "output HEADLESS-1 scale $scale"
# The output in logical pixels, the extent of the pointer's moves.
out_w=$((1024 / scale)) out_h=$((768 / scale))

coproc INPUT { exec "$input" "$out_w" "$out_h" 2>"$tmp/input.log"; }
input_pid=$INPUT_PID
read -r -t 30 reply <&"${INPUT[0]}" || fail "wayland_input did not start: $(cat "$tmp/input.log")"
[[ $reply == ready ]] || fail "wayland_input said '$reply'"
drive() {
  echo "input: $*"
  echo "$*" >&"${INPUT[1]}"
  read -r -t 30 reply <&"${INPUT[0]}" || fail "wayland_input did not answer '$*'"
  [[ $reply == ok ]] || fail "wayland_input: $reply"
}
drive move 5 5

# Natively: no X display is there to fall back to.
env -u DISPLAY "$demo" >"$tmp/demo.log" 2>&1 &
demo_pid=$!
window_there() { json=$(sway_window_json); }
wait_for 20 window_there || fail "no window of app_id borderpanel-demo within 20 s"
field() { python3 -c "import json,sys; w=json.loads(sys.argv[1]); print(eval(sys.argv[2]))" "$json" "$1"; }
check() { # what want got
  echo "check: $1 is $2 (got $3)"
  [[ $3 == "$2" ]] || fail "$1 is '$3', expected '$2'"
}
check 'the title' Form1 "$(field 'w["name"]')"
check 'the app_id' borderpanel-demo "$(field 'w["app_id"]')"
check 'the client size' 372x227 "$(field '"%dx%d" % (w["window_rect"]["width"], w["window_rect"]["height"])')"
check 'floating' floating_con "$(field 'w["type"]')"
check 'the decoration' normal "$(field 'w["border"]')"
# The client area's corner on the output, logical.
ox=$(field 'w["rect"]["x"] + w["window_rect"]["x"]')
oy=$(field 'w["rect"]["y"] + w["window_rect"]["y"]')
echo "Form1's client area is at ($ox,$oy)"

shot() { grim "$tmp/shot.png" 2>/dev/null; }
# Device pixels of the screenshot.
pixel() {
  shot || return 1
  png_pixel "$tmp/shot.png" $(($1 * scale)) $(($2 * scale))
}
client_is_picture() {
  shot || return 1
  convert "$tmp/shot.png" -crop "$((372 * scale))x$((227 * scale))+$((ox * scale))+$((oy * scale))" \
    +repage "$tmp/client.png" || return 1
  differ=$(compare -metric AE "$tmp/client.png" "$picture" null: 2>&1)
  [[ $differ == 0 ]]
}
differ=''
wait_for 20 client_is_picture ||
  fail "the client area differs from $(basename "$picture") in ${differ:-?} pixels"
echo "check: the client area is $(basename "$picture") exactly"

# The points checked, each up and to the left of where the pointer is: the compositor draws the
# cursor into the output from its hot spot down and to the right.
lamp_x=$((ox + 310)) lamp_y=$((oy + 50))
button_x=$((ox + 309)) button_y=$((oy + 100))
face_x=$((ox + 152)) face_y=$((oy + 30)) # a face pixel clear of the caption and the border
# Presses on BorderPanel2, each more than the double-click distance from the one before.
press_y=$((oy + 40))
press1_x=$((ox + 160)) press2_x=$((ox + 172)) press3_x=$((ox + 184)) press4_x=$((ox + 196))
press5_x=$((ox + 208))
bare_x=$((ox + 200)) bare_y=$((oy + 150))
away_x=5 away_y=5
expect_lamp() { expect_pixel $lamp_x $lamp_y "$@"; }
expect_face() { expect_pixel $face_x $face_y "$@"; }
readonly idle='#F0F0F0' hovered='#E3E3E3' sunken='#CFCFCF'

expect_lamp '#FFFF00' 'the lamp on'
expect_face $idle 'BorderPanel2 idle'
drive move $button_x $button_y
drive click
expect_lamp '#E3E3E3' 'the lamp off after a click on Button1'

drive move $press1_x $press_y
expect_face $hovered 'BorderPanel2 under the pointer'
drive down
expect_face $sunken 'BorderPanel2 with the left button held on it'
drive up
expect_face $hovered 'BorderPanel2 released, still under the pointer'
drive move $bare_x $bare_y
expect_face $idle 'the pointer moved on to the form'
drive move $press1_x $press_y
expect_face $hovered 'BorderPanel2 under the pointer again'
drive move $away_x $away_y
expect_face $idle 'the pointer left the surface straight from BorderPanel2'

drive move $press2_x $press_y
drive down
expect_face $sunken 'pressed for a drag'
drive move $bare_x $bare_y
drive move $press2_x $press_y
drive up
expect_face $hovered 'dragged off, back on and released on BorderPanel2'

drive move $press3_x $press_y
drive down
expect_face $sunken 'pressed for a drag out of the window'
drive move $away_x $away_y
drive up
expect_face $idle 'dragged out of the window and released there'

drive move $press4_x $press_y
expect_face $hovered 'BorderPanel2 under the pointer before a double click'
drive click
drive click
expect_face $hovered 'after a double click on BorderPanel2'
drive move $button_x $button_y
expect_face $idle 'the pointer moved from BorderPanel2 to Button1'
drive click
expect_lamp '#FFFF00' 'the lamp on again after a click on Button1'

# Button1 has the focus: Escape goes to the panels, none of which switches the lamp; Space
# switches it.
drive key escape
drive key space
expect_lamp '#E3E3E3' 'the lamp off after Escape and Space'
drive key space
expect_lamp '#FFFF00' 'the lamp on after Space again'

# A resize by the compositor (of the container: the frame takes its part of the size), which
# the form takes: it commits a surface of the size given, painted where it grew (the output's
# background would show there otherwise).
swaymsg -s "$SWAYSOCK" '[app_id="borderpanel-demo"] resize set width 420 px height 300 px' >/dev/null ||
  fail "swaymsg cannot resize the window"
resized() {
  json=$(sway_window_json) || return 1
  given=$(field '"%dx%d" % (w["window_rect"]["width"], w["window_rect"]["height"])')
  [[ $given != 372x227 ]]
}
wait_for 20 resized || fail "the window is still ${given:-?} after the compositor resized it"
ox=$(field 'w["rect"]["x"] + w["window_rect"]["x"]')
oy=$(field 'w["rect"]["y"] + w["window_rect"]["y"]')
echo "check: the compositor resized Form1 to $given (at ($ox,$oy))"
w=${given%x*} h=${given#*x}
((w > 372 && h > 227)) || fail "the compositor gave $given, no larger than the form"
expect_pixel $((ox + w - 1)) $((oy + h - 1)) '#F0F0F0' 'the form painted to its new corner'
expect_pixel $((ox + 310)) $((oy + 50)) '#FFFF00' 'the lamp where it was'

swaymsg -s "$SWAYSOCK" '[app_id="borderpanel-demo"] kill' >/dev/null || fail "swaymsg cannot close the window"
wait_for 20 has_ended "$demo_pid" || fail "the demo still runs 20 s after the close request"
wait "$demo_pid"
status=$?
demo_pid=''
check 'the exit status after the close request' 0 "$status"
echo "PASS"

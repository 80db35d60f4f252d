#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Desktop smoke test of the demo under a private Xvfb server, without a window manager or (with
# --wm openbox) under one, started and stopped here: the form comes up where and as large as its
# description says (a manager's frame around it changes nothing there), with its title, its icon,
# its process id and machine; the lamp is lit, a click on Button1 switches it off, the
# button-mode panel BorderPanel2 shows hover, press, release, leaving and a double click on its
# face, and a close request (from the manager, when one runs) ends the program with status 0.
# Then a form goes through Show, Hide and Show again (and, under a manager, Hide once it is
# iconified), as x11_hide_show checks it.
#
# usage: x11_smoke.sh [--wm openbox] <borderpanel_demo> <x11close> <x11_icon_check>
#                     <x11_hide_show> <icon.ico>
set -u
. "$(dirname "$0")/shell_helpers.sh"

usage='usage: x11_smoke.sh [--wm openbox] <borderpanel_demo> <x11close> <x11_icon_check> <x11_hide_show> <icon.ico>'
wm=''
if [[ ${1:-} == --wm ]]; then
  wm=${2:?$usage}
  shift 2
  [[ $wm == openbox ]] || fail "no support for the window manager '$wm'"
fi
demo=${1:?$usage}
x11close=${2:?$usage}
icon_check=${3:?$usage}
hide_show=${4:?$usage}
icon=${5:?$usage}

# Form1's client area on the screen, and the points checked inside it.
form_x=326 form_y=270 form_w=372 form_h=227
lamp_x=$((form_x + 310)) lamp_y=$((form_y + 50))     # inside the lamp panel (260,20 100x60)
button_x=$((form_x + 309)) button_y=$((form_y + 100)) # middle of Button1 (272,88 75x25)
# BorderPanel2 (140,20 100x60): a face pixel clear of the centred caption and the 6-pixel border.
face_x=$((form_x + 152)) face_y=$((form_y + 30))
# Presses on BorderPanel2 (a row across its top): each one more than the double-click distance
# from the one before, so that only the double click below makes a series, however fast we are.
press_y=$face_y
press1_x=$((form_x + 152)) press2_x=$((form_x + 164)) press3_x=$((form_x + 176))
press4_x=$((form_x + 188)) press5_x=$((form_x + 200))
bare_x=$((form_x + 200)) bare_y=$((form_y + 150)) # the form itself, no control there
away_x=5 away_y=5                                  # the root window, outside Form1

# What helps to tell a slow run from a stuck one.
fail_details() {
  if [[ -n ${demo_pid:-} ]]; then
    kill -0 "$demo_pid" 2>/dev/null && echo "the demo still runs" >&2 || echo "the demo has ended" >&2
    [[ -s ${tmp:-}/demo.log ]] && { echo "the demo said:" >&2; cat "$tmp/demo.log" >&2; }
    [[ -n ${DISPLAY:-} ]] && echo "pointer: $(timeout 5 xdotool getmouselocation 2>&1)" >&2
  fi
}

for tool in Xvfb xauth xdpyinfo xdotool xwininfo xprop import convert $wm; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (needed: xvfb, xauth, x11-utils, xdotool, imagemagick${wm:+, $wm})"
done
for program in "$demo" "$x11close" "$icon_check" "$hide_show"; do
  [[ -x $program ]] || fail "no program at $program"
done
[[ -f $icon ]] || fail "no icon at $icon"

tmp=$(mktemp -d)
demo_pid=''
cleanup() {
  [[ -n $demo_pid ]] && stop "$demo_pid"
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

start_xvfb "$tmp"
[[ -n $wm ]] && start_wm "$tmp" "$wm"

# Xvfb starts with the pointer in the middle of the screen, which is inside Form1.
timeout 20 xdotool mousemove --sync $away_x $away_y || fail "xdotool cannot move the pointer"

"$demo" >"$tmp/demo.log" 2>&1 &
demo_pid=$!

# Visible, so that the form has been placed: its window exists, hidden, from the moment the
# form is created.
if ! wait_for 20 viewable_window '^Form1$'; then
  kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before showing Form1: $(cat "$tmp/demo.log")"
  find_viewable_window '^Form1$' "$tmp/demo.log"
fi
echo "window Form1 is $window"

info=$(xwininfo -id "$window") || fail "xwininfo cannot read window $window"
field() { sed -n "s/^ *$1: *\(-\?[0-9]*\).*/\1/p" <<<"$info"; }
check_geometry() {
  local name=$1 want=$2 got
  got=$(field "$name")
  echo "check: $name = $want (got $got)"
  [[ $got == "$want" ]] || fail "$name of Form1 is $got, expected $want"
}
check_geometry 'Absolute upper-left X' $form_x
check_geometry 'Absolute upper-left Y' $form_y
check_geometry 'Width' $form_w
check_geometry 'Height' $form_h

# The value of a small property as xprop prints it after " = ".
property() { xprop -id "$window" "$1" 2>/dev/null | sed -n 's/^[^=]*= //p'; }
check_property() {
  local name=$1 want=$2 got
  got=$(property "$name")
  echo "check: $name = $want (got $got)"
  [[ $got == "$want" ]] || fail "$name of Form1 is '$got', expected '$want'"
}
check_property _NET_WM_NAME '"Form1"'
check_property WM_NAME '"Form1"'
check_property _NET_WM_PID "$demo_pid"
check_property WM_CLIENT_MACHINE "\"$(uname -n)\""
"$icon_check" "$window" "$icon" || fail "the window's icon is not the application icon"
if [[ -n $wm ]]; then
  # Managed: the manager has put the window in a frame of its own and recorded its state.
  parent=$(xwininfo -id "$window" -tree | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  root=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
  echo "check: Form1 is in a frame of the manager (parent $parent, root $root)"
  [[ -n $parent && $parent != "$root" ]] || fail "Form1 is not reparented by $wm"
  state=$(xprop -id "$window" WM_STATE 2>/dev/null | sed -n 's/^.*window state: //p')
  echo "check: WM_STATE is Normal (got $state)"
  [[ $state == Normal ]] || fail "WM_STATE of Form1 is '$state', expected Normal"
fi

# The colour of one screen pixel as #RRGGBB. ImageMagick names colours in several spellings
# (yellow, gray89, srgb(...)); the channels as numbers are the same whatever the image type.
pixel() {
  timeout 20 import -display "$DISPLAY" -window root "$tmp/shot.png" 2>/dev/null || return 1
  png_pixel "$tmp/shot.png" "$1" "$2"
}
expect_lamp() { expect_pixel $lamp_x $lamp_y "$@"; }
expect_face() { expect_pixel $face_x $face_y "$@"; }
# The X server has done what xdotool asked when it returns (with --sync for the pointer movement);
# the demo may not have seen it yet.
drive() {
  echo "xdotool $*"
  timeout 20 xdotool "$@" || fail "xdotool $* failed"
}

readonly idle='#F0F0F0' hovered='#E3E3E3' sunken='#CFCFCF'

expect_lamp '#FFFF00' 'the lamp on'
expect_face $idle 'BorderPanel2 idle'

drive mousemove --sync $button_x $button_y click 1
expect_lamp '#E3E3E3' 'the lamp off after a click on Button1'

drive mousemove --sync $press1_x $press_y
expect_face $hovered 'BorderPanel2 under the pointer'
drive mousedown 1
expect_face $sunken 'BorderPanel2 with the left button held on it'
drive mouseup 1
expect_face $hovered 'BorderPanel2 released, still under the pointer'
drive mousemove --sync $bare_x $bare_y
expect_face $idle 'the pointer moved on to the form'

# Without a window manager no motion reaches the program once the pointer is outside: only the
# crossing event tells it.
drive mousemove --sync $face_x $face_y
expect_face $hovered 'BorderPanel2 under the pointer again'
drive mousemove --sync $away_x $away_y
expect_face $idle 'the pointer moved out of the window straight from BorderPanel2'

# Drags. The face while the button is held off the panel is not checked: it need not change, and
# nothing on the screen would show that the demo has seen the move. Pressed and released are.
drive mousemove --sync $press2_x $press_y mousedown 1
expect_face $sunken 'pressed for a drag'
drive mousemove --sync $bare_x $bare_y
drive mousemove --sync $press2_x $press_y
drive mouseup 1
expect_face $hovered 'dragged off, back on and released on BorderPanel2'

drive mousemove --sync $press3_x $press_y mousedown 1
expect_face $sunken 'pressed for a drag on to the form'
drive mousemove --sync $bare_x $bare_y mouseup 1
expect_face $idle 'dragged off and released on the form'

drive mousemove --sync $press4_x $press_y
expect_face $hovered 'BorderPanel2 under the pointer before a drag out of the window'
drive mousedown 1
expect_face $sunken 'pressed for a drag out of the window'
drive mousemove --sync $away_x $away_y mouseup 1
expect_face $idle 'dragged out of the window and released there'

# A double click: the second press comes as a double-click message. Afterwards the face must be
# hovered, not stuck sunken; moving to Button1 and clicking it shows the demo has seen the clicks
# and that the panel let the pointer go.
drive mousemove --sync $press5_x $press_y
expect_face $hovered 'BorderPanel2 under the pointer before a double click'
drive click --repeat 2 --delay 80 1
expect_face $hovered 'after a double click on BorderPanel2'
drive mousemove --sync $button_x $button_y
expect_face $idle 'the pointer moved from BorderPanel2 to Button1'
drive click 1
expect_lamp '#FFFF00' 'the lamp on again after a click on Button1'
drive mousemove --sync $press5_x $press_y
expect_face $hovered 'BorderPanel2 under the pointer after the double click'

if [[ -n $wm ]]; then
  echo "asking $wm to close Form1 (it sends WM_DELETE_WINDOW)"
  "$x11close" --ask-manager "$window" || fail "x11close could not ask $wm to close Form1"
else
  # With no manager to ask, asking one must fail and leave the program be.
  refused=$("$x11close" --ask-manager Form1 2>&1) && fail "x11close --ask-manager succeeded without a manager"
  echo "check: x11close --ask-manager refuses without a manager ($refused)"
  [[ $refused == *"no running window manager"* ]] || fail "x11close --ask-manager said '$refused'"
  kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended although no manager asked it to close"
  echo "sending WM_DELETE_WINDOW to Form1"
  "$x11close" Form1 || fail "x11close could not send the close request"
fi
wait_for 20 has_ended "$demo_pid" || fail "the demo still runs 20 s after the close request"
wait "$demo_pid"
status=$?
demo_pid=''
echo "check: the demo exited with status 0 (got $status)"
((status == 0)) || fail "the demo exited with status $status: $(cat "$tmp/demo.log")"

# Show, Hide, Show: a program of its own watches its window from a second connection.
echo "x11_hide_show"
timeout 120 "$hide_show" || fail "x11_hide_show failed"
if [[ -n $wm ]]; then
  echo "x11_hide_show --iconify"
  timeout 120 "$hide_show" --iconify || fail "x11_hide_show --iconify failed"
fi

echo "PASS"

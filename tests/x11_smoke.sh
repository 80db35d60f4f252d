#!/usr/bin/env bash
# Desktop smoke test of the demo under a private Xvfb server (no window manager): the form comes up
# where and as large as its description says, the lamp is lit, a click on Button1 switches it off,
# and a window manager's close request ends the program with status 0.
#
# usage: x11_smoke.sh <borderpanel_demo> <x11close>
set -u

demo=${1:?usage: x11_smoke.sh <borderpanel_demo> <x11close>}
x11close=${2:?usage: x11_smoke.sh <borderpanel_demo> <x11close>}

# Form1's client area on the screen, and the points checked inside it.
form_x=326 form_y=270 form_w=372 form_h=227
lamp_x=$((form_x + 310)) lamp_y=$((form_y + 50))     # inside the lamp panel (260,20 100x60)
button_x=$((form_x + 309)) button_y=$((form_y + 100)) # middle of Button1 (272,88 75x25)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in Xvfb xdpyinfo xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (needed: xvfb, x11-utils, xdotool, imagemagick)"
done
[[ -x $demo ]] || fail "no demo program at $demo"
[[ -x $x11close ]] || fail "no x11close program at $x11close"

tmp=$(mktemp -d)
xvfb_pid='' demo_pid=''
stop() {
  kill "$1" 2>/dev/null || return 0
  for ((j = 0; j < 20; j++)); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
cleanup() {
  [[ -n $demo_pid ]] && stop "$demo_pid"
  [[ -n $xvfb_pid ]] && stop "$xvfb_pid"
  rm -rf "$tmp"
}
trap cleanup EXIT

# A free display: neither a socket nor a lock file, and a server that really starts on it.
display=''
for ((n = 90; n < 190; n++)); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for ((i = 0; i < 50; i++)); do
    if xdpyinfo -display ":$n" >/dev/null 2>&1; then
      display=":$n"
      break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break # lost a race for this number
    sleep 0.1
  done
  [[ -n $display ]] && break
  stop "$xvfb_pid"
  xvfb_pid=''
done
[[ -n $display ]] || fail "could not start Xvfb on any display from :90 to :189 ($(tail -1 "$tmp/xvfb.log"))"
export DISPLAY=$display
echo "Xvfb runs on $display"

"$demo" >"$tmp/demo.log" 2>&1 &
demo_pid=$!

window=$(timeout 10 xdotool search --sync --name '^Form1$' 2>/dev/null | head -1)
if [[ -z $window ]]; then
  kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before showing Form1: $(cat "$tmp/demo.log")"
  fail "no window titled Form1 within 10 s"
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

# The colour of one screen pixel as ImageMagick names it.
pixel() {
  import -display "$display" -window root "$tmp/shot.png" 2>/dev/null || return 1
  convert "$tmp/shot.png" -format "%[pixel:p{$1,$2}]" info: 2>/dev/null
}
is_yellow() { [[ ${1,,} == yellow || ${1,,} == '#ffff00' || ${1,,} == 'srgb(255,255,0)' ]]; }
is_lamp_off() {
  [[ ${1,,} == '#e3e3e3' || ${1,,} == 'srgb(227,227,227)' || ${1,,} == 'gray(227)' ||
    ${1,,} == gray89 || ${1,,} == grey89 ]]
}
# Polls for up to 5 s: the program paints after it has mapped the window.
expect_pixel() {
  local what=$1 test=$2 got='' i
  for ((i = 0; i < 50; i++)); do
    got=$(pixel $lamp_x $lamp_y)
    $test "$got" && break
    sleep 0.1
  done
  echo "check: pixel ($lamp_x,$lamp_y) is $what (got $got)"
  $test "$got" || fail "pixel ($lamp_x,$lamp_y) is '$got', expected $what"
}

expect_pixel 'yellow #FFFF00 (lamp on)' is_yellow

echo "clicking Button1 at ($button_x,$button_y)"
xdotool mousemove --sync $button_x $button_y click 1 || fail "xdotool could not click"
expect_pixel '#E3E3E3 (lamp off)' is_lamp_off

echo "sending WM_DELETE_WINDOW to Form1"
"$x11close" Form1 || fail "x11close could not send the close request"
for ((i = 0; i < 50; i++)); do
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$demo_pid" 2>/dev/null && fail "the demo still runs 5 s after the close request"
wait "$demo_pid"
status=$?
demo_pid=''
echo "check: the demo exited with status 0 (got $status)"
((status == 0)) || fail "the demo exited with status $status: $(cat "$tmp/demo.log")"

echo "PASS"

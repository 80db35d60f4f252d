#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Win32 backend's windows resized, moved, limited, maximised, minimised and framed under Wine,
# in a prefix of its own on a private Xvfb server. First with no window manager, the checks of
# windows_resize.exe (tests/windows_resize.cpp), which runs them against the backend in its own
# process and says what it found one line at a time. Then the demo under openbox, where the
# manager carries out a maximise and a resize and Wine follows what it did: maximised (asked
# through Win32, by the helper beside it), Form1 fills the screen with the new area in the form
# colour and its designed area as it was; restored, and resized by the manager and back, it shows
# its start picture exactly.
#
# usage: windows_resize.sh <windows_resize.exe> <borderpanel_demo.exe> <windows_syscolors.exe>
# Exits with 77 (skipped) when a tool it needs is missing.
set -u
. "$(dirname "$0")/shell_helpers.sh"
. "$(dirname "$0")/wine_helpers.sh"

usage='usage: windows_resize.sh <windows_resize.exe> <borderpanel_demo.exe> <windows_syscolors.exe>'
exe=${1:?$usage}
demo=${2:?$usage}
helper=${3:?$usage}

for tool in wine wineserver Xvfb xauth xdpyinfo xwininfo xprop xdotool openbox import convert; do
  command -v "$tool" >/dev/null ||
    skip "$tool is not installed (needed: wine, xvfb, xauth, x11-utils, xdotool, openbox, imagemagick)"
done
for file in "$exe" "$demo" "$helper"; do
  [[ -f $file ]] || fail "no program at $file"
done

wine_begin

start_xvfb "$tmp"
start_wineserver

start=$SECONDS
# The first program run sets the prefix up, which takes the longest on a small machine.
timeout 300 wine "$exe" >"$tmp/program.log" 2>"$tmp/wine.log" &
program_pid=$!
wait "$program_pid"
status=$?
program_pid=''
# The program's standard output is in text mode: its lines end in CR LF.
tr -d '\r' <"$tmp/program.log" >"$tmp/checks.log"
cat "$tmp/checks.log"
if ((status != 0)); then
  tail -n 20 "$tmp/wine.log" >&2
  fail "windows_resize.exe ended with status $status"
fi
grep -qx PASS "$tmp/checks.log" || fail "windows_resize.exe did not say PASS"

# --- the demo under openbox ---

start_wm "$tmp" openbox
# Xvfb starts with the pointer in the middle of the screen, where Form1 comes up.
timeout 20 xdotool mousemove --sync 5 5 || fail "xdotool cannot move the pointer"
wine "$demo" >"$tmp/demo.log" 2>&1 &
program_pid=$!
window=$(timeout 60 xdotool search --sync --name '^Form1$' 2>/dev/null | head -1)
[[ -n $window ]] || fail "no window titled Form1 within 60 s"
echo "window Form1 is $window"

# Wine's X window is the client area; the manager's frame lies around it.
client_geometry() {
  xwininfo -id "$window" 2>/dev/null | awk '/Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF }
    END { print x, y, w, h }'
}
size_is() {
  read -r gx gy gw gh <<<"$(client_geometry)"
  [[ "$gw $gh" == "$1" ]]
}
expect_size() {
  wait_for 20 size_is "$1"
  echo "check: Form1's client area is $1, $2 (got $gw $gh at $gx,$gy)"
  [[ "$gw $gh" == "$1" ]] || fail "Form1's client area is $gw x $gh, expected $1 ($2)"
}
shot() { timeout 20 import -display "$DISPLAY" -window root "$tmp/shot.png" 2>/dev/null; }
digest() {
  shot || return 1
  convert "$tmp/shot.png" -crop "$3x$4+$1+$2" +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1
}
digest_is() {
  got=$(digest "$1" "$2" "$3" "$4")
  [[ $got == "$5" ]]
}
others() {
  shot || return 1
  convert "$tmp/shot.png" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- |
    awk -v want="$5" 'NR > 1 && $3 != want { n++ } END { print n + 0 }'
}
none_other() {
  got=$(others "$@")
  [[ $got == 0 ]]
}
# The client area at its size now: the area beyond the designed size in the form colour, the
# designed area as it started.
expect_grown() {
  local what=$1 got=''
  read -r gx gy gw gh <<<"$(client_geometry)"
  wait_for 20 none_other $((gx + 372)) "$gy" $((gw - 372)) "$gh" "$form_colour"
  echo "check: $what, right of the designed width in the form colour (${got:-?} other pixels)"
  [[ $got == 0 ]] || fail "$what: $got pixels right of the designed width are not $form_colour"
  wait_for 20 none_other "$gx" $((gy + 227)) 372 $((gh - 227)) "$form_colour"
  echo "check: $what, below the designed height in the form colour (${got:-?} other pixels)"
  [[ $got == 0 ]] || fail "$what: $got pixels below the designed height are not $form_colour"
  wait_for 20 digest_is "$gx" "$gy" 372 227 "$start_picture"
  echo "check: $what, the designed area as it started"
  [[ $got == "$start_picture" ]] || fail "$what: the designed area is not as it started"
}
expect_start() {
  read -r gx gy gw gh <<<"$(client_geometry)"
  wait_for 20 digest_is "$gx" "$gy" 372 227 "$start_picture"
  echo "check: $1, the start picture"
  [[ $got == "$start_picture" ]] || fail "$1: not the start picture"
}
helper() {
  echo "windows_syscolors $*"
  timeout 60 wine "$helper" "$@" >>"$tmp/helper.log" 2>&1 ||
    fail "windows_syscolors $* failed: $(tail -1 "$tmp/helper.log")"
}

expect_size '372 227' 'shown under openbox'
read -r gx gy gw gh <<<"$(client_geometry)"
shot || fail "no shot of the screen"
# Form1's own colour, left of BorderPanel1.
form_colour=$(convert "$tmp/shot.png" -format "%[hex:p{$((gx + 5)),$((gy + 5))}]" info: | sed 's/^/#/')
start_picture=$(digest "$gx" "$gy" 372 227)
echo "Form1 at $gx,$gy in $form_colour"

helper maximise Form1
wait_for 20 eval '! size_is "372 227"'
read -r gx gy gw gh <<<"$(client_geometry)"
echo "check: maximised by the manager, Form1's client area is ${gw}x$gh at $gx,$gy"
((gw > 372 && gh > 227)) || fail "maximised, Form1's client area is ${gw}x$gh"
expect_grown 'maximised'
helper restore Form1
expect_size '372 227' 'restored'
expect_start 'restored'

timeout 20 xdotool windowsize "$window" 560 330 || fail "xdotool windowsize failed"
expect_size '560 330' 'resized through the manager'
expect_grown 'resized through the manager'
timeout 20 xdotool windowsize "$window" 372 227 || fail "xdotool windowsize failed"
expect_size '372 227' 'resized back through the manager'
expect_start 'resized back through the manager'

echo "PASS ($((SECONDS - start)) s under Wine)"

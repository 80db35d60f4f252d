#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program on a screen of 192 dots per inch, checked on Linux. First its manifest: every
# element it has always held, as it held it, and the declaration that the program is aware of each
# monitor's density. Then, under Wine in a prefix of its own whose LogPixels is 192 on a private
# Xvfb server (no window manager): the backend's checks of windows_dpi.exe
# (tests/windows_dpi.cpp), and the demo, whose Form1 comes up centred at twice its designed size
# with BorderPanel1's rings and the lamp's each two device pixels wide in exactly its colour, and
# the pointer's hover, press and the lamp's switch answering at their doubled places.
#
# usage: windows_hidpi.sh <borderpanel_demo.exe> <windows_dpi.exe>
# Exits with 77 (skipped) when a tool it needs is missing.
set -u
. "$(dirname "$0")/shell_helpers.sh"
. "$(dirname "$0")/wine_helpers.sh"

usage='usage: windows_hidpi.sh <borderpanel_demo.exe> <windows_dpi.exe>'
exe=${1:?$usage}
checks=${2:?$usage}

for tool in wrestool xmllint wine wineserver Xvfb xauth xdpyinfo xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null ||
    skip "$tool is not installed (needed: icoutils, libxml2-utils, wine, xvfb, xauth, x11-utils, xdotool, imagemagick)"
done
for file in "$exe" "$checks"; do
  [[ -f $file ]] || fail "no program at $file"
done

wine_begin

# --- the manifest ---

wrestool -x --raw --type=24 --name=1 "$exe" >"$tmp/manifest.xml" 2>/dev/null ||
  fail "wrestool cannot extract the manifest"
xmllint --noout "$tmp/manifest.xml" 2>/dev/null || fail "the manifest is not well-formed XML"
# An XPath condition over the manifest, by local names (the elements are in three namespaces).
holds() {
  [[ $(xmllint --xpath "boolean($1)" "$tmp/manifest.xml" 2>/dev/null) == true ]]
}
n() { echo "*[local-name()='$1']"; }
asm="/$(n assembly)"
while IFS='|' read -r what path; do
  holds "$path" || fail "the manifest lacks $what"
  echo "check: the manifest holds $what"
done <<EOF
the assembly of manifest version 1.0|${asm}[@manifestVersion='1.0' and namespace-uri()='urn:schemas-microsoft-com:asm.v1']
the program's identity|$asm/$(n assemblyIdentity)[@version='1.0.0.0' and @processorArchitecture='*' and @name='CompanyName.ProductName.YourApp' and @type='win32']
the description|$asm/$(n description)[.='Your application description here.']
the common controls 6.0|$asm/$(n dependency)/$(n dependentAssembly)/$(n assemblyIdentity)[@type='win32' and @name='Microsoft.Windows.Common-Controls' and @version='6.0.0.0' and @processorArchitecture='*' and @publicKeyToken='6595b64144ccf1df' and @language='*']
the execution level asInvoker|$asm/$(n trustInfo)[namespace-uri()='urn:schemas-microsoft-com:asm.v3']/$(n security)/$(n requestedPrivileges)/$(n requestedExecutionLevel)[@level='asInvoker' and @uiAccess='false']
per-monitor awareness v2|$asm/$(n application)/$(n windowsSettings)/$(n dpiAwareness)[namespace-uri()='http://schemas.microsoft.com/SMI/2016/WindowsSettings' and starts-with(normalize-space(.), 'PerMonitorV2')]
per-monitor awareness for Windows before 10|$asm/$(n application)/$(n windowsSettings)/$(n dpiAware)[namespace-uri()='http://schemas.microsoft.com/SMI/2005/WindowsSettings' and normalize-space(.)='true/pm']
EOF
# Nothing else: the elements above and their parents, 14 in all.
count=$(xmllint --xpath 'count(//*)' "$tmp/manifest.xml" 2>/dev/null)
echo "check: the manifest has 14 elements (got $count)"
[[ $count == 14 ]] || fail "the manifest has $count elements, expected 14"

# --- under Wine at 192 dots per inch ---

start_xvfb "$tmp"
start=$SECONDS
start_wineserver
# The first command sets the prefix up, which takes the longest on a small machine. The face
# colour is none of the framework's defaults, with channels near both ends, as in
# tests/windows_check.sh.
readonly face_rgb='250 160 40' light_rgb='200 230 10'
timeout 240 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f \
  >>"$tmp/prefix.log" 2>&1 || wine_fail "wine could not set LogPixels in a new prefix"
for colour in "ButtonFace=$face_rgb" "ButtonLight=$light_rgb"; do
  timeout 60 wine reg add 'HKCU\Control Panel\Colors' /v "${colour%%=*}" /d "${colour#*=}" /f \
    >>"$tmp/prefix.log" 2>&1 || wine_fail "wine could not set ${colour%%=*}"
done
# A running session keeps the density it started with.
stop_wineserver
start_wineserver
echo "Wine prefix at 192 dots per inch ready in $((SECONDS - start)) s"

timeout 300 wine "$checks" >"$tmp/checks.out" 2>"$tmp/checks-wine.log" &
program_pid=$!
wait "$program_pid"
status=$?
program_pid=''
tr -d '\r' <"$tmp/checks.out" >"$tmp/checks.txt"
cat "$tmp/checks.txt"
((status == 0)) || wine_fail "windows_dpi.exe ended with status $status"
grep -qx PASS "$tmp/checks.txt" || wine_fail "windows_dpi.exe did not say PASS"

# The demo: Form1 designed 372x227 at the screen's (1024x768) centre in logical pixels, so at
# twice that in device pixels.
form_x=140 form_y=156 form_w=744 form_h=454
timeout 20 xdotool mousemove --sync 5 5 || fail "xdotool cannot move the pointer"
wine "$exe" >"$tmp/program.log" 2>&1 &
program_pid=$!
window=$(timeout 60 xdotool search --sync --name '^Form1$' 2>/dev/null | head -1)
if [[ -z $window ]]; then
  kill -0 "$program_pid" 2>/dev/null || wine_fail "the program ended before showing Form1"
  wine_fail "no window titled Form1 within 60 s"
fi
info=$(xwininfo -id "$window") || fail "xwininfo cannot read window $window"
geometry=$(awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
  /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }' <<<"$info")
echo "check: Form1's client area is $form_x $form_y $form_w $form_h (got $geometry)"
[[ $geometry == "$form_x $form_y $form_w $form_h" ]] ||
  wine_fail "Form1's client area is $geometry, expected $form_x $form_y $form_w $form_h"

shot() { timeout 20 import -display "$DISPLAY" -window root "$tmp/shot.png" 2>/dev/null; }

# A 100x60 panel at logical (x, y) of Form1 against its picture at scale s: each device pixel
# has the colour of the logical pixel it lies in, counted from the panel's nearer edge (ring k
# covering device pixels floor(k * s) to floor((k + 1) * s) - 1 from each edge), the face colour
# inside B graded rings. Ring k lies
# B - k steps from the face: lighter by 3 a step on its top and left sides, darker by `dark` a
# step on its bottom and right; a lamp's is darker all round. With interior 0 only the rings are
# compared, as a caption lies inside.
panel_wrong() {
  local x=$1 y=$2 rgb=$3 b=$4 dark=$5 lamp=$6 interior=$7 s=$8 crop
  # The panel's device rectangle: its size floor(side * s), at floor(place * s) in the form.
  crop=$(awk -v x="$x" -v y="$y" -v s="$s" -v fx="$form_x" -v fy="$form_y" \
    'BEGIN { printf "%dx%d+%d+%d", int(100 * s), int(60 * s), fx + int(x * s), fy + int(y * s) }')
  # shellcheck disable=SC2086 # three numbers
  set -- $rgb
  convert "$tmp/shot.png" -crop "$crop" +repage -depth 8 txt:- | awk -v R="$1" -v G="$2" \
    -v B_="$3" -v b="$b" -v dark="$dark" -v lamp="$lamp" -v interior="$interior" -v s="$s" '
    function clamp(v) { return v < 0 ? 0 : v > 255 ? 255 : v }
    function colour(step) { return sprintf("#%02X%02X%02X", clamp(R + step), clamp(G + step), clamp(B_ + step)) }
    # The logical pixel that device pixel d lies in: the last x with floor(x * s) <= d.
    function logical(d,   x) { x = int(d / s); while (int((x + 1) * s) <= d) x++; while (int(x * s) > d) x--; return x }
    # The same counted from the nearer of the two edges of a side of n logical pixels.
    function nearer(d, n,   size) { size = int(n * s); return d < size / 2 ? logical(d) : n - 1 - logical(size - 1 - d) }
    BEGIN { W = 100; H = 60 }
    NR > 1 {
      split($1, p, /[,:]/)
      px = nearer(p[1], W); py = nearer(p[2], H); read++
      if (!interior && px >= b && py >= b && px < W - b && py < H - b) next
      want = colour(0)
      for (k = 0; k < b; k++) {
        steps = b - k
        if ((px == k && py >= k && py <= H - 1 - k) || (py == k && px >= k && px <= W - 2 - k))
          want = lamp ? colour(-dark * steps) : colour(3 * steps)
        if ((px == W - 1 - k && py >= k && py <= H - 1 - k) || (py == H - 1 - k && px >= k + 1 && px <= W - 1 - k))
          want = colour(-dark * steps)
      }
      if ($3 != want) { n++; if (n <= 5) printf "(%d,%d) is %s, expected %s; ", p[1], p[2], $3, want }
    }
    END { if (read != int(W * s) * int(H * s)) printf "%d pixels read of the panel", read; else if (n) printf "%d pixels wrong", n }'
}
panel_right() {
  shot || return 1
  wrong=$(panel_wrong "$@")
  [[ -z $wrong ]]
}
# Polls, as the program paints when it gets to its messages.
expect_panel() {
  local what=$1 wrong=''
  shift
  wait_for 20 panel_right "$@"
  echo "check: $what exact at scale ${*: -1}${wrong:+ - $wrong}"
  [[ -z $wrong ]] || wine_fail "$what: $wrong"
}
expect_panel 'BorderPanel1 rings' 20 20 "$face_rgb" 6 9 0 0 2
expect_panel 'the lamp, on' 260 20 '255 255 0' 12 6 1 1 2

# The pointer at doubled places: BorderPanel2 (140,20 100x60) hovered, pressed and released, and
# Button1 (272,88 75x25) switching the lamp off and on, each read at the device pixel of its
# logical point.
hex() { printf '#%02X%02X%02X' "$@"; }
# shellcheck disable=SC2086 # three numbers each
readonly face=$(hex $face_rgb) light=$(hex $light_rgb) yellow='#FFFF00'
# shellcheck disable=SC2086
readonly pressed=$(for c in $light_rgb; do echo $((c > 20 ? c - 20 : 0)); done | xargs printf '#%02X%02X%02X')
at() { echo $((form_x + 2 * $1)) $((form_y + 2 * $2)); }
pixel() {
  shot || return 1
  convert "$tmp/shot.png" -format "%[hex:p{$1,$2}]" info: 2>/dev/null | sed 's/^/#/'
}
pixel_fail=wine_fail
drive() {
  echo "xdotool $*"
  timeout 20 xdotool "$@" || fail "xdotool $* failed"
}
read -r face2_x face2_y <<<"$(at 152 30)"
read -r lamp_x lamp_y <<<"$(at 310 50)"
read -r button_x button_y <<<"$(at 309 100)"
expect_pixel $face2_x $face2_y "$face" 'BorderPanel2 idle'
drive mousemove --sync $face2_x $face2_y
expect_pixel $face2_x $face2_y "$light" 'BorderPanel2 under the pointer'
drive mousedown 1
expect_pixel $face2_x $face2_y "$pressed" 'BorderPanel2 with the left button held on it'
drive mouseup 1
expect_pixel $face2_x $face2_y "$light" 'BorderPanel2 released, still under the pointer'
drive mousemove --sync $button_x $button_y click 1
expect_pixel $lamp_x $lamp_y "$light" 'the lamp off after a click on Button1'
expect_pixel $face2_x $face2_y "$face" 'the pointer moved from BorderPanel2 to Button1'
drive click 1
expect_pixel $lamp_x $lamp_y "$yellow" 'the lamp on again after a second click'

echo "PASS ($((SECONDS - start)) s under Wine)"

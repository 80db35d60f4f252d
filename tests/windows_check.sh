#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program, checked on Linux. First its resources as wrestool reads them: the icon group
# MAINICON and the manifest, byte for byte those of resources/, and no DLL beyond the system's.
# Then its window under Wine, in a prefix of its own on a private Xvfb server (no window manager),
# with system colours of our choosing: Form1's client area comes up centred and as large as its
# description says, BorderPanel1's rings are exact steps from the system's face colour and its
# caption is blended into the face in the system's text colour, Button1
# switches the lamp from yellow to the system's 3-D light colour, the button panel shows hover,
# press, release, the pointer leaving the window and a double click, the window icon holds the
# icon's 32- and 16-pixel images, a change of the system colours (SetSysColors, by a helper program
# beside it) repaints the faces, rings and captions in the new colours, shown or minimised and then
# restored, the window resized by the system (SetWindowPos, from the helper) and by the X server
# (as a window manager would) shows the new area in the form colour with the panels where they
# were and hover working, comes back to the start picture exactly after a shrink and a regrowth,
# after a maximise and a restore and after a move, and the close request a window manager sends
# ends the program with status 0.
#
# usage: windows_check.sh <borderpanel_demo.exe> <x11close> <resources-dir> <objdump>
#                         <windows_syscolors.exe>
# Exits with 77 (skipped) when a tool it needs is missing.
set -u
. "$(dirname "$0")/shell_helpers.sh"
. "$(dirname "$0")/wine_helpers.sh"

usage='usage: windows_check.sh <exe> <x11close> <resources-dir> <objdump> <syscolors-exe>'
exe=${1:?$usage}
x11close=${2:?$usage}
resources=${3:?$usage}
objdump=${4:?$usage}
syscolors=${5:?$usage}
ico=$resources/borderpanel.ico
manifest=$resources/demo.manifest

# The system colours the prefix gets: none of them the framework's default, and channels near
# both ends, so that the capped and floored ring steps show.
readonly face_rgb='250 160 40'  # ButtonFace: clBtnFace
readonly light_rgb='200 230 10' # ButtonLight: cl3DLight
readonly text_rgb='30 60 120'   # WindowText: clWindowText, the captions' colour
# The colours SetSysColors gives the running program later: first while Form1 is shown, then
# while it is minimised. Index 15 is COLOR_BTNFACE, 8 COLOR_WINDOWTEXT.
readonly face2_rgb='60 200 240' text2_rgb='120 20 40'
readonly face3_rgb='140 90 250'

# Form1's client area on the screen (1024x768), and the points checked inside it.
form_x=326 form_y=270 form_w=372 form_h=227
panel1_x=$((form_x + 20)) panel1_y=$((form_y + 20)) # BorderPanel1, 100x60, plain
lamp_x=$((form_x + 260)) lamp_y=$((form_y + 20))     # BorderPanel3, 100x60, the lamp
button_x=$((form_x + 309)) button_y=$((form_y + 100)) # the middle of Button1 (272,88 75x25)
# Face pixels of BorderPanel1 and BorderPanel2 (140,20), clear of the caption and the border.
face1_x=$((form_x + 32)) face1_y=$((form_y + 30))
face2_x=$((form_x + 152)) face2_y=$((form_y + 30))
away_x=5 away_y=5 # the root window, outside Form1

for tool in wrestool wine wineserver Xvfb xauth xdpyinfo xdotool xwininfo xprop import convert od; do
  command -v "$tool" >/dev/null ||
    skip "$tool is not installed (needed: icoutils, wine, xvfb, xauth, x11-utils, xdotool, imagemagick)"
done
[[ -x $objdump ]] || skip "no objdump for Windows programs at $objdump"
[[ -f $exe ]] || fail "no program at $exe"
[[ -f $syscolors ]] || fail "no helper program at $syscolors"
[[ -x $x11close ]] || fail "no x11close program at $x11close"
[[ -f $ico && -f $manifest ]] || fail "no borderpanel.ico and demo.manifest in $resources"

wine_begin

# --- the resources ---

# An unsigned little-endian field of a file.
field() { od -An -v -tu"$3" -j "$2" -N "$3" "$1" | tr -d ' '; }
# Bytes [offset, offset + count) of a file.
bytes() { tail -c +$(($2 + 1)) "$1" | head -c "$3"; }

icons=$(field "$ico" 4 2)
((icons > 0)) || fail "$ico holds no images"
expected_list="$(for ((i = 1; i <= icons; i++)); do echo "--type=3 --name=$i --language=1033"; done)
--type=14 --name='MAINICON' --language=1033
--type=24 --name=1 --language=1033"
listed=$(wrestool -l "$exe" 2>&1 | sed 's/ *\[.*//' | sort -V) || fail "wrestool cannot read $exe"
if [[ $listed != "$expected_list" ]]; then
  diff <(echo "$expected_list") <(echo "$listed") >&2
  fail "the resources of the program are not the icon group MAINICON, icons 1 to $icons and the manifest, all in language 1033"
fi
echo "check: resources are icons 1 to $icons, icon group MAINICON and manifest 1, language 1033"

# The group's directory is the file's, with resource numbers in place of file offsets.
wrestool -x --raw --type=14 --name=MAINICON "$exe" >"$tmp/group.bin" 2>/dev/null ||
  fail "wrestool cannot extract the icon group"
cmp -s <(bytes "$ico" 0 6) <(bytes "$tmp/group.bin" 0 6) ||
  fail "the icon group's header differs from that of $ico"
(($(stat -c %s "$tmp/group.bin") == 6 + 14 * icons)) ||
  fail "the icon group is $(stat -c %s "$tmp/group.bin") bytes, expected $((6 + 14 * icons))"
for ((i = 0; i < icons; i++)); do
  entry=$((6 + 16 * i)) group_entry=$((6 + 14 * i))
  cmp -s <(bytes "$ico" $entry 12) <(bytes "$tmp/group.bin" $group_entry 12) ||
    fail "entry $((i + 1)) of the icon group differs from that of $ico"
  id=$(field "$tmp/group.bin" $((group_entry + 12)) 2)
  ((id == i + 1)) || fail "entry $((i + 1)) of the icon group names icon $id"
  size=$(field "$ico" $((entry + 8)) 4) offset=$(field "$ico" $((entry + 12)) 4)
  wrestool -x --raw --type=3 --name=$((i + 1)) "$exe" >"$tmp/icon.bin" 2>/dev/null ||
    fail "wrestool cannot extract icon $((i + 1))"
  cmp -s <(bytes "$ico" "$offset" "$size") "$tmp/icon.bin" ||
    fail "icon $((i + 1)) is not image $((i + 1)) of $ico"
done
echo "check: the icon group and its $icons icons are the directory and the images of $ico"

wrestool -x --raw --type=24 --name=1 "$exe" >"$tmp/manifest.xml" 2>/dev/null ||
  fail "wrestool cannot extract the manifest"
cmp -s "$manifest" "$tmp/manifest.xml" || fail "manifest 1 is not $manifest"
echo "check: manifest 1 is $manifest"

# Linked statically: nothing to install beside the program on a bare Windows.
dlls=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: *//p' | tr '[:upper:]' '[:lower:]' | sort | xargs)
[[ $dlls == 'gdi32.dll kernel32.dll msvcrt.dll user32.dll' ]] ||
  fail "the program imports $dlls, expected gdi32.dll kernel32.dll msvcrt.dll user32.dll alone"
echo "check: the program imports only $dlls"

# --- the window under Wine ---

start_xvfb "$tmp"

start=$SECONDS
start_wineserver
# The first command sets the prefix up, which takes the longest on a small machine.
for colour in "ButtonFace=$face_rgb" "ButtonLight=$light_rgb" "WindowText=$text_rgb"; do
  timeout 240 wine reg add 'HKCU\Control Panel\Colors' /v "${colour%%=*}" /d "${colour#*=}" /f \
    >>"$tmp/prefix.log" 2>&1 || wine_fail "wine could not set ${colour%%=*} in a new prefix"
done
# A running session keeps the colours it started with: the program gets a new one.
stop_wineserver
start_wineserver
echo "Wine prefix ready in $((SECONDS - start)) s"

# Xvfb starts with the pointer in the middle of the screen, which is inside Form1.
timeout 20 xdotool mousemove --sync $away_x $away_y || fail "xdotool cannot move the pointer"

wine "$exe" >"$tmp/program.log" 2>&1 &
program_pid=$!
window=$(timeout 60 xdotool search --sync --name '^Form1$' 2>/dev/null | head -1)
if [[ -z $window ]]; then
  kill -0 "$program_pid" 2>/dev/null || wine_fail "the program ended before showing Form1"
  wine_fail "no window titled Form1 within 60 s"
fi
echo "window Form1 is $window, $((SECONDS - start)) s after the start"

# Wine leaves the frame to the window manager, and none runs: the X window is the client area.
info=$(xwininfo -id "$window") || fail "xwininfo cannot read window $window"
check_geometry() {
  local name=$1 want=$2 got
  got=$(sed -n "s/^ *$name: *\(-\?[0-9]*\).*/\1/p" <<<"$info")
  echo "check: $name = $want (got $got)"
  [[ $got == "$want" ]] || wine_fail "$name of Form1's client area is $got, expected $want"
}
check_geometry 'Absolute upper-left X' $form_x
check_geometry 'Absolute upper-left Y' $form_y
check_geometry 'Width' $form_w
check_geometry 'Height' $form_h

hex() { printf '#%02X%02X%02X' "$@"; }
# shellcheck disable=SC2086 # three numbers each
readonly face=$(hex $face_rgb) light=$(hex $light_rgb) yellow='#FFFF00'
# shellcheck disable=SC2086
readonly pressed=$(for c in $light_rgb; do echo $((c > 20 ? c - 20 : 0)); done | xargs printf '#%02X%02X%02X')

shot() { timeout 20 import -display "$DISPLAY" -window root "$tmp/shot.png" 2>/dev/null; }
pixel() {
  shot || return 1
  convert "$tmp/shot.png" -format "%[hex:p{$1,$2}]" info: 2>/dev/null | sed 's/^/#/'
}
# expect_pixel (shell_helpers.sh) polls for 20 s, which also covers Wine's pointer tracking
# looking at the pointer only now and then; a wrong pixel says what Wine said.
pixel_fail=wine_fail
drive() {
  echo "xdotool $*"
  timeout 20 xdotool "$@" || fail "xdotool $* failed"
}

# A 100x60 panel at (x, y) of the last shot against its expected picture: the face colour inside
# B graded rings. Ring k (0 the outermost) lies B - k steps from the face: lighter by 3 a step on
# its top and left sides, darker by `dark` a step on its bottom and right; a lamp's is darker all
# round. With interior 0 only the rings are compared, as a caption lies inside.
expect_panel() {
  local what=$1 x=$2 y=$3 rgb=$4 b=$5 dark=$6 lamp=$7 interior=$8 wrong
  # shellcheck disable=SC2086 # three numbers
  set -- $rgb
  wrong=$(convert "$tmp/shot.png" -crop "100x60+$x+$y" +repage -depth 8 txt:- | awk \
    -v R="$1" -v G="$2" -v B_="$3" -v b="$b" -v dark="$dark" -v lamp="$lamp" \
    -v interior="$interior" '
    function clamp(v) { return v < 0 ? 0 : v > 255 ? 255 : v }
    function colour(step) { return sprintf("#%02X%02X%02X", clamp(R + step), clamp(G + step), clamp(B_ + step)) }
    NR > 1 {
      split($1, p, /[,:]/)
      px = p[1]; py = p[2]; W = 100; H = 60
      if (!interior && px >= b && py >= b && px < W - b && py < H - b) next
      want = colour(0)
      for (k = 0; k < b; k++) {
        steps = b - k
        if ((px == k && py >= k && py <= H - 1 - k) || (py == k && px >= k && px <= W - 2 - k))
          want = lamp ? colour(-dark * steps) : colour(3 * steps)
        if ((px == W - 1 - k && py >= k && py <= H - 1 - k) || (py == H - 1 - k && px >= k + 1 && px <= W - 1 - k))
          want = colour(-dark * steps)
      }
      if ($3 != want) { n++; if (n <= 5) printf "(%d,%d) is %s, expected %s; ", px, py, $3, want }
    }
    END { if (n) printf "%d pixels wrong", n }')
  echo "check: $what picture exact${wrong:+ - $wrong}"
  [[ -z $wrong ]] || wine_fail "$what: $wrong"
}

# The caption inside a panel's 6-pixel rings as GDI draws it, white on black into a scratch
# bitmap: every pixel a blend of the face and the text colour by one coverage for all three
# channels (grey-scale, not ClearType), some of them in the text colour itself, and the ink in
# the middle, where the text's measured width put it.
expect_caption() {
  local what=$1 x=$2 y=$3 face_colour=${4:-$face_rgb} text_colour=${5:-$text_rgb} wrong
  wrong=$(convert "$tmp/shot.png" -crop "88x48+$((x + 6))+$((y + 6))" +repage -depth 8 txt:- |
    awk -v face="$face_colour" -v text="$text_colour" '
    BEGIN {
      split(face, f, " "); split(text, t, " ")
      for (a = 0; a <= 255; a++) {
        c = "#"
        for (i = 1; i <= 3; i++) c = c sprintf("%02X", int((t[i] * a + f[i] * (255 - a) + 127) / 255))
        coverage[c] = a
      }
    }
    NR > 1 {
      split($1, p, /[,:]/)
      if (!($3 in coverage)) { n++; if (n <= 5) printf "(%d,%d) is %s; ", p[1] + 6, p[2] + 6, $3; next }
      a = coverage[$3]
      if (a == 255) full++
      if (a > 0) { if (!ink++ || p[1] < x0) x0 = p[1]; if (p[1] > x1) x1 = p[1] }
    }
    END {
      if (n) { printf "%d pixels are no blend of the face and the text colour", n; exit }
      if (!full) { printf "no pixel is in the text colour"; exit }
      off = (x0 + x1) / 2 + 6 - 49.5
      if (off < -2 || off > 2) printf "the ink (x %d to %d) stands %.1f pixels off the middle", x0 + 6, x1 + 6, off
    }')
  echo "check: $what drawn by coverage in the text colour${wrong:+ - $wrong}"
  [[ -z $wrong ]] || wine_fail "$what: $wrong"
}

expect_pixel $face1_x $face1_y "$face" "BorderPanel1's face in the system's ButtonFace colour"
expect_panel 'BorderPanel1 rings' $panel1_x $panel1_y "$face_rgb" 6 9 0 0
expect_caption "BorderPanel1's caption" $panel1_x $panel1_y
expect_panel 'the lamp, on' $lamp_x $lamp_y '255 255 0' 12 6 1 1

drive mousemove --sync $button_x $button_y click 1
expect_pixel $((lamp_x + 50)) $((lamp_y + 30)) "$light" "the lamp off after a click on Button1"
expect_panel 'the lamp, off' $lamp_x $lamp_y "$light_rgb" 12 6 1 1

expect_pixel $face2_x $face2_y "$face" 'BorderPanel2 idle'
drive mousemove --sync $face2_x $face2_y
expect_pixel $face2_x $face2_y "$light" 'BorderPanel2 under the pointer'
drive mousedown 1
expect_pixel $face2_x $face2_y "$pressed" 'BorderPanel2 with the left button held on it'
drive mouseup 1
expect_pixel $face2_x $face2_y "$light" 'BorderPanel2 released, still under the pointer'
# Only the pointer tracking tells the program: no message reaches it once the pointer is out.
drive mousemove --sync $away_x $away_y
expect_pixel $face2_x $face2_y "$face" 'the pointer moved out of the window straight from BorderPanel2'

# A double click: the framework counts the presses from their times and places. Afterwards the
# face must be hovered, not stuck sunken, and Button1 must still get its click. Wine reports no
# move back to the point where the pointer left, so the pointer comes back elsewhere.
drive mousemove --sync $((face2_x + 12)) $face2_y
expect_pixel $face2_x $face2_y "$light" 'BorderPanel2 under the pointer again'
drive click --repeat 2 --delay 80 1
expect_pixel $face2_x $face2_y "$light" 'after a double click on BorderPanel2'
drive mousemove --sync $button_x $button_y click 1
expect_pixel $((lamp_x + 50)) $((lamp_y + 30)) "$yellow" 'the lamp on again after a click on Button1'
expect_pixel $face2_x $face2_y "$face" 'the pointer moved from BorderPanel2 to Button1'

# The window icon, as Wine hands it to X: the icon's own pixels at the system's icon sizes.
numbers=$(xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON 2>/dev/null |
  sed 's/^[^=]*= *//' | tr -d ' ' | tr ',' '\n')
mapfile -t icon <<<"$numbers"
sizes=''
for ((at = 0; at + 1 < ${#icon[@]}; at += 2 + icon[at] * icon[at + 1])); do
  w=${icon[at]} h=${icon[at + 1]} differs=" (not the icon's)"
  for ((i = 0; i < icons; i++)); do
    entry=$((6 + 16 * i))
    [[ $(field "$ico" $entry 1) == "$w" && $(field "$ico" $((entry + 1)) 1) == "$h" ]] || continue
    # A 32-bit bitmap image: its header, then bottom-up rows of 0xAARRGGBB words.
    offset=$(field "$ico" $((entry + 12)) 4)
    want=$(od -An -v -tu4 -w$((4 * w)) -j $((offset + 40)) -N $((4 * w * h)) "$ico" | tac | xargs)
    [[ $want == "${icon[*]:at+2:w*h}" ]] && differs=
  done
  sizes+="${w}x$h$differs "
done
echo "check: the window icon's images are 32x32 16x16, those of $ico (got ${sizes:-none})"
[[ $sizes == '32x32 16x16 ' || $sizes == '16x16 32x32 ' ]] ||
  wine_fail "the window icon's images are ${sizes:-none}, expected the 32x32 and 16x16 ones of $ico"

# The system's colours changed while the program runs, as the control panel changes them: the
# faces, rings and captions follow at once, and a minimised window comes back in the colours of
# the time it is restored.
syscolors() {
  echo "windows_syscolors $*"
  timeout 60 wine "$syscolors" "$@" >>"$tmp/syscolors.log" 2>&1 ||
    wine_fail "windows_syscolors $* failed: $(tail -1 "$tmp/syscolors.log")"
}
# shellcheck disable=SC2086 # three numbers each
syscolors set 15 $face2_rgb
# shellcheck disable=SC2086
syscolors set 8 $text2_rgb
expect_pixel $face1_x $face1_y "$(hex $face2_rgb)" "BorderPanel1's face after SetSysColors"
expect_pixel $face2_x $face2_y "$(hex $face2_rgb)" "BorderPanel2's face after SetSysColors"
expect_panel 'BorderPanel1 rings in the new face colour' $panel1_x $panel1_y "$face2_rgb" 6 9 0 0
expect_caption "BorderPanel1's caption in the new colours" $panel1_x $panel1_y "$face2_rgb" \
  "$text2_rgb"
syscolors minimise Form1
# shellcheck disable=SC2086
syscolors set 15 $face3_rgb
syscolors restore Form1
expect_pixel $face1_x $face1_y "$(hex $face3_rgb)" "BorderPanel1's face, set while minimised"
expect_panel 'BorderPanel1 rings after the restore' $panel1_x $panel1_y "$face3_rgb" 6 9 0 0
expect_caption "BorderPanel1's caption after the restore" $panel1_x $panel1_y "$face3_rgb" \
  "$text2_rgb"

# --- the window resized, moved and maximised ---

# What the helper says of a window, without the CR of its lines.
win32() { timeout 60 wine "$syscolors" "$@" 2>>"$tmp/syscolors.log" | tr -d '\r'; }

# Form1's client area as the X server has it: "X Y W H".
client_geometry() {
  xwininfo -id "$window" 2>/dev/null | awk '/Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF }
    END { print x, y, w, h }'
}
geometry_is() {
  got=$(client_geometry)
  [[ $got == "$1" ]]
}
expect_geometry() {
  local want=$1 what=$2 got=''
  wait_for 20 geometry_is "$want"
  echo "check: Form1's client area is $want, $what (got $got)"
  [[ $got == "$want" ]] || wine_fail "Form1's client area is '$got', expected $want ($what)"
}
# A digest of a rectangle's pixels in a new shot.
digest() {
  shot || return 1
  convert "$tmp/shot.png" -crop "$3x$4+$1+$2" +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1
}
digest_is() {
  got=$(digest "$1" "$2" "$3" "$4")
  [[ $got == "$5" ]]
}
expect_digest() {
  local x=$1 y=$2 w=$3 h=$4 want=$5 what=$6 got=''
  wait_for 20 digest_is "$x" "$y" "$w" "$h" "$want"
  echo "check: the ${w}x$h at ($x,$y) is $what"
  [[ $got == "$want" ]] || wine_fail "the ${w}x$h at ($x,$y) is not $what"
}
# How many pixels of a rectangle in a new shot are not of one colour.
others() {
  shot || return 1
  convert "$tmp/shot.png" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- |
    awk -v want="$5" 'NR > 1 && $3 != want { n++ } END { print n + 0 }'
}
none_other() {
  got=$(others "$@")
  [[ $got == 0 ]]
}
expect_filled() {
  local x=$1 y=$2 w=$3 h=$4 colour=$5 what=$6 got=''
  wait_for 20 none_other "$x" "$y" "$w" "$h" "$colour"
  echo "check: the ${w}x$h at ($x,$y) is all $colour, $what (${got:-?} other pixels)"
  [[ $got == 0 ]] || wine_fail "$got pixels of the ${w}x$h at ($x,$y) are not $colour ($what)"
}
# After a resize to w x h of the client area at (x, y): the area beyond the start size in the
# form colour, and the start size's area as it was.
expect_grown() {
  local x=$1 y=$2 w=$3 h=$4 what=$5
  expect_filled $((x + form_w)) "$y" $((w - form_w)) "$h" "$form_colour" \
    "$what: right of the designed width, in the form colour"
  expect_filled "$x" $((y + form_h)) $form_w $((h - form_h)) "$form_colour" \
    "$what: below the designed height, in the form colour"
  expect_digest "$x" "$y" $form_w $form_h "$start_picture" "$what: the designed area as it was"
}

# Form1 has a sizeable frame with a maximise box (WS_THICKFRAME, WS_MAXIMIZEBOX), as its
# description sets no BorderStyle.
read -r _ _ _ _ _ style _ <<<"$(win32 state Form1)"
echo "check: Form1's window styles hold WS_THICKFRAME and WS_MAXIMIZEBOX (got ${style:-none})"
if [[ -z $style ]] || (((0x$style & 0x50000) != 0x50000)); then
  wine_fail "Form1's window styles are '$style'"
fi

# The form colour is the system's face colour, as it is now.
# shellcheck disable=SC2086 # three numbers
form_colour=$(hex $face3_rgb)
# The start picture has no control under the pointer.
drive mousemove --sync $away_x $away_y
expect_pixel $((form_x + 278)) $((form_y + 100)) "$form_colour" "Button1's face, the pointer gone"
start_picture=$(digest $form_x $form_y $form_w $form_h) || fail "no shot of Form1"

syscolors place Form1 $form_x $form_y 600 400
expect_geometry "$form_x $form_y 600 400" 'after SetWindowPos to 600x400'
expect_grown $form_x $form_y 600 400 'at 600x400'
expect_panel 'BorderPanel1 at 600x400, where it was' $panel1_x $panel1_y "$face3_rgb" 6 9 0 0
drive mousemove --sync $face2_x $face2_y
expect_pixel $face2_x $face2_y "$light" 'BorderPanel2 under the pointer at 600x400'
drive mousemove --sync $((form_x + 500)) $((form_y + 300))
expect_pixel $face2_x $face2_y "$form_colour" 'the pointer moved to the new area'
drive mousemove --sync $away_x $away_y

syscolors place Form1 $form_x $form_y 200 120
expect_geometry "$form_x $form_y 200 120" 'after SetWindowPos to 200x120'
syscolors place Form1 $form_x $form_y $form_w $form_h
expect_geometry "$form_x $form_y $form_w $form_h" "after SetWindowPos back to ${form_w}x$form_h"
expect_digest $form_x $form_y $form_w $form_h "$start_picture" \
  'the start picture after a shrink to 200x120 and back'

# The X server resizing the window, as a window manager does when a person drags its frame.
drive windowsize "$window" 500 300
expect_geometry "$form_x $form_y 500 300" 'after the X server resized it to 500x300'
expect_grown $form_x $form_y 500 300 'resized by the X server'
drive windowsize "$window" $form_w $form_h
expect_geometry "$form_x $form_y $form_w $form_h" 'after the X server resized it back'
expect_digest $form_x $form_y $form_w $form_h "$start_picture" \
  'the start picture after the X server resized it back'

# A burst of sizes, as a person dragging a corner makes: the window ends at the last.
sizes=()
for ((i = 1; i <= 30; i++)); do sizes+=(windowsize "$window" $((form_w + 7 * i)) $((form_h + 5 * i))); done
drive "${sizes[@]}"
expect_geometry "$form_x $form_y $((form_w + 210)) $((form_h + 150))" 'after a burst of 30 sizes'
expect_grown $form_x $form_y $((form_w + 210)) $((form_h + 150)) 'after a burst of 30 sizes'
drive windowsize "$window" $form_w $form_h
expect_geometry "$form_x $form_y $form_w $form_h" 'after the burst, back to the start size'
expect_digest $form_x $form_y $form_w $form_h "$start_picture" 'the start picture after the burst'

# Wine, without a window manager, maximises the window's Win32 bounds alone: the X window, which
# a manager would resize, keeps its size. So the maximised size is read from the program's side.
syscolors maximise Form1
win32_state=$(win32 state Form1)
read -r _ _ max_w max_h max_state _ <<<"$win32_state"
echo "check: Form1 is maximised and larger than ${form_w}x$form_h (got $win32_state)"
if [[ $max_state != maximised ]] || ((max_w <= form_w || max_h <= form_h)); then
  wine_fail "Form1 maximised is '$win32_state'"
fi
syscolors restore Form1
expect_geometry "$form_x $form_y $form_w $form_h" 'restored'
expect_digest $form_x $form_y $form_w $form_h "$start_picture" 'the start picture, restored'

syscolors place Form1 100 120 $form_w $form_h
expect_geometry "100 120 $form_w $form_h" 'moved to (100,120)'
expect_digest 100 120 $form_w $form_h "$start_picture" 'the start picture, moved'

echo "sending WM_DELETE_WINDOW to Form1"
"$x11close" "$window" || fail "x11close could not send the close request"
wait_for 20 has_ended "$program_pid" || wine_fail "the program still runs 20 s after the close request"
wait "$program_pid"
status=$?
program_pid=''
echo "check: the program exited with status 0 (got $status)"
((status == 0)) || wine_fail "the program exited with status $status"

echo "PASS ($((SECONDS - start)) s under Wine)"

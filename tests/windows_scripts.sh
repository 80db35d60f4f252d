#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Captions in many scripts on the Windows program, checked under Wine on a private Xvfb server (no
# window manager): windows_scripts.exe (tests/windows_scripts.cpp) opens the form description
# tests/forms/scripts/captions.lfm and checks its captions; the window on the screen is then its
# surface exactly. The Wine prefix is the test's own, and the only fonts it has are the ones the
# text tests use (tests/test_fonts.h), copied into its Fonts folder: fontconfig is pointed at an
# empty configuration, so that Wine takes none of the machine's own.
#
# usage: windows_scripts.sh <windows_scripts.exe> <captions.lfm> [<screenshot.png>]
# With a third argument the window's picture is also kept there. Exits with 77 (skipped) when a
# tool it needs is missing.
set -u
. "$(dirname "$0")/shell_helpers.sh"
. "$(dirname "$0")/wine_helpers.sh"

usage='usage: windows_scripts.sh <windows_scripts.exe> <captions.lfm> [<screenshot.png>]'
exe=${1:?$usage}
form=${2:?$usage}
keep=${3:-}

for tool in wine wineserver Xvfb xauth xdpyinfo xdotool xwininfo import convert compare; do
  command -v "$tool" >/dev/null ||
    skip "$tool is not installed (needed: wine, xvfb, xauth, x11-utils, xdotool, imagemagick)"
done
[[ -f $exe ]] || fail "no program at $exe"
[[ -f $form ]] || fail "no form description at $form"
form=$(realpath "$form")
fonts=(dejavu/DejaVuSans.ttf dejavu/DejaVuSans-Bold.ttf noto/NotoSans-Regular.ttf
  noto/NotoSansArabic-Regular.ttf noto/NotoSansHebrew-Regular.ttf
  noto/NotoSansDevanagari-Regular.ttf wqy/wqy-microhei.ttc noto/NotoColorEmoji.ttf)
for font in "${fonts[@]}"; do
  [[ -f /usr/share/fonts/truetype/$font ]] ||
    fail "no /usr/share/fonts/truetype/$font (scripts/install-deps.sh installs it)"
done

wine_begin

start_xvfb "$tmp"
cat >"$tmp/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>$tmp/fontcache</cachedir></fontconfig>
EOF
export FONTCONFIG_FILE=$tmp/fonts.conf
start_wineserver
start=$SECONDS
# The first command sets the prefix up, which takes the longest on a small machine.
timeout 240 wine reg query 'HKCU\Control Panel\Desktop' >>"$tmp/prefix.log" 2>&1 ||
  wine_fail "wine could not set up a new prefix"
fonts_dir=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$fonts_dir"
for font in "${fonts[@]}"; do
  cp "/usr/share/fonts/truetype/$font" "$fonts_dir/" || fail "cannot copy $font into the prefix"
done
echo "Wine prefix with the test's fonts ready in $((SECONDS - start)) s"

windows_path() { echo "Z:${1//\//\\}"; }
wine "$exe" "$(windows_path "$form")" "$(windows_path "$tmp/surface.ppm")" \
  >"$tmp/checks.out" 2>"$tmp/checks-wine.log" &
program_pid=$!
said_pass() { tr -d '\r' 2>/dev/null <"$tmp/checks.out" | grep -qx 'PASS\|FAIL' || has_ended "$program_pid"; }
wait_for 240 said_pass
tr -d '\r' <"$tmp/checks.out" >"$tmp/checks.txt"
cat "$tmp/checks.txt"
grep -qx PASS "$tmp/checks.txt" || wine_fail "windows_scripts.exe did not say PASS"
[[ -s $tmp/surface.ppm ]] || wine_fail "windows_scripts.exe wrote no surface"

# The window shows the surface, every pixel.
window=$(timeout 60 xdotool search --sync --name '^Captions$' 2>/dev/null | head -1)
[[ -n $window ]] || wine_fail "no window titled Captions within 60 s"
geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $NF }
  /Absolute upper-left Y:/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF }
  END { printf "%dx%d+%d+%d", w, h, x, y }')
window_matches() {
  timeout 20 import -display "$DISPLAY" -window root -crop "$geometry" +repage \
    "$tmp/window.png" 2>/dev/null || return 1
  differing=$(compare -metric AE "$tmp/window.png" "$tmp/surface.ppm" null: 2>&1)
  [[ $differing == 0 ]]
}
differing=''
wait_for 20 window_matches
echo "check: the window ($geometry) is the form's surface (pixels differing: $differing)"
[[ $differing == 0 ]] || wine_fail "the window differs from the surface in $differing pixels"
[[ -n $keep ]] && cp "$tmp/window.png" "$keep"

stop "$program_pid"
program_pid=''
echo "PASS ($((SECONDS - start)) s under Wine)"

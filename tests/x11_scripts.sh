#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Captions in many scripts on the X11 backend: the form description tests/forms/scripts/captions.lfm
# shown by x11_captions on a private Xvfb (1024 x 768, no window manager) is, pixel for pixel, the
# previewer's picture of it (screenshot --form), with fontconfig shown only the fonts the text
# tests use (tests/test_fonts.h), so that what else the machine has changes nothing.
#
# usage: x11_scripts.sh <x11_captions> <screenshot> <captions.lfm> [<window.png>]
# With a fourth argument the window's picture is also kept there.
set -u
. "$(dirname "$0")/shell_helpers.sh"

usage='usage: x11_scripts.sh <x11_captions> <screenshot> <captions.lfm> [<window.png>]'
program=${1:?$usage}
previewer=${2:?$usage}
form=${3:?$usage}
keep=${4:-}
for file in "$program" "$previewer"; do
  [[ -x $file ]] || fail "no program at $file"
done
[[ -f $form ]] || fail "no form description at $form"
for tool in Xvfb xauth xdpyinfo xdotool xwininfo import identify compare; do
  command -v "$tool" >/dev/null ||
    fail "$tool is not installed (needed: xvfb, xauth, x11-utils, xdotool, imagemagick)"
done

tmp=$(mktemp -d)
program_pid=''
cleanup() {
  [[ -n $program_pid ]] && stop "$program_pid"
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

mkdir -p "$tmp/fonts"
for font in dejavu/DejaVuSans.ttf dejavu/DejaVuSans-Bold.ttf noto/NotoSans-Regular.ttf \
  noto/NotoSansArabic-Regular.ttf noto/NotoSansHebrew-Regular.ttf \
  noto/NotoSansDevanagari-Regular.ttf wqy/wqy-microhei.ttc noto/NotoColorEmoji.ttf; do
  [[ -f /usr/share/fonts/truetype/$font ]] ||
    fail "no /usr/share/fonts/truetype/$font (scripts/install-deps.sh installs it)"
  ln -s "/usr/share/fonts/truetype/$font" "$tmp/fonts/"
done
cat >"$tmp/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>$tmp/fonts</dir><cachedir>$tmp/fontcache</cachedir></fontconfig>
CONF
export FONTCONFIG_FILE=$tmp/fonts.conf

"$previewer" "$tmp/preview.png" --form "$form" >"$tmp/preview.log" 2>&1 ||
  fail "the previewer failed: $(tail -3 "$tmp/preview.log")"
read -r width height < <(identify -format '%w %h\n' "$tmp/preview.png")
echo "the previewer's picture is ${width}x$height"

start_xvfb "$tmp"
"$program" "$form" >"$tmp/program.log" 2>&1 &
program_pid=$!
find_viewable_window '^Captions$' "$tmp/program.log"
geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $NF }
  /Absolute upper-left Y:/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF }
  END { printf "%dx%d+%d+%d", w, h, x, y }')
echo "check: the window is ${width}x$height (got $geometry)"
[[ $geometry == "${width}x$height+"* ]] || fail "the window is $geometry, expected ${width}x$height"

# The window is drawn once the program gets to its events: polled until it is the picture.
window_matches() {
  timeout 20 import -display "$DISPLAY" -window root -crop "$geometry" +repage \
    "$tmp/window.png" 2>/dev/null || return 1
  differing=$(compare -metric AE "$tmp/window.png" "$tmp/preview.png" null: 2>&1)
  [[ $differing == 0 ]]
}
differing=''
wait_for 20 window_matches
echo "check: the window is the previewer's picture (pixels differing: $differing)"
[[ -n $keep ]] && cp "$tmp/window.png" "$keep"
[[ $differing == 0 ]] || fail "the window differs from the previewer's picture in $differing pixels"

stop "$program_pid"
program_pid=''
echo PASS

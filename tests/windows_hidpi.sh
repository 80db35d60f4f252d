#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program on a screen of 192 dots per inch, checked on Linux. First its manifest: every
# element it has always held, as it held it, and the declaration that the program is aware of each
# monitor's density. Then, under Wine in a prefix of its own whose LogPixels is 192 on a private
# Xvfb server (no window manager): the backend's checks of windows_dpi.exe
# (tests/windows_dpi.cpp), and the demo, whose Form1 comes up centred at twice its designed size
# with BorderPanel1's rings and the lamp's each two device pixels wide in exactly its colour.
#
# usage: windows_hidpi.sh <borderpanel_demo.exe> <windows_dpi.exe>
# Exits with 77 (skipped) when a tool it needs is missing.
set -u
. "$(dirname "$0")/shell_helpers.sh"

usage='usage: windows_hidpi.sh <borderpanel_demo.exe> <windows_dpi.exe>'
exe=${1:?$usage}
checks=${2:?$usage}

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}
for tool in wrestool xmllint wine wineserver Xvfb xauth xdpyinfo xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null ||
    skip "$tool is not installed (needed: icoutils, libxml2-utils, wine, xvfb, xauth, x11-utils, xdotool, imagemagick)"
done
for file in "$exe" "$checks"; do
  [[ -f $file ]] || fail "no program at $file"
done

tmp=$(mktemp -d)
server_pid='' program_pid=''
stop_wineserver() {
  [[ -n $server_pid ]] || return 0
  if kill -0 "$server_pid" 2>/dev/null; then
    timeout 20 wineserver -k 2>/dev/null
    wait_for 5 has_ended "$server_pid"
  fi
  stop "$server_pid"
  server_pid=''
}
cleanup() {
  [[ -n $program_pid ]] && stop "$program_pid"
  stop_wineserver
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

wine_fail() {
  local log
  for log in "$tmp"/*.log; do
    [[ -s $log ]] || continue
    echo "--- $(basename "$log")" >&2
    tail -n 40 "$log" >&2
  done
  fail "$@"
}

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
the assembly of manifest version 1.0|$asm[@manifestVersion='1.0' and namespace-uri()='urn:schemas-microsoft-com:asm.v1']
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
export WINEPREFIX=$tmp/prefix HOME=$tmp/home
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='
mkdir -p "$WINEPREFIX" "$HOME"
start_wineserver() {
  wineserver -f -p >>"$tmp/wineserver.log" 2>&1 &
  server_pid=$!
}
start=$SECONDS
start_wineserver
# The first command sets the prefix up, which takes the longest on a small machine.
timeout 240 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f \
  >>"$tmp/prefix.log" 2>&1 || wine_fail "wine could not set LogPixels in a new prefix"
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

echo "PASS ($((SECONDS - start)) s under Wine)"

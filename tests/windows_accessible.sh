#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo window read through its IAccessible objects under Wine, in a prefix of its own on a
# private Xvfb server (no window manager), by windows_accessible.exe (tests/windows_accessible.cpp),
# which says what it found one line at a time: first with Form1 in its own process, then from
# beside the demo program, as a screen reader reads another process's window, and at last in
# its own process again on a screen of 192 dots per inch, where the places are device pixels.
#
# usage: windows_accessible.sh <windows_accessible.exe> <borderpanel_demo.exe>
# Exits with 77 (skipped) when a tool it needs is missing.
set -u
. "$(dirname "$0")/shell_helpers.sh"
. "$(dirname "$0")/wine_helpers.sh"

usage='usage: windows_accessible.sh <windows_accessible.exe> <borderpanel_demo.exe>'
exe=${1:?$usage}
demo=${2:?$usage}

for tool in wine wineserver Xvfb xauth xdpyinfo; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (needed: wine, xvfb, xauth, x11-utils)"
done
for file in "$exe" "$demo"; do
  [[ -f $file ]] || fail "no program at $file"
done

wine_begin

start_xvfb "$tmp"
start_wineserver

# The checks of one run of the program; its standard output is in text mode, its lines end in
# CR LF. Files, not a pipe: the Wine processes it starts keep what they inherit open.
checks() {
  local what=$1 status
  shift
  timeout 300 wine "$exe" "$@" >"$tmp/checks.out" 2>"$tmp/checks-wine.log"
  status=$?
  tr -d '\r' <"$tmp/checks.out" >"$tmp/checks.txt"
  cat "$tmp/checks.txt"
  ((status == 0)) || wine_fail "$what: windows_accessible.exe ended with status $status"
  grep -qx PASS "$tmp/checks.txt" || wine_fail "$what: windows_accessible.exe did not say PASS"
}

start=$SECONDS
# The prefix set up first, which takes the longest on a small machine: the proxies that carry
# the objects between processes are registered then.
timeout 300 wine wineboot --init >"$tmp/prefix.log" 2>&1 || wine_fail "wine could not set up a prefix"
echo "Wine prefix ready in $((SECONDS - start)) s"

echo "--- Form1 in the program's own process"
checks 'in its own process'

echo "--- the demo program read from another process"
wine "$demo" >"$tmp/demo.log" 2>&1 &
program_pid=$!
checks 'beside the demo' --demo
stop "$program_pid"
program_pid=''

echo "--- Form1 in the program's own process at 192 dots per inch"
timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f \
  >>"$tmp/prefix.log" 2>&1 || wine_fail "wine could not set LogPixels"
# A running session keeps the density it started with.
stop_wineserver
start_wineserver
checks 'at 192 dots per inch'

echo "PASS ($((SECONDS - start)) s under Wine)"

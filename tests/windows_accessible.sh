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

usage='usage: windows_accessible.sh <windows_accessible.exe> <borderpanel_demo.exe>'
exe=${1:?$usage}
demo=${2:?$usage}

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}
for tool in wine wineserver Xvfb xauth xdpyinfo; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (needed: wine, xvfb, xauth, x11-utils)"
done
for file in "$exe" "$demo"; do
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

start_xvfb "$tmp"
export WINEPREFIX=$tmp/prefix HOME=$tmp/home
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='
mkdir -p "$WINEPREFIX" "$HOME"
start_wineserver() {
  wineserver -f -p >>"$tmp/wineserver.log" 2>&1 &
  server_pid=$!
}
start_wineserver

wine_fail() {
  local log
  for log in "$tmp"/*.log; do
    [[ -s $log ]] || continue
    echo "--- $(basename "$log")" >&2
    tail -n 20 "$log" >&2
  done
  fail "$@"
}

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

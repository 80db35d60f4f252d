#!/usr/bin/env bash
# The Win32 backend's windows resized, moved, limited, maximised, minimised and framed under Wine,
# in a prefix of its own on a private Xvfb server (no window manager): the checks are those of
# windows_resize.exe (tests/windows_resize.cpp), which runs them against the backend in its own
# process and says what it found one line at a time.
#
# usage: windows_resize.sh <windows_resize.exe>
# Exits with 77 (skipped) when a tool it needs is missing.
set -u
. "$(dirname "$0")/shell_helpers.sh"

exe=${1:?usage: windows_resize.sh <windows_resize.exe>}

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}
for tool in wine wineserver Xvfb xauth xdpyinfo; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (needed: wine, xvfb, xauth, x11-utils)"
done
[[ -f $exe ]] || fail "no program at $exe"

tmp=$(mktemp -d)
server_pid='' program_pid=''
cleanup() {
  [[ -n $program_pid ]] && stop "$program_pid"
  if [[ -n $server_pid ]] && kill -0 "$server_pid" 2>/dev/null; then
    timeout 20 wineserver -k 2>/dev/null
    wait_for 5 has_ended "$server_pid"
  fi
  [[ -n $server_pid ]] && stop "$server_pid"
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

start_xvfb "$tmp"
export WINEPREFIX=$tmp/prefix HOME=$tmp/home
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='
mkdir -p "$WINEPREFIX" "$HOME"
wineserver -f -p >"$tmp/wineserver.log" 2>&1 &
server_pid=$!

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
echo "PASS ($((SECONDS - start)) s under Wine)"

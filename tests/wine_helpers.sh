#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the tests of the Windows program under Wine share; sourced after shell_helpers.sh.
#
# skip WHY...: says why the test cannot run here and exits with 77 (skipped).
# wine_begin: a directory of the test's own in $tmp, removed at the end with everything started
#   from here (the program in program_pid, the prefix's processes and its server, the servers of
#   shell_helpers.sh); a prefix and a home of the test's own in it (WINEPREFIX, HOME), and Wine
#   quiet and without what no test needs (Mono, Gecko, menu entries). The test starts its own
#   Xvfb, and may start the server later (a prefix's set-up may need the environment first).
# start_wineserver, stop_wineserver: the prefix's server, its process id in server_pid; stopping
#   ends the prefix's processes (the program, services.exe, explorer.exe and the rest Wine starts)
#   and then the server.
# wine_fail WHAT: what Wine said (the last lines of each log in $tmp), then fails.

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

server_pid='' program_pid=''

start_wineserver() {
  wineserver -f -p >>"$tmp/wineserver.log" 2>&1 &
  server_pid=$!
}

stop_wineserver() {
  [[ -n $server_pid ]] || return 0
  if kill -0 "$server_pid" 2>/dev/null; then
    timeout 20 wineserver -k 2>/dev/null
    wait_for 5 has_ended "$server_pid"
  fi
  stop "$server_pid"
  server_pid=''
}

wine_cleanup() {
  [[ -n $program_pid ]] && stop "$program_pid"
  stop_wineserver
  stop_servers
  rm -rf "$tmp"
}

wine_begin() {
  tmp=$(mktemp -d)
  on_exit wine_cleanup
  export WINEPREFIX=$tmp/prefix HOME=$tmp/home
  export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='
  mkdir -p "$WINEPREFIX" "$HOME"
}

wine_fail() {
  local log
  for log in "$tmp"/*.log; do
    [[ -s $log ]] || continue
    echo "--- $(basename "$log")" >&2
    tail -n 40 "$log" >&2
  done
  fail "$@"
}

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Hover latency: from an XTest pointer motion into BorderPanel2 to its changed face pixel read
# back from the server, for the demo and for the bare Xlib floor window (bench/hover/), each
# under a private Xvfb, pinned two ways: the server, the program and the probe each on a core of
# its own, and all three on one core.
#
# usage: bench/measure-hover.sh [build dir (build/release)] [rounds (300)] [cores (3 free ones: 1,2,3)]
set -u
. "$(dirname "$0")/../tests/shell_helpers.sh"
build=${1:-build/release}
rounds=${2:-300}
cores=${3:-1,2,3}
IFS=, read -r core_server core_program core_probe <<<"$cores"
for f in "$build/hover_latency" "$build/hover_floor" "$build/borderpanel_demo"; do
  [[ -x $f ]] || fail "missing $f (build the release preset first)"
done
for tool in Xvfb xdotool taskset; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

tmp=$(mktemp -d)
pid=''
cleanup() {
  [[ -n $pid ]] && stop "$pid"
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

measure() { # what title program server-core program-core probe-core
  local what=$1 title=$2 program=$3 window
  start_xvfb "$tmp" >/dev/null
  taskset -p -c "$4" "$xvfb_pid" >/dev/null
  taskset -c "$5" "$program" >"$tmp/log" 2>&1 &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
  [[ -n $window ]] || fail "$what: no window titled $title: $(cat "$tmp/log")"
  echo "$what: $(taskset -c "$6" "$build/hover_latency" "$window" "$rounds")"
  stop "$pid"
  pid=''
  stop_servers
}
for pinning in separate one; do
  if [[ $pinning == separate ]]; then
    set -- "$core_server" "$core_program" "$core_probe"
    echo "server on core $1, program on $2, probe on $3:"
  else
    set -- "$core_server" "$core_server" "$core_server"
    echo "all on core $1:"
  fi
  measure '  demo ' Form1 "$build/borderpanel_demo" "$@"
  measure '  floor' 'hover floor' "$build/hover_floor" "$@"
done

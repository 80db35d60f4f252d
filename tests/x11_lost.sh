#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo loses its display or its window, each time under a private Xvfb started here: the
# server killed, the program cut off by xkill, its window destroyed by another client (xdotool
# windowclose), and memory running out under ulimit -v. Each time the demo must say what happened
# in one line on standard error and end with a plain non-zero status within 20 s: never silently
# with status 0, never by a signal. Under ulimit -v the address space is limited step by step
# around what the demo needs: each run either fails that way or comes up, takes a few keys and
# ends with status 0 when asked to close.
#
# usage: x11_lost.sh [--no-ulimit] <borderpanel_demo> <x11close>
#   --no-ulimit: leave out the ulimit -v runs (a sanitizer reserves more address space than any
#   limit leaves)
set -u
. "$(dirname "$0")/shell_helpers.sh"

usage='usage: x11_lost.sh [--no-ulimit] <borderpanel_demo> <x11close>'
limits=1
if [[ ${1:-} == --no-ulimit ]]; then
  limits=0
  shift
fi
demo=${1:?$usage}
x11close=${2:?$usage}

fail_details() {
  [[ -s ${tmp:-}/demo.err ]] && { echo "the demo said:" >&2; cat "$tmp/demo.err" >&2; }
}

for tool in Xvfb xauth xdpyinfo xdotool xkill; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (needed: xvfb, xauth, x11-utils, xdotool)"
done
[[ -x $demo ]] || fail "no demo program at $demo"
[[ -x $x11close ]] || fail "no x11close program at $x11close"

tmp=$(mktemp -d)
demo_pid=''
cleanup() {
  [[ -n $demo_pid ]] && stop "$demo_pid"
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

# Whether Form1 shows (window is its id then) or the demo has ended.
shown_or_ended() {
  window=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -1)
  [[ -n $window ]] || has_ended "$demo_pid"
}

# Starts the demo (under the address-space limit $1 in kB, if given) and waits for Form1 to
# show; window is its id, empty when the demo ended first.
start_demo() {
  window=''
  if [[ -n ${1:-} ]]; then
    (ulimit -v "$1" && exec "$demo") 2>"$tmp/demo.err" &
  else
    "$demo" 2>"$tmp/demo.err" &
  fi
  demo_pid=$!
  wait_for 30 shown_or_ended || fail "no window titled Form1 within 30 s"
}

# Waits up to 20 s for the demo to end after $1; status is its exit status.
await_end() {
  wait_for 20 has_ended "$demo_pid" || fail "the demo still runs 20 s after $1"
  wait "$demo_pid"
  status=$?
  demo_pid=''
}

# The demo has ended with a plain non-zero status and one line on standard error matching $2.
expect_said() {
  local what=$1 pattern=$2 said lines
  said=$(cat "$tmp/demo.err")
  lines=$(grep -c '' "$tmp/demo.err")
  echo "check: $what: status $status, said: $said"
  ((status != 0)) || fail "$what: the demo ended with status 0"
  ((status < 128)) || fail "$what: the demo ended by signal $((status - 128))"
  ((lines == 1)) || fail "$what: the demo said $lines lines, expected one"
  [[ $said == $pattern ]] || fail "$what: the demo said '$said', expected '$pattern'"
}

closed='borderpanel_demo: lost the connection to the X display ":'*'": the server closed it'*

echo "case: the X server is killed"
start_xvfb "$tmp"
start_demo
[[ -n $window ]] || fail "the demo ended before showing Form1"
stop_xvfb
await_end "its X server was killed"
expect_said "server killed" "$closed"

echo "case: xkill cuts the demo off"
start_xvfb "$tmp"
start_demo
[[ -n $window ]] || fail "the demo ended before showing Form1"
xkill -id "$window" >/dev/null || fail "xkill failed"
await_end "xkill"
expect_said "xkill" "$closed"
stop_xvfb

echo "case: another client destroys the window"
start_xvfb "$tmp"
start_demo
[[ -n $window ]] || fail "the demo ended before showing Form1"
xdotool windowclose "$window" || fail "xdotool windowclose failed"
await_end "xdotool windowclose"
expect_said "windowclose" 'borderpanel_demo: the window "Form1" was destroyed by another X client'
stop_xvfb

if ((limits)); then
  echo "case: the address space limited (ulimit -v)"
  start_xvfb "$tmp"
  # Around what the demo takes once it runs, in steps of 64 kB.
  start_demo
  [[ -n $window ]] || fail "the demo ended before showing Form1"
  peak=$(sed -n "s/^VmPeak:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$demo_pid/status")
  "$x11close" Form1 >/dev/null || fail "x11close could not send the close request"
  await_end "the close request"
  ((status == 0)) || fail "the demo ended with status $status when asked to close"
  [[ -n $peak ]] || fail "cannot read the demo's peak address space"
  shown=0 refused=0
  for ((kb = peak - 1536; kb <= peak + 1024; kb += 64)); do
    start_demo "$kb"
    if [[ -n $window ]]; then
      shown=$((shown + 1))
      xdotool key --window "$window" Tab Tab space 2>/dev/null
      "$x11close" Form1 >/dev/null 2>&1
      await_end "the close request under ulimit -v $kb"
      # It may run out on the way; then it must say so.
      if ((status != 0)); then
        expect_said "ulimit -v $kb after coming up" '*'
      else
        echo "check: ulimit -v $kb: came up and ended with status 0 when asked to close"
      fi
    else
      refused=$((refused + 1))
      await_end "failing to start under ulimit -v $kb"
      expect_said "ulimit -v $kb" '*'
    fi
  done
  echo "ulimit -v from $((peak - 1536)) to $((peak + 1024)) kB: $refused runs refused, $shown came up"
  ((refused > 0 && shown > 0)) || fail "the limits tried do not span the demo's need (peak $peak kB)"
  stop_xvfb
fi

echo "PASS"

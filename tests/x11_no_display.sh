#!/usr/bin/env bash
# Without a reachable display the demo must say so on standard error and exit non-zero: no crash.
set -u
demo="$1"
out=$(DISPLAY=:31999 "$demo" 2>&1)
status=$?
echo "exit status $status: $out"
if [ "$status" -eq 0 ] || [ "$status" -ge 128 ]; then
  echo "FAIL: expected a plain non-zero exit"
  exit 1
fi
case "$out" in
  *"cannot open X display"*":31999"*) echo "ok" ;;
  *) echo "FAIL: the message does not name the display"; exit 1 ;;
esac

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The pictures the README shows, made by the screenshot tool: checked to be exactly what the tool
# makes now, or (with --update) made again in place.
#
# usage: pictures.sh [--update] <screenshot> <docs dir>
set -u
. "$(dirname "$0")/shell_helpers.sh"

update=false
if [[ ${1:-} == --update ]]; then
  update=true
  shift
fi
screenshot=${1:?usage: pictures.sh [--update] <screenshot> <docs dir>}
docs=${2:?usage: pictures.sh [--update] <screenshot> <docs dir>}

# picture | what the tool is asked to do first
pictures=(
  'form1.png|'
  'form1-hover.png|--hover BorderPanel2'
  'form1-pressed.png|--press BorderPanel2'
  'form1-2x.png|--scale 2'
)

tmp=$(mktemp -d)
on_exit 'rm -rf "$tmp"'
failures=0
for row in "${pictures[@]}"; do
  name=${row%%|*}
  read -r -a actions <<<"${row#*|}"
  if $update; then
    "$screenshot" "$docs/$name" "${actions[@]}" || fail "screenshot $docs/$name ${actions[*]} failed"
    echo "made $docs/$name"
    continue
  fi
  "$screenshot" "$tmp/$name" "${actions[@]}" || fail "screenshot $name ${actions[*]} failed"
  if cmp -s "$tmp/$name" "$docs/$name"; then
    echo "ok: $name"
  else
    echo "FAIL: $docs/$name is not what 'screenshot ${actions[*]}' makes now"
    failures=$((failures + 1))
  fi
done
$update && exit 0
if ((failures > 0)); then
  echo "to make them again: cmake --build --preset release --target bp_update_pictures"
  exit 1
fi
echo PASS

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# wayland_watch (the Wayland loop and the descriptors a program watches) against a private
# headless weston, started and stopped here.
#
# usage: wayland_watch.sh <wayland_watch>
set -u
. "$(dirname "$0")/shell_helpers.sh"
. "$(dirname "$0")/wayland_helpers.sh"

program=${1:?usage: wayland_watch.sh <wayland_watch>}
[[ -x $program ]] || fail "no program at $program"
tmp=$(mktemp -d)
cleanup() {
  stop_weston
  rm -rf "$tmp"
}
on_exit cleanup

start_weston "$tmp"
env -u DISPLAY timeout 60 "$program" || fail "wayland_watch failed (status $?)"

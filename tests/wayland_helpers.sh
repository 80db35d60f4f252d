# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the Wayland tests after shell_helpers.sh: a private headless sway.
#
# start_sway DIR [CONFIG-LINES]: starts sway with its headless backend and the pixman renderer,
#   no input devices and no Xwayland, one output of 1024x768, the demo's window floating where
#   the compositor places it, with CONFIG-LINES added to its configuration. sway refuses to run
#   as root: then it runs as the user bpwayland, made here (without a home or a login) when it
#   is missing; where that user can run no program, the test is skipped (status 77). Its
#   XDG_RUNTIME_DIR is DIR/run, mode 0700 and its user's, so no socket of anyone else's is seen;
#   the socket it takes there is found once it answers. Sets sway_pid, WAYLAND_DISPLAY (the
#   socket's whole path, which clients of any user take) and SWAYSOCK.
# stop_sway: stops it by its process id.
# sway_window_json: prints the demo's window as swaymsg -t get_tree has it (one JSON object), or
#   fails.

sway_pid=''
readonly sway_user=bpwayland

sway_socket_or_ended() {
  local s
  for s in "$1"/run/wayland-*; do
    [[ -S $s && $s != *.lock ]] && return 0
  done
  has_ended "$sway_pid"
}
sway_answers() { swaymsg -s "$SWAYSOCK" -t get_version >/dev/null 2>&1; }

start_sway() {
  local dir=$1 extra=${2:-} tool run=$1/run as=() s
  for tool in sway swaymsg python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (needed: sway, python3)"
  done
  chmod 755 "$dir"
  mkdir -p "$run"
  chmod 700 "$run"
  if [[ $(id -u) == 0 ]]; then
    id "$sway_user" >/dev/null 2>&1 ||
      useradd --system --no-create-home --shell /usr/sbin/nologin "$sway_user" ||
      fail "cannot make the user $sway_user for sway"
    chown "$sway_user:" "$run"
    as=(setpriv --reuid="$sway_user" --regid="$(id -g "$sway_user")" --clear-groups)
    # On a system where no one but root may run a program (its root directory is root's alone,
    # as in some containers), sway cannot run at all: the test is skipped.
    if ! "${as[@]}" /bin/true 2>/dev/null; then
      echo "SKIPPED: the user $sway_user cannot run programs here (is / open to all?)," \
        "and sway refuses to run as root" >&2
      exit 77
    fi
  fi
  cat >"$dir/sway.config" <<CONFIG
xwayland disable
output HEADLESS-1 resolution 1024x768 position 0 0 scale 1
seat seat0 fallback true
default_border normal
for_window [app_id="borderpanel-demo"] floating enable
$extra
CONFIG
  chmod 644 "$dir/sway.config"
  # The environment is set anew: nothing of ours (a display, a session bus) reaches it.
  "${as[@]}" env -i HOME="$dir" XDG_RUNTIME_DIR="$run" PATH=/usr/local/bin:/usr/bin:/bin \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$dir/sway.config" >"$dir/sway.log" 2>&1 &
  sway_pid=$!
  wait_for 30 sway_socket_or_ended "$dir"
  has_ended "$sway_pid" && fail "sway ended at start: $(tail -3 "$dir/sway.log")"
  WAYLAND_DISPLAY=''
  for s in "$run"/wayland-*; do
    [[ -S $s ]] && WAYLAND_DISPLAY=$s
  done
  [[ -n $WAYLAND_DISPLAY ]] || fail "sway made no socket within 30 s: $(tail -3 "$dir/sway.log")"
  wait_for 30 ls "$run"/sway-ipc.*.sock >/dev/null 2>&1 || fail "sway made no IPC socket"
  SWAYSOCK=$(ls "$run"/sway-ipc.*.sock | head -1)
  wait_for 30 sway_answers || fail "sway does not answer on $SWAYSOCK"
  export WAYLAND_DISPLAY SWAYSOCK
  echo "sway runs on $WAYLAND_DISPLAY (process $sway_pid)"
}

stop_sway() {
  [[ -n $sway_pid ]] && stop "$sway_pid"
  sway_pid=''
}

sway_window_json() {
  swaymsg -s "$SWAYSOCK" -t get_tree -r 2>/dev/null | python3 -c '
import json, sys
def walk(node):
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        if child.get("app_id") == "borderpanel-demo":
            print(json.dumps(child))
            sys.exit(0)
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)'
}

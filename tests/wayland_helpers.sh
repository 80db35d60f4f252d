# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the Wayland tests after shell_helpers.sh: a private headless sway or weston, and
# where a picture is in a screenshot.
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
# start_weston DIR: starts weston with its headless backend and the pixman renderer, one output of
#   1024x768, its desktop shell, no configuration file and its screenshot interface (--debug),
#   on the socket DIR/run/bp-weston (DIR/run being its XDG_RUNTIME_DIR, mode 0700, so no other
#   compositor's socket is there). It is up once weston-screenshooter takes the same picture
#   twice in a row, the desktop faded in, which is left in DIR/desktop.png. Sets weston_pid and
#   WAYLAND_DISPLAY (the socket's whole path).
# stop_weston: stops it by its process id.
# weston_shot FILE: a screenshot of the whole output into FILE, or fails.
# find_picture SHOT PICTURE: prints "x y", where PICTURE is in SHOT exactly, pixel for pixel
#   (alpha aside), or fails when it is nowhere.

sway_pid='' weston_pid=''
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
  sway_pid='' weston_pid=''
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

weston_socket_or_ended() { [[ -S $1 ]] || has_ended "$weston_pid"; }

weston_shot() {
  local dir=$tmp_shots shot
  rm -rf "$dir"
  mkdir -p "$dir"
  # It names the file by the time, in the directory it is started in.
  (cd "$dir" && weston-screenshooter >/dev/null 2>&1) || return 1
  for shot in "$dir"/*.png; do
    [[ -f $shot ]] && mv "$shot" "$1" && return 0
  done
  return 1
}

weston_settled() {
  weston_shot "$1/again.png" || return 1
  [[ $(compare -metric AE "$1/desktop.png" "$1/again.png" null: 2>&1) == 0 ]] && return 0
  mv "$1/again.png" "$1/desktop.png"
  return 1
}

start_weston() {
  local dir=$1 tool run=$1/run
  for tool in weston weston-screenshooter convert compare python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (needed: weston, imagemagick, python3)"
  done
  mkdir -p "$run"
  chmod 700 "$run"
  tmp_shots=$dir/shots
  WAYLAND_DISPLAY=$run/bp-weston
  # The environment is set anew: nothing of ours (a display, a session bus) reaches it.
  env -i HOME="$dir" XDG_RUNTIME_DIR="$run" PATH=/usr/local/bin:/usr/bin:/bin \
    weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 \
    --socket=bp-weston --no-config --idle-time=0 --debug >"$dir/weston.log" 2>&1 &
  weston_pid=$!
  wait_for 30 weston_socket_or_ended "$WAYLAND_DISPLAY"
  has_ended "$weston_pid" && fail "weston ended at start: $(tail -3 "$dir/weston.log")"
  [[ -S $WAYLAND_DISPLAY ]] || fail "weston made no socket within 30 s: $(tail -3 "$dir/weston.log")"
  export WAYLAND_DISPLAY
  wait_for 30 weston_shot "$dir/desktop.png" || fail "weston takes no screenshot"
  # The shell fades the desktop in: it is there once two screenshots in a row are the same.
  wait_for 30 weston_settled "$dir" || fail "weston's desktop still changes after 30 s"
  echo "weston runs on $WAYLAND_DISPLAY (process $weston_pid)"
}

stop_weston() {
  [[ -n $weston_pid ]] && stop "$weston_pid"
  weston_pid=''
}

find_picture() { # shot picture
  local size raw=$1.raw
  size=$(convert "$1" -format '%w %h' info:) || return 1
  # Both as plain RGB beside the shot (the picture's own directory may be the source tree).
  convert "$1" -alpha off rgb:"$raw.shot" && convert "$2" -alpha off rgb:"$raw.picture" ||
    return 1
  # shellcheck disable=SC2046,SC2086 # the sizes as two words each
  python3 - "$raw.shot" $size "$raw.picture" $(convert "$2" -format '%w %h' info:) <<'PYTHON'
import sys
shot, sw, sh = open(sys.argv[1], "rb").read(), int(sys.argv[2]), int(sys.argv[3])
pic, pw, ph = open(sys.argv[4], "rb").read(), int(sys.argv[5]), int(sys.argv[6])
row = lambda data, w, x, y, n: data[(y * w + x) * 3:(y * w + x + n) * 3]
# The picture's row of the most colours is looked for, then the whole picture where it is.
key = max(range(ph), key=lambda y: len({row(pic, pw, x, y, 1) for x in range(pw)}))
needle = row(pic, pw, 0, key, pw)
at = shot.find(needle)
while at >= 0:
    if at % 3 == 0:
        x, y = at // 3 % sw, at // 3 // sw - key
        if x + pw <= sw and 0 <= y and y + ph <= sh and all(
                row(shot, sw, x, y + r, pw) == row(pic, pw, 0, r, pw) for r in range(ph)):
            print(x, y)
            sys.exit(0)
    at = shot.find(needle, at + 1)
sys.exit(1)
PYTHON
}

# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the test scripts and bench/measure-startup.sh: what they share. Nothing here sets
# shell options; a script names its own cleanup to on_exit and calls stop_servers from it.
#
# on_exit COMMAND: runs COMMAND when the script ends, in the script's own shell only. Bash 5.2
#   may run an EXIT trap also in a command substitution forked just as a child of the script
#   ends, and a cleanup run there would stop the servers and remove the files under the script.
# fail MESSAGE: says "FAIL: MESSAGE" on standard error and exits with status 1. A script that
#   defines fail_details has it called first, to show what tells a slow run from a stuck one.
# wait_for SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds (status 0)
#   or SECONDS have passed (status 1). COMMAND runs once more at the deadline, so however busy
#   the machine, a condition that holds by then is seen.
# has_ended PID: whether a process of ours has ended (or was never there).
# stop PID: asks a process of ours to end and waits for it; kills it when it has not ended
#   within five seconds.
# free_display: prints a display number that no server serves or holds locked, for a test that
#   needs a display nobody answers on.
# start_xvfb DIR: starts a private Xvfb (1024x768, 24 bits, no TCP) and sets xvfb_pid, DISPLAY
#   and XAUTHORITY; DIR holds its log and cookie. Xvfb takes a free display itself and says
#   which (-displayfd), so servers started side by side never share one and no server of
#   somebody else is taken for ours. It admits only clients with our cookie, so that no other
#   test's programs reach it by mistake, and it does not reset when its last client goes
#   (-noreset): a server resetting refuses connections for a while, longer on a busy machine,
#   and the check below is a client that goes. Fails when the server does not come up.
# start_wm DIR WM [RC]: starts the window manager WM (openbox) on DISPLAY with a home of its own
#   in DIR, so that nothing of the user's is read or written, RC as its configuration if given,
#   and sets wm_pid. It is up once it has finished starting (it runs the command given with
#   --startup then: a window mapped before that, after it names its check window on the root
#   (EWMH _NET_SUPPORTING_WM_CHECK) but while it still sets itself up, can be left unmapped for
#   good on a busy machine) and names its check window. Fails when it ends or does not come up.
# stop_xvfb, stop_servers: stop the server, or the manager and then the server, of the calls
#   above, and forget their process ids.

xvfb_pid='' wm_pid=''

fail() {
  echo "FAIL: $*" >&2
  declare -F fail_details >/dev/null && fail_details
  exit 1
}

on_exit() {
  # shellcheck disable=SC2064 # the script's process id now, not in the trap
  trap "[[ \$BASHPID == $$ ]] && { $1; }" EXIT
}

# The clock in microseconds, whatever the locale's decimal separator, read without a subshell.
wait_for() {
  local deadline=$((${EPOCHREALTIME//[!0-9]/} + $1 * 1000000))
  shift
  while :; do
    "$@" && return 0
    ((${EPOCHREALTIME//[!0-9]/} < deadline)) || break
    sleep 0.1
  done
  "$@"
}

has_ended() { ! kill -0 "$1" 2>/dev/null; }

stop() {
  kill "$1" 2>/dev/null &&
    { wait_for 5 has_ended "$1" || kill -KILL "$1" 2>/dev/null; }
  wait "$1" 2>/dev/null
  return 0
}

free_display() {
  local n
  for ((n = 1000; n < 2000; n++)); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    # A server in another file system namespace still shows its abstract socket here.
    grep -q " @/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
    echo "$n"
    return 0
  done
  return 1
}

# Whether Xvfb has written its display number and the line's end, or has ended.
xvfb_named_or_ended() {
  [[ -s $1/display && -z $(tail -c 1 "$1/display") ]] || has_ended "$xvfb_pid"
}
answers() { xdpyinfo -display "$1" >/dev/null 2>&1; }

start_xvfb() {
  local dir=$1 tool cookie display
  for tool in Xvfb xauth xdpyinfo; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (needed: xvfb, xauth, x11-utils)"
  done
  export XAUTHORITY=$dir/xauthority
  rm -f "$dir/display" # of a server started before in DIR
  : >"$XAUTHORITY"
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  # The server takes every cookie of its file, whatever display it is listed for; clients look
  # for one listed for their display, added below once the server has named it.
  xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie" ||
    fail "xauth cannot write $XAUTHORITY"
  Xvfb -displayfd 3 -auth "$XAUTHORITY" -noreset -screen 0 1024x768x24 -nolisten tcp \
    3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for 30 xvfb_named_or_ended "$dir"
  has_ended "$xvfb_pid" && fail "Xvfb ended at start: $(tail -1 "$dir/xvfb.log")"
  [[ -s $dir/display ]] || fail "Xvfb named no display within 30 s: $(tail -1 "$dir/xvfb.log")"
  display=:$(head -1 "$dir/display")
  xauth -q -f "$XAUTHORITY" add "$display" MIT-MAGIC-COOKIE-1 "$cookie" ||
    fail "xauth cannot write $XAUTHORITY"
  wait_for 30 answers "$display" || fail "Xvfb on $display does not answer within 30 s"
  export DISPLAY=$display
  echo "Xvfb runs on $display (process $xvfb_pid)"
}

wm_up() {
  [[ -e $1/wm.ready ]] && xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wm_up_or_ended() { wm_up "$1" || has_ended "$wm_pid"; }

start_wm() {
  local dir=$1 wm=$2 rc=${3:-} home=$1/home
  [[ $wm == openbox ]] || fail "no support for the window manager '$wm'"
  command -v "$wm" >/dev/null || fail "$wm is not installed"
  command -v xprop >/dev/null || fail "xprop is not installed (needed: x11-utils)"
  mkdir -p "$home/.config/$wm"
  [[ -n $rc ]] && printf '%s\n' "$rc" >"$home/.config/$wm/rc.xml"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    XDG_DATA_HOME=$home/.local/share "$wm" --startup "touch $dir/wm.ready" >"$dir/wm.log" 2>&1 &
  wm_pid=$!
  wait_for 30 wm_up_or_ended "$dir"
  has_ended "$wm_pid" && fail "$wm ended at start: $(tail -3 "$dir/wm.log")"
  wm_up "$dir" || fail "$wm did not come up within 30 s: $(tail -3 "$dir/wm.log")"
  echo "$wm runs (process $wm_pid)"
}

stop_xvfb() {
  [[ -n $xvfb_pid ]] && stop "$xvfb_pid"
  xvfb_pid=''
}

stop_servers() {
  [[ -n $wm_pid ]] && stop "$wm_pid"
  wm_pid=''
  stop_xvfb
}

# The colour of pixel (x, y) of a picture as #RRGGBB: the channels as numbers, the same whatever
# the picture's type (ImageMagick names colours in several spellings: yellow, gray89, srgb(...)).
png_pixel() { # file x y
  local rgb
  rgb=$(convert "$1" -format \
    "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" \
    info: 2>/dev/null) || return 1
  # shellcheck disable=SC2086 # three numbers
  printf '#%02X%02X%02X' $rgb
}

# Polls for up to 20 s for pixel (x, y), as the script's own `pixel X Y` reads it, to be want:
# a program paints when it gets to its events, and CI machines are busy. Then says what it found,
# and fails (through the script's $pixel_fail, if it sets one) when it is not. A check proves
# something only when the colour it waits for differs from the one before.
pixel_is() {
  got=$(pixel "$1" "$2")
  [[ $got == "$3" ]]
}
expect_pixel() { # x y want what
  local x=$1 y=$2 want=$3 what=$4 got=''
  wait_for 20 pixel_is "$x" "$y" "$want"
  echo "check: pixel ($x,$y) is $want, $what (got $got)"
  [[ $got == "$want" ]] || ${pixel_fail:-fail} "pixel ($x,$y) is '$got', expected $want ($what)"
}

# Whether a window titled as the regular expression $1 says is mapped and viewable; the first one
# found is in $window. (xdotool's own `search --sync --onlyvisible` can miss a window that a
# window manager frames while it looks, and then waits for nothing.)
viewable_window() {
  window=$(xdotool search --name "$1" 2>/dev/null | head -1)
  [[ -n $window ]] && xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'
}
# Waits up to 20 s for that window, in $window, or fails saying what there is; $2 is where the
# program's output is, for the message.
find_viewable_window() { # title-regex [program-log]
  window=''
  wait_for 20 viewable_window "$1" && return 0
  fail "no viewable window titled '$1' within 20 s${window:+ (window $window: $(xwininfo -id "$window" 2>/dev/null | sed -n 's/^ *Map State: //p'); $(xprop -id "$window" WM_STATE _NET_WM_STATE WM_HINTS 2>/dev/null | tr '\n' ' '))}${2:+; the program said: $(tail -3 "$2" 2>/dev/null)}"
}

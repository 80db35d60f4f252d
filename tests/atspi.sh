#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo as a screen reader sees it: on a private Xvfb, under a session bus of its own
# (dbus-run-session) with at-spi2-core's accessibility bus launcher and registry, started here
# and stopped by process id, a pyatspi client (tests/atspi_client.py) finds the program, walks
# its tree (roles, names, states, extents against the window's geometry), clicks BorderPanel2
# and Button1 (the lamp's checked state and its pixels change), hears the frame become active
# and the focus on Button1 when the window is given the keyboard focus, and requests that make no sense get D-Bus errors while the program answers on. Then the
# same demo on the headless backend, published by tests/atspi_demo.cpp, for the focus moved by
# Tab from one control to another.
#
# usage: atspi.sh DEMO ATSPI_DEMO
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shell_helpers.sh"
[[ $# -eq 2 ]] || fail "usage: atspi.sh DEMO ATSPI_DEMO"
demo=$1 headless_demo=$2
client=$here/atspi_client.py
launcher='' registryd=''
for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [[ -x $f ]] && launcher=$f && break
done
for f in /usr/libexec/at-spi2-registryd /usr/lib/at-spi2-core/at-spi2-registryd; do
  [[ -x $f ]] && registryd=$f && break
done
[[ -n $launcher && -n $registryd ]] || fail "at-spi2-core's bus launcher or registry is not installed"
for tool in dbus-run-session dbus-send xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null ||
    fail "$tool is not installed (needed: dbus, xdotool, x11-utils, imagemagick)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"

# The whole test runs in a session bus of its own, which dbus-run-session ends with it.
if [[ -z ${BP_ATSPI_IN_SESSION:-} ]]; then
  BP_ATSPI_IN_SESSION=1 exec dbus-run-session -- "$0" "$@" 2> >(grep -v '^dbus-daemon\[' >&2)
fi

tmp=$(mktemp -d)
launcher_pid='' registry_pid='' demo_pid='' headless_pid='' listener_pid='' x11_listener_pid=''
fail_details() {
  local f
  for f in demo.log headless.log launcher.log registry.log x11focus.log focus.log; do
    [[ -s $tmp/$f ]] && { echo "--- $f:" >&2; tail -5 "$tmp/$f" >&2; }
  done
}
cleanup() {
  exec 3>&-
  local p
  for p in "$x11_listener_pid" "$listener_pid" "$headless_pid" "$demo_pid" "$registry_pid" \
    "$launcher_pid"; do
    [[ -n $p ]] && stop "$p"
  done
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup

# Nothing of the user's is read or written: the launcher and the registry keep their settings
# and sockets under a home of their own.
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/home/run XDG_CONFIG_HOME=$tmp/home/.config \
  XDG_CACHE_HOME=$tmp/home/.cache XDG_DATA_HOME=$tmp/home/.local/share
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export NO_AT_BRIDGE=1 # the python client's own toolkit stays off the bus
start_xvfb "$tmp"

on_session() { # NAME: whether NAME has an owner on the session bus
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
on_a11y() { # NAME: the same on the accessibility bus
  dbus-send --bus="$a11y" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
"$launcher" >"$tmp/launcher.log" 2>&1 &
launcher_pid=$!
wait_for 20 on_session org.a11y.Bus || fail "the accessibility bus launcher did not come up"
a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress | tr -d ' ')
[[ -n $a11y ]] || fail "org.a11y.Bus gave no address"
"$registryd" >"$tmp/registry.log" 2>&1 &
registry_pid=$!
wait_for 20 on_a11y org.a11y.atspi.Registry || fail "the registry did not come up"
echo "accessibility bus at $a11y (launcher $launcher_pid, registry $registry_pid)"

"$demo" >"$tmp/demo.log" 2>&1 &
demo_pid=$!
find_viewable_window '^Form1$' "$tmp/demo.log"
read -r wx wy ww wh <<<"$(xwininfo -id "$window" |
  sed -n 's/^ *\(Absolute upper-left [XY]\|Width\|Height\): *\(-\?[0-9]*\).*/\2/p' | tr '\n' ' ')"
echo "Form1 is window $window at $wx,$wy ${ww}x$wh"

# ---- The window's focus ------------------------------------------------------------------------
# The window given the keyboard focus (there is no window manager: xdotool sets it) makes the frame
# the active window and tells the focus of its active control, Button1; the root taking the focus
# and giving it back does it again.
"$client" focus borderpanel_demo 60 >>"$tmp/x11focus.log" 2>&1 & # appended: emptied below
x11_listener_pid=$!
wait_for 20 grep -q listening "$tmp/x11focus.log" || fail "the focus listener did not start"
heard_x11() { grep -qx "$1" "$tmp/x11focus.log"; }
expect_window_focus() { # WHAT
  wait_for 20 heard_x11 'active|1|frame|Form1' ||
    fail "the frame did not become active $1: $(cat "$tmp/x11focus.log")"
  wait_for 20 heard_x11 'focus|push button|Button1' ||
    fail "no focus event for Button1 $1: $(cat "$tmp/x11focus.log")"
  echo "check: $1: the frame active, the focus on Button1"
}
xdotool windowfocus --sync "$window" || fail "xdotool could not focus the window"
expect_window_focus "when the window gains the focus"
: >"$tmp/x11focus.log"
root_window=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
xdotool windowfocus --sync "$root_window" || fail "xdotool could not focus the root window"
wait_for 20 heard_x11 'active|0|frame|Form1' ||
  fail "the frame stayed active when the window lost the focus: $(cat "$tmp/x11focus.log")"
echo "check: the frame no longer active when the root has the focus"
xdotool windowfocus --sync "$window" || fail "xdotool could not focus the window again"
expect_window_focus "when the window gets the focus back"
stop "$x11_listener_pid"
x11_listener_pid=''

# ---- The tree ----------------------------------------------------------------------------------
at() { # X Y W H: screen and window extents of a control at X,Y in the client area
  echo "$((wx + $1)),$((wy + $2)),$3,$4|$1,$2,$3,$4"
}
walk=$("$client" walk borderpanel_demo 2>"$tmp/client.log") ||
  fail "the client found no tree: $(cat "$tmp/client.log")"
echo "$walk"
expected="0|application|borderpanel_demo|||
1|frame|Form1|active enabled sensitive showing visible|$(at 0 0 "$ww" "$wh")|
2|push button|Button1|enabled focusable focused sensitive showing visible|$(at 272 88 75 25)|click
2|panel|BorderPanel1|enabled sensitive showing visible|$(at 20 20 100 60)|
2|push button|BorderPanel2|enabled sensitive showing visible|$(at 140 20 100 60)|click
2|check box|Lamp|checkable checked enabled read only sensitive showing visible|$(at 260 20 100 60)|"
[[ $walk == "$expected" ]] || fail "the tree differs from what was expected:
$(diff <(echo "$expected") <(echo "$walk"))"
echo "check: the tree, its roles, names, states and extents"

# ---- Actions -----------------------------------------------------------------------------------
capture() { timeout 20 import -display "$DISPLAY" -window "$window" "$tmp/$1.png" 2>/dev/null; }
pixel() {
  capture pixel || return 1
  png_pixel "$tmp/pixel.png" "$1" "$2"
}
lamp_x=310 lamp_y=50 # inside the lamp's face
expect_pixel $lamp_x $lamp_y '#FFFF00' "the lamp on"
lamp=$("$client" click borderpanel_demo BorderPanel2) || fail "click of BorderPanel2"
[[ $lamp == *' checked '* ]] || fail "a click of BorderPanel2 switched the lamp: $lamp"
echo "check: BorderPanel2 clicked, the lamp still on"
lamp=$("$client" click borderpanel_demo Button1) || fail "click of Button1"
[[ $lamp != *' checked '* ]] || fail "a click of Button1 left the lamp checked: $lamp"
expect_pixel $lamp_x $lamp_y '#E3E3E3' "the lamp off after Button1's click"
lamp=$("$client" click borderpanel_demo Button1) || fail "click of Button1"
[[ $lamp == *' checked '* ]] || fail "a second click of Button1 left the lamp off: $lamp"
expect_pixel $lamp_x $lamp_y '#FFFF00' "the lamp on again"

# ---- Requests that make no sense ---------------------------------------------------------------
# The program's name on the accessibility bus, as the registry lists it.
app=$(dbus-send --bus="$a11y" --print-reply --dest=org.a11y.atspi.Registry \
  /org/a11y/atspi/accessible/root org.a11y.atspi.Accessible.GetChildren |
  sed -n 's/^ *string "\(:[0-9.]*\)"$/\1/p' | head -1)
[[ -n $app ]] || fail "the registry lists no application"
ask() { # PATH METHOD ARGS...: prints the answer or the error
  local path=$1 method=$2
  shift 2
  dbus-send --bus="$a11y" --print-reply --reply-timeout=5000 --dest="$app" "$path" \
    "org.a11y.atspi.$method" "$@" 2>&1
}
root=/org/a11y/atspi/accessible/root
frame=$(ask $root Accessible.GetChildAtIndex int32:0 | sed -n 's/^ *object path "\(.*\)"$/\1/p')
[[ -n $frame ]] || fail "no frame at index 0 of the application"
while IFS='|' read -r what path method args want; do
  # shellcheck disable=SC2086 # the arguments, split
  got=$(ask "$path" "$method" $args)
  [[ $got == *"$want"* ]] || fail "$what: expected '$want', got: $got"
  echo "check: $what: $want"
done <<EOF2
child index out of range|$frame|Accessible.GetChildAtIndex|int32:99|org.freedesktop.DBus.Error.InvalidArgs
negative child index|$frame|Accessible.GetChildAtIndex|int32:-1|org.freedesktop.DBus.Error.InvalidArgs
unknown path|/org/a11y/atspi/accessible/99999999|Accessible.GetRole||org.freedesktop.DBus.Error.UnknownObject
a path of no number|/org/a11y/atspi/accessible/x1|Accessible.GetRole||org.freedesktop.DBus.Error.UnknownObject
wrong argument type|$frame|Accessible.GetChildAtIndex|string:one|org.freedesktop.DBus.Error.InvalidArgs
too many arguments|$frame|Component.GetExtents|uint32:0 uint32:1|org.freedesktop.DBus.Error.InvalidArgs
unknown method|$frame|Accessible.Explode||org.freedesktop.DBus.Error.InvalidArgs
action out of range|$frame|Action.DoAction|int32:5|org.freedesktop.DBus.Error.InvalidArgs
the frame's extents|$frame|Component.GetExtents|uint32:0|int32 $wx
EOF2
has_ended "$demo_pid" && fail "the demo ended after the bad requests"
[[ $("$client" walk borderpanel_demo) == "$expected" ]] || fail "the tree differs after the bad requests"
echo "check: the demo answers on after them"

# ---- Focus -------------------------------------------------------------------------------------
# The demo's only control that takes the focus is Button1, so Tab there moves nothing: the focus
# moved by Tab is heard from the same form on the headless backend, its button panel made a tab
# stop.
mkfifo "$tmp/keys"
"$headless_demo" <"$tmp/keys" >"$tmp/headless.log" 2>&1 &
headless_pid=$!
exec 3>"$tmp/keys"
wait_for 20 grep -q '^ready ' "$tmp/headless.log" || fail "the headless demo did not join the bus"
"$client" focus atspi_demo 60 >"$tmp/focus.log" 2>&1 &
listener_pid=$!
wait_for 20 grep -q listening "$tmp/focus.log" || fail "the focus listener did not start"
heard() { grep -q "^focus|$1|$2\$" "$tmp/focus.log"; }
echo tabstop >&3
echo tab >&3
wait_for 20 heard 'push button' BorderPanel2 ||
  fail "no focus event for BorderPanel2 after Tab: $(cat "$tmp/focus.log")"
echo "check: focus event for BorderPanel2 after Tab"
echo tab >&3
wait_for 20 heard 'push button' Button1 ||
  fail "no focus event for Button1 after Tab: $(cat "$tmp/focus.log")"
echo "check: focus event for Button1 after Tab again"
[[ $("$client" states atspi_demo Button1) == *' focused '* ]] || fail "Button1 is not focused"
echo "PASS"

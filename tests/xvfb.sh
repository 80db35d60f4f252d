# Sourced by the desktop test scripts: a private Xvfb on a display it picks itself.
#
# start_xvfb DIR: starts Xvfb (1024x768, 24 bits, no TCP) and sets xvfb_pid and DISPLAY; DIR
# holds its log. Xvfb takes a free display and says which (-displayfd), so tests running side by
# side cannot take each other's server. It does not reset when its last client goes (-noreset):
# a server resetting refuses connections for a while, longer on a busy machine, and the check
# below is a client that goes. Calls fail when the server does not come up.
# stop PID: asks a process of ours to end, and kills it when it has not within two seconds.
stop() {
  kill "$1" 2>/dev/null || return 0
  for ((j = 0; j < 20; j++)); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

start_xvfb() {
  local dir=$1 i
  rm -f "$dir/display" # a server started before in DIR wrote there
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local display=''
  for ((i = 0; i < 100; i++)); do
    [[ -s $dir/display ]] && display=:$(head -1 "$dir/display") && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n $display ]] || fail "Xvfb did not start: $(tail -1 "$dir/xvfb.log")"
  for ((i = 0; i < 100; i++)); do
    xdpyinfo -display "$display" >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo -display "$display" >/dev/null 2>&1 || fail "Xvfb on $display does not answer"
  export DISPLAY=$display
  echo "Xvfb runs on $display"
}

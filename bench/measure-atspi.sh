#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What publishing to screen readers costs: the demo's start-up to its first frame without a
# session bus and with an accessibility bus and registry running (bench/measure-startup.sh,
# each), and walks of the whole tree of a form of 1,000 panels more (tests/atspi_demo.cpp
# --panels 1000): role, name, states, extents and actions of every object, by a pyatspi client
# and by a pipelined one on libdbus-1 (bench/atspi_walk.cpp, RUNS walks), the client's time a
# walk and the program's processor time answering it.
#
# usage: bench/measure-atspi.sh [build dir (build/release)] [runs (30)] [all|startup|walk (all)]
# Everything runs on the processors BP_CPUS names (taskset; 10-13 by default, empty for any), so
# that the medians of the two start-ups can be told apart by 0.2 ms.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/shell_helpers.sh"
build=${1:-build/release}
runs=${2:-30}
what=${3:-all}
[[ $what == @(all|startup|walk) ]] || fail "usage: measure-atspi.sh [build dir] [runs] [all|startup|walk]"
for f in bp_atspi_demo atspi_walk; do
  [[ -x $build/$f ]] || fail "missing $build/$f (build the release preset first)"
done
cpus=${BP_CPUS-10-13}
if [[ -n $cpus && -z ${BP_ATSPI_PINNED:-} ]]; then
  command -v taskset >/dev/null || fail "taskset is not installed (util-linux), or set BP_CPUS="
  BP_ATSPI_PINNED=1 exec taskset -c "$cpus" "$0" "$@"
fi
if [[ -z ${BP_ATSPI_IN_SESSION:-} ]]; then
  BP_ATSPI_IN_SESSION=1 exec dbus-run-session -- "$0" "$@" 2> >(grep -v '^dbus-daemon\[' >&2)
fi

tmp=$(mktemp -d)
launcher_pid='' registry_pid='' demo_pid=''
cleanup() {
  exec 3>&-
  local p
  for p in "$demo_pid" "$registry_pid" "$launcher_pid"; do
    [[ -n $p ]] && stop "$p"
  done
  rm -rf "$tmp"
}
on_exit cleanup
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/home/run XDG_CONFIG_HOME=$tmp/home/.config \
  XDG_CACHE_HOME=$tmp/home/.cache NO_AT_BRIDGE=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
owned() { # BUS NAME
  dbus-send "$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q 'boolean true'
}
/usr/libexec/at-spi-bus-launcher >/dev/null 2>&1 &
launcher_pid=$!
wait_for 20 owned --session org.a11y.Bus || fail "the accessibility bus launcher did not come up"
a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress | tr -d ' ')
/usr/libexec/at-spi2-registryd >/dev/null 2>&1 &
registry_pid=$!
wait_for 20 owned --bus="$a11y" org.a11y.atspi.Registry || fail "the registry did not come up"

if [[ $what != walk ]]; then
  # The two alternately, a run each, so that what the machine does meanwhile falls on both.
  startup() { # LABEL: one run's first frame and peak resident size
    "$here/measure-startup.sh" "$build" 1 |
      sed -n "s/^demo: first frame median \([0-9.]*\) ms.*peak RSS median \([0-9.]*\) MB.*/$1 \1 \2/p"
  }
  for ((r = 0; r < runs; r++)); do
    DBUS_SESSION_BUS_ADDRESS='' startup without >>"$tmp/startup"
    startup with >>"$tmp/startup"
  done
  python3 - "$tmp/startup" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
medians = {}
for label, what in (("without", "without a session bus"),
                    ("with", "with an accessibility bus and registry")):
    t = [float(r[1]) for r in rows if r[0] == label]
    m = [float(r[2]) for r in rows if r[0] == label]
    medians[label] = statistics.median(t)
    print(f"demo {what}: first frame median {medians[label]:.2f} ms (min {min(t):.2f}, "
          f"max {max(t):.2f}), peak RSS median {statistics.median(m):.2f} MB over {len(t)} runs")
print(f"the accessibility bus adds {medians['with'] - medians['without']:+.2f} ms to the first frame")
PY
fi
[[ $what == startup ]] && exit 0

mkfifo "$tmp/in"
"$build/bp_atspi_demo" --panels 1000 <"$tmp/in" >"$tmp/demo.log" 2>&1 &
demo_pid=$!
exec 3>"$tmp/in"
wait_for 20 grep -q '^ready ' "$tmp/demo.log" || fail "the form of 1,000 panels did not join the bus"
app=$(sed -n 's/^ready //p' "$tmp/demo.log")
# The program's own time answering: its processor time (user and system) over the walks.
cpu() { awk '{ print $14 + $15 }' "/proc/$demo_pid/stat"; }
report() { # CLIENT FILE BEFORE AFTER: the client's times a walk and the program's a walk
  python3 - "$@" "$(getconf CLK_TCK)" <<'PY'
import statistics, sys
client, rows = sys.argv[1], [l.split() for l in open(sys.argv[2])]
t = [float(r[0]) for r in rows]
answering = (float(sys.argv[4]) - float(sys.argv[3])) / float(sys.argv[5]) * 1000 / len(t)
calls = f", {rows[0][2]} calls" if len(rows[0]) > 2 else ""
print(f"whole-tree walk of {rows[0][1]} objects{calls} through {client}: median "
      f"{statistics.median(t):.1f} ms (min {min(t):.1f}, max {max(t):.1f}) over {len(t)} walks; "
      f"the program answering: {answering:.1f} ms of processor time a walk")
PY
}
before=$(cpu)
"$here/../tests/atspi_client.py" time-walk atspi_demo 10 >"$tmp/walks"
after=$(cpu)
report pyatspi "$tmp/walks" "$before" "$after"
# The same calls pipelined: the program's answering, not the client's asking, is what takes the
# time.
"$build/atspi_walk" "$a11y" "$app" 5 >/dev/null || fail "the pipelined walk failed"
before=$(cpu)
"$build/atspi_walk" "$a11y" "$app" "$runs" >"$tmp/pipelined" || fail "the pipelined walk failed"
after=$(cpu)
report "a pipelined client (bench/atspi_walk.cpp)" "$tmp/pipelined" "$before" "$after"

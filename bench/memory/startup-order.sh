#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the list of the demo's functions that run from its start until it is idle after its
# first frame, and while the pointer moves over its panels (bench/memory/startup.order). The link
# of the demo places them together at the start of its code (CMakeLists.txt), so that start-up
# touches, and keeps resident, a few of its pages rather than most of them. The demo runs under
# callgrind on a private Xvfb; the list is the functions of the program callgrind saw run, by
# their symbol names, sorted. A list that has fallen behind the code still links: functions it
# does not name go after those it does.
#
# usage: bench/memory/startup-order.sh [build dir (build/release)] [output (bench/memory/startup.order)]
set -u
. "$(dirname "$0")/../../tests/shell_helpers.sh"
build=${1:-build/release}
out=${2:-$(dirname "$0")/startup.order}
demo=$build/borderpanel_demo
[[ -x $demo ]] || fail "missing $demo (build the release preset first)"
for tool in valgrind xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

tmp=$(mktemp -d)
demo_pid=
cleanup() {
  [[ -n $demo_pid ]] && kill "$demo_pid" 2>/dev/null
  stop_servers
  rm -rf "$tmp"
}
on_exit cleanup
start_xvfb "$tmp" >/dev/null

valgrind --tool=callgrind --demangle=no --separate-recs=1 --callgrind-out-file="$tmp/cg.out" \
  "$demo" >"$tmp/demo.log" 2>&1 &
demo_pid=$!
window_shown() { xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1 || has_ended "$demo_pid"; }
wait_for 120 window_shown || fail "the demo showed no window within 120 s"
has_ended "$demo_pid" && fail "the demo ended: $(tail -1 "$tmp/demo.log")"
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$demo_pid/stat" 2>/dev/null; }
wait_idle() {  # no CPU time taken over 0.5 s
  local last now i
  last=$(cpu_ticks)
  for ((i = 0; i < 240; i++)); do
    sleep 0.5
    now=$(cpu_ticks)
    [[ $now == "$last" ]] && return 0
    last=$now
  done
  fail "the demo did not go idle"
}
wait_idle
# Over each panel and out again, as a person's pointer goes.
win=$(xdotool search --onlyvisible --name '^Form1$' | head -1)
for at in "70 50" "190 50" "310 50" "300 100" "5 200"; do
  # shellcheck disable=SC2086
  xdotool mousemove --window "$win" $at
  wait_idle
done
kill -TERM "$demo_pid"
wait "$demo_pid" 2>/dev/null
demo_pid=
[[ -s $tmp/cg.out ]] || fail "callgrind wrote no profile: $(tail -1 "$tmp/demo.log")"

partial=$(dirname "$out")/.$(basename "$out").$$
python3 - "$tmp/cg.out" "$(basename "$demo")" "$partial" <<'PY' || { rm -f "$partial"; fail "cannot read the profile"; }
import re, sys
profile, program, out = sys.argv[1:]
objects, files, names = {}, {}, set()
current = None
for line in open(profile, errors="replace"):
    m = re.match(r"(c?)(ob|fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
    if not m:
        continue
    called, kind, key, name = m.groups()
    table = objects if kind == "ob" else files
    if name is not None:
        table[key] = name
    if called:
        continue  # names a callee; the lines that follow are still the caller's
    if kind == "ob":
        current = objects.get(key, "")
    elif current.endswith("/" + program):
        symbol = re.sub(r"'\d+$", "", files.get(key, ""))
        if symbol and re.fullmatch(r"[A-Za-z_.$][\w.$]*", symbol):
            names.add(symbol)
if not names:
    sys.exit("no function of the program in the profile")
with open(out, "w") as f:
    f.write("# The demo's functions that run until it is idle after its first frame and while the\n"
            "# pointer moves over it, placed first in its code; made by bench/memory/startup-order.sh.\n")
    f.write("\n".join(sorted(names)) + "\n")
print(f"{len(names)} functions")
PY
mv "$partial" "$out" || { rm -f "$partial"; fail "cannot write $out"; }
echo "wrote $out"

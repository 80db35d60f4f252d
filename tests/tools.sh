#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The command-line tools against good and bad input, as a table of cases. Each case runs in a
# directory of fixtures and must end with the status it names and, on standard error, exactly
# the one line it names (nothing for a success). Every file of the directory is checked
# afterwards: a failure must leave everything as it was (no partial output, nothing removed,
# no temporary file left); a success may change only the one output it names.
#
# usage: tools.sh <source dir> <formconv> <screenshot> <embed> <iconmaker> <iconpng>
set -u
. "$(dirname "$0")/shell_helpers.sh"

usage='usage: tools.sh <source dir> <formconv> <screenshot> <embed> <iconmaker> <iconpng>'
src=${1:?$usage}
formconv=${2:?$usage} screenshot=${3:?$usage} embed=${4:?$usage} iconmaker=${5:?$usage}
iconpng=${6:?$usage}

fx=$(mktemp -d) big=$(mktemp -d)
on_exit 'rm -rf "$fx" "$big"'
failures=0

# ---- Fixtures ----------------------------------------------------------------------------------
cp "$src"/resources/form1.lfm "$src"/resources/borderpanel.ico "$src"/tests/forms/valid/*.lfm \
  "$src"/tests/forms/malformed/*.lfm "$fx"/
cd "$fx" || fail "cannot enter $fx"
# Input whose C++ text (four times its size) is more than embed may hold; kept apart from the
# fixtures, whose every file each case checks.
head -c 16M /dev/zero >"$big"/zeros.bin
"$formconv" --to-binary form1.lfm form1.bin || fail "formconv cannot make the fixture form1.bin"
"$formconv" --to-binary unknown-property.lfm unknown-property.bin ||
  fail "formconv cannot make the fixture unknown-property.bin"
head -c 40 form1.bin >truncated.bin
printf 'old' >old.bin
cp old.bin old.png
# A description whose binary form takes more than the 1 KiB a small-files run may write.
{
  echo 'object Form1: TForm1'
  for ((i = 1; i <= 40; i++)); do
    printf '  object BorderPanel%d: TBorderPanel\n    Caption = %s\n  end\n' $i "'Panel number $i'"
  done
  echo 'end'
} >large.lfm
mkdir dir emptydir && printf 'kept' >dir/kept
# More errors than are said: 25 unknown properties, of which the first 20 are said, and where
# the 21st is.
{
  echo 'object Form1: TForm'
  for ((i = 1; i <= 25; i++)); do echo "  Unknown$i = $i"; done
  echo 'end'
} >too-many-errors.lfm
too_many_errors=$(for ((i = 1; i <= 20; i++)); do
  echo "too-many-errors.lfm:$((i + 1)):3: error: unknown property 'Unknown$i' of Form1"
done)
too_many_errors+=$'\ntoo-many-errors.lfm:22:3: error: too many errors, stopping after 20'
# Forms at the previewer's limit of 16384 pixels a side and one pixel past it.
printf 'object Form1: TForm\n  ClientHeight = 16384\n  ClientWidth = 16384\nend\n' >at-limit.lfm
printf 'object Form1: TForm\n  ClientHeight = 1\n  ClientWidth = 16385\nend\n' >past-limit.lfm
# Names of the longest a directory entry may have, 255 bytes.
long_out=$(printf 'o%.0s' {1..251}).bin long_png=$(printf 'p%.0s' {1..251}).png
# Files of somebody else, in a directory anybody may write in: a tool run as another user may
# rename over them or remove them, so only its care keeps them.
chmod 0777 "$fx"
printf 'theirs' >theirs.bin && chmod 0444 theirs.bin
printf 'theirs' >theirs.png && chmod 0444 theirs.png
printf 'secret' >secret.lfm && chmod 0600 secret.lfm

# A device of our own that takes no bytes, like /dev/full: a tool that mistook it for a file
# and removed it would remove only this one.
full=false
mknod full c 1 7 2>/dev/null && chmod 0666 full && full=true

other_user=65534
as_other() { setpriv --reuid=$other_user --regid=$other_user --clear-groups "$@"; }
can_be_other=false
[[ $(id -u) == 0 ]] && command -v setpriv >/dev/null && as_other true && can_be_other=true

# Runs a command that may write files of 1 KiB at most; a longer write fails (EFBIG) rather
# than ending the process.
small_files() { (ulimit -f 1 && trap '' XFSZ && exec "$@"); }
# Runs a command with at most 1 GB of address space (100 MB for embed): a tool that allocates
# what it should not fails, rather than working for seconds. A sanitized build reserves far more
# address space for itself, so there the cases are skipped.
small_memory() { (ulimit -v "$1" && shift && exec "$@"); }
sanitized=false
ldd "$formconv" 2>/dev/null | grep -q 'libasan\|libubsan' && sanitized=true

snapshot() {
  find . -mindepth 1 -printf '%p %y %m\n' | grep -v "^./$1 " | sort
  find . -type f ! -path "./$1" -exec sha256sum {} + | sort
}

# check NAME STATUS STDERR CHANGED -- COMMAND...
#   STDERR: the one line expected on standard error, or '' for none.
#   CHANGED: the file a success writes (checked to exist afterwards), or '-'.
check() {
  local name=$1 want_status=$2 want_err=$3 changed=$4
  shift 5
  if [[ $1 == as_other && $can_be_other != true ]]; then
    echo "skip: $name (needs root to run as another user)"
    return
  fi
  if [[ $1 == small_memory && $sanitized == true ]]; then
    echo "skip: $name (a sanitized build needs address space of its own)"
    return
  fi
  if [[ " $* " == *" full "* && $full != true ]]; then
    echo "skip: $name (needs root to make a device node)"
    return
  fi
  local before after status err problems=()
  before=$(snapshot "$changed")
  "$@" >"$fx/.stdout" 2>"$fx/.stderr" </dev/null
  status=$?
  err=$(cat "$fx/.stderr")
  rm -f "$fx/.stdout" "$fx/.stderr"
  after=$(snapshot "$changed")
  ((status == want_status)) || problems+=("status $status, expected $want_status")
  [[ $err == "$want_err" ]] || problems+=("stderr '$err', expected '$want_err'")
  [[ $before == "$after" ]] || problems+=("files changed: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | head -5 | tr '\n' ' ')")
  if [[ $changed != - ]]; then
    [[ -f $changed ]] || problems+=("no output $changed")
    rm -f -- "$changed"
  fi
  if ((${#problems[@]} == 0)); then
    echo "ok: $name"
  else
    echo "FAIL: $name: ${problems[*]}"
    failures=$((failures + 1))
  fi
}

fc=formconv: ss=screenshot:

# ---- formconv ----------------------------------------------------------------------------------
check 'convert text to binary' 0 '' out.bin -- "$formconv" --to-binary form1.lfm out.bin
check 'convert binary to text' 0 '' out.lfm -- "$formconv" --to-text form1.bin out.lfm
check 'replace an existing output' 0 '' old.bin -- "$formconv" --to-binary form1.lfm old.bin
check 'output is a directory' 1 "$fc cannot write 'dir': Is a directory" - -- \
  "$formconv" --to-binary form1.lfm dir
check 'output is an empty directory' 1 "$fc cannot write 'emptydir': Is a directory" - -- \
  "$formconv" --to-binary form1.lfm emptydir
check 'output is a full device' 1 "$fc cannot write 'full': No space left on device" - -- \
  "$formconv" --to-binary form1.lfm full
check 'a failed write keeps the old file' 1 "$fc cannot write 'old.bin': File too large" - -- \
  small_files "$formconv" --to-binary large.lfm old.bin
check 'output in a missing directory' 1 \
  "$fc cannot write 'none/out.bin': No such file or directory" - -- \
  "$formconv" --to-binary form1.lfm none/out.bin
check "output is somebody else's read-only file" 1 \
  "$fc cannot write 'theirs.bin': Permission denied" - -- \
  as_other "$formconv" --to-binary form1.lfm theirs.bin
check 'an output name of 255 bytes' 0 '' "$long_out" -- "$formconv" --to-binary form1.lfm "$long_out"
check 'an output named -x.bin after --' 0 '' -x.bin -- "$formconv" --to-binary -- form1.lfm -x.bin
check 'after --, even -- is a name' 0 '' -- -- "$formconv" --to-text -- form1.bin --
check 'an output named -x.bin without --' 2 "$fc unknown option '-x.bin' (formconv --help for usage)" - -- \
  "$formconv" --to-binary form1.lfm -x.bin
check 'input is a directory' 1 "$fc cannot read 'dir': Is a directory" - -- \
  "$formconv" --to-binary dir out.bin
check 'input is missing' 1 "$fc cannot read 'none.lfm': No such file or directory" - -- \
  "$formconv" --to-binary none.lfm out.bin
check 'input is unreadable' 1 "$fc cannot read 'secret.lfm': Permission denied" - -- \
  as_other "$formconv" --to-binary secret.lfm "$fx/out.bin"
check 'malformed text' 1 "missing-value.lfm:4:1: error: value expected but 'end' found" - -- \
  "$formconv" --to-binary missing-value.lfm out.bin
check 'truncated binary' 1 "truncated.bin: error: truncated at byte 40 (reading an 8-bit integer)" - -- \
  "$formconv" --to-text truncated.bin out.lfm
check 'binary given to --to-binary' 1 "$fc form1.bin: already a binary form description" - -- \
  "$formconv" --to-binary form1.bin out.bin

check 'check a valid text description' 0 '' - -- "$formconv" --check form1.lfm
check 'check a valid binary description' 0 '' - -- "$formconv" --check form1.bin
check 'check a form of border panels with events' 0 '' - -- "$formconv" --check lamps.lfm
check 'check a lone border panel' 0 '' - -- "$formconv" --check panel.lfm
check 'check: unknown property, binary' 1 "unknown-property.bin: error: unknown property 'ColourHighlight' of BorderPanel1 at byte 58" - -- \
  "$formconv" --check unknown-property.bin
check 'check: truncated binary' 1 "truncated.bin: error: truncated at byte 40 (reading an 8-bit integer)" - -- \
  "$formconv" --check truncated.bin

# Bad descriptions and every error each must give, in the form editors and build logs jump to:
# FILE:LINE:COLUMN (from 1, in characters, a tab one), in the order of the text. A malformed
# line is said once and the next one read; an unknown class leaves its object's properties
# unread. Converting finds the errors of the text; checking also those of reading it.
# Each row: a description, then its errors, one a line.
error_table=(
  'unknown-class.lfm' "unknown-class.lfm:6:18: error: unknown class 'TBorderPanl'; did you mean 'TBorderPanel'?"
  'unknown-property.lfm' "unknown-property.lfm:4:5: error: unknown property 'ColourHighlight' of BorderPanel1"
  'out-of-range.lfm' "out-of-range.lfm:5:22: error: property 'BorderWidthNew' of BorderPanel1: value -1 out of range"
  'unknown-mode.lfm' "unknown-mode.lfm:3:12: error: property 'Mode' of BorderPanel1: 'MLamp' is not a value of TComponentMode (valid values: MPanel, MButton, MLed)"
  'unknown-set-element.lfm' "unknown-set-element.lfm:2:22: error: property 'Anchors' of Form1: 'akTopp' is not an element of TAnchors; did you mean 'akTop'? (valid elements: akLeft, akTop, akRight, akBottom)"
  'event-of-two-kinds.lfm' "event-of-two-kinds.lfm:4:19: error: property 'OnMouseDown' of BorderPanel1: method 'PanelEvent' is a TNotifyEvent, not a TMouseEvent"
  'method-of-plain-form.lfm' "method-of-plain-form.lfm:3:14: error: property 'OnCreate' of Form1: method 'FormCreate' not found"
  'duplicate-name.lfm' "duplicate-name.lfm:4:10: error: object 'BorderPanel1': a component named 'BorderPanel1' already exists"
  'missing-value.lfm' "missing-value.lfm:4:1: error: value expected but 'end' found"
  'unterminated-string.lfm' "unterminated-string.lfm:2:13: error: unterminated string"
  'missing-end.lfm' "missing-end.lfm:5:1: error: 'end' expected but the end of the text found"
  'bad-utf8.lfm' "bad-utf8.lfm:2:20: error: invalid UTF-8 in a string (byte 1 of it)"
  'huge-client-area.lfm' "huge-client-area.lfm:1:1: error: the client area of Form1 is 100000x100000 pixels; a picture has 1 to 16384 a side"
  'empty-client-area.lfm' "empty-client-area.lfm:1:1: error: the client area of Form1 is 0x0 pixels; a picture has 1 to 16384 a side"
  'past-limit.lfm' "past-limit.lfm:1:1: error: the client area of Form1 is 16385x1 pixels; a picture has 1 to 16384 a side"
  'misspelled.lfm' "misspelled.lfm:2:16: error: unknown class 'TPanle'; did you mean 'TPanel'?
misspelled.lfm:5:12: error: property 'Mode' of Lamp2: 'MLde' is not a value of TComponentMode; did you mean 'MLed'? (valid values: MPanel, MButton, MLed)
misspelled.lfm:6:5: error: unknown property 'ColHighlihgt' of Lamp2; did you mean 'ColHighlight'?
misspelled.lfm:7:21: error: property 'ColFocusFrame' of Lamp2: unknown identifier 'clYelow'; did you mean 'clYellow'?"
  'several-errors.lfm' "several-errors.lfm:2:13: error: unterminated string
several-errors.lfm:3:10: error: unexpected character '@'
several-errors.lfm:4:9: error: bad number
several-errors.lfm:6:3: error: unknown property 'Colr' of Form1; did you mean 'Color'?
several-errors.lfm:7:18: error: unknown class 'TBorderPanl'; did you mean 'TBorderPanel'?
several-errors.lfm:11:12: error: property 'Mode' of P2: 'MLedd' is not a value of TComponentMode; did you mean 'MLed'? (valid values: MPanel, MButton, MLed)
several-errors.lfm:12:23: error: property 'BorderDirection' of P2: 'bdNope' is not a value of TBorderDirection (valid values: bdUp, bdDown)
several-errors.lfm:13:5: error: unknown property 'ColHihglight' of P2; did you mean 'ColHighlight'?
several-errors.lfm:14:19: error: invalid UTF-8 in a string (byte 3 of it)
several-errors.lfm:16:5: error: unknown property 'Font.Colr' of P2; did you mean 'Font.Color'?"
  'too-many-errors.lfm' "$too_many_errors"
)
for ((i = 0; i < ${#error_table[@]}; i += 2)); do
  file=${error_table[i]} want=${error_table[i + 1]}
  check "check: $file" 1 "$want" - -- "$formconv" --check "$file"
  # Only the errors of the text itself are found by converting; none is written then.
  text_errors=$(grep -v -e 'unknown' -e 'not a value' -e 'not an element' -e 'method' \
    -e 'already exists' -e 'out of range' -e 'client area' <<<"$want")
  if [[ -n $text_errors && $file != too-many-errors.lfm ]]; then
    check "convert: $file" 1 "$text_errors" - -- "$formconv" --to-binary "$file" out.bin
  fi
done
check 'check: a directory' 1 "$fc cannot read 'dir': Is a directory" - -- "$formconv" --check dir
check 'check: a form at the picture limit' 0 '' - -- "$formconv" --check at-limit.lfm
check 'check: a file named -x.lfm after --' 1 "$fc cannot read '-x.lfm': No such file or directory" - -- \
  "$formconv" --check -- -x.lfm
check 'list the properties of a class' 0 '' - -- "$formconv" --list-properties TBorderPanel
printf 'object Form1: TForm\n  Width = 100\n  Height = 80\n  object P: TPanel\n    AutoSize = True\n    BorderSpacing.Left = 3\n    Align = alClient\n  end\nend\n' >"$fx/inert.lfm"
check 'check: properties kept without effect are named once' 0 \
  "$fc inert.lfm: note: set, but kept without effect: P.AutoSize, P.BorderSpacing" - -- \
  "$formconv" --check inert.lfm
rm -f "$fx/inert.lfm"
# A class lists the default it is made with, also for a property it inherits.
for row in 'TBorderPanel bvNone' 'TPanel bvRaised'; do
  set -- $row
  got=$("$formconv" --list-properties "$1" | awk '$1 == "BevelOuter" { print $(NF - 1) }')
  [[ $got == "$2" ]] || { echo "FAIL: list: $1 gives BevelOuter the default '$got', not $2"; failures=$((failures + 1)); }
done
check 'list: a class that is not registered' 1 "$fc class 'TNoSuch' is not registered" - -- \
  "$formconv" --list-properties TNoSuch
check 'list: no class' 2 "$fc --list-properties takes one class name, got 0 (formconv --help for usage)" - -- \
  "$formconv" --list-properties --own
check 'help' 0 '' - -- "$formconv" --help
check 'no command' 2 "$fc no command given (formconv --help for usage)" - -- "$formconv"
check 'unknown command option' 2 "$fc unknown option '--frobnicate' (formconv --help for usage)" - -- \
  "$formconv" --frobnicate form1.lfm
check 'unknown option after the command' 2 "$fc unknown option '--force' (formconv --help for usage)" - -- \
  "$formconv" --to-binary --force form1.lfm out.bin
check 'a file name missing' 2 "$fc --to-binary takes 2 file names, got 1 (formconv --help for usage)" - -- \
  "$formconv" --to-binary form1.lfm

# ---- screenshot --------------------------------------------------------------------------------
check 'picture of the demo window' 0 '' out.png -- "$screenshot" out.png
check 'picture with actions' 0 '' out.png -- "$screenshot" out.png --hover BorderPanel2 --click Button1
check 'picture of a described form' 0 '' out.png -- "$screenshot" out.png --form lamps.lfm --press Switch
check 'picture of a binary description' 0 '' out.png -- "$screenshot" out.png --form form1.bin
check 'help' 0 '' - -- "$screenshot" --help
check 'picture at another size' 0 '' sized.png -- "$screenshot" sized.png --size 600x400 --hover BorderPanel2
# The picture has the size asked for: the width and height of the PNG's header.
"$screenshot" "$fx/sized.png" --size 600x400 2>/dev/null
got=$(od -An -tu1 -j16 -N8 "$fx/sized.png" 2>/dev/null | tr -s ' ' | sed 's/^ //')
if [[ $got == "0 0 2 88 0 0 1 144" ]]; then
  echo "ok: a picture at another size has that size"
else
  echo "FAIL: a picture at --size 600x400 has the header sizes '$got'"
  failures=$((failures + 1))
fi
rm -f "$fx/sized.png"
# At a scale the picture is in device pixels: the designed 372 x 227 times 2, and times 1.5.
for scaled in '2:0 0 2 232 0 0 1 198' '1.5:0 0 2 46 0 0 1 84'; do
  scale=${scaled%%:*} want=${scaled#*:}
  "$screenshot" "$fx/scaled.png" --scale "$scale" --hover BorderPanel2 2>/dev/null
  got=$(od -An -tu1 -j16 -N8 "$fx/scaled.png" 2>/dev/null | tr -s ' ' | sed 's/^ //')
  if [[ $got == "$want" ]]; then
    echo "ok: a picture at scale $scale has the form's size times it"
  else
    echo "FAIL: a picture at scale $scale has the header sizes '$got', expected '$want'"
    failures=$((failures + 1))
  fi
done
rm -f "$fx/scaled.png"
check 'a scale off the steps' 2 "$ss --scale takes 1 to 4 in steps of 0.25, got '1.3' (screenshot --help for usage)" - -- \
  "$screenshot" out.png --scale 1.3
check 'a scale beyond the range' 2 "$ss --scale takes 1 to 4 in steps of 0.25, got '8' (screenshot --help for usage)" - -- \
  "$screenshot" out.png --scale 8
check 'a scale that is no number' 2 "$ss --scale takes 1 to 4 in steps of 0.25, got 'nan' (screenshot --help for usage)" - -- \
  "$screenshot" out.png --scale nan
check 'a size of no pixels' 2 "$ss --size takes WIDTHxHEIGHT, each 1 to 16384, got '0x10' (screenshot --help for usage)" - -- \
  "$screenshot" out.png --size 0x10
check 'a size beyond a picture' 2 "$ss --size takes WIDTHxHEIGHT, each 1 to 16384, got '16385x1' (screenshot --help for usage)" - -- \
  "$screenshot" out.png --size 16385x1
check 'a size that is no size' 2 "$ss --size takes WIDTHxHEIGHT, each 1 to 16384, got '-5x7' (screenshot --help for usage)" - -- \
  "$screenshot" out.png --size -5x7
check 'a click count is no longer an argument' 2 "$ss one output file expected, got also '3' (screenshot --help for usage)" - -- \
  "$screenshot" out.png 3
check 'unknown option' 2 "$ss unknown option '--frobnicate' (screenshot --help for usage)" - -- \
  "$screenshot" --frobnicate out.png
check 'an action without a name' 2 "$ss --hover needs a value (screenshot --help for usage)" - -- \
  "$screenshot" out.png --hover
check 'no output' 2 "$ss no output file given (screenshot --help for usage)" - -- \
  "$screenshot" --click Button1
check 'no such control' 1 "$ss no control named 'Nope' in Form1" - -- "$screenshot" out.png --hover Nope
check 'output is a directory' 1 "$ss png: cannot write 'dir': Is a directory" - -- "$screenshot" dir
check 'output is a full device' 1 "$ss png: cannot write 'full': No space left on device" - -- \
  "$screenshot" full
check 'a failed write keeps the old picture' 1 "$ss png: cannot write 'old.png': File too large" - -- \
  small_files "$screenshot" old.png
check "output is somebody else's read-only file" 1 "$ss png: cannot write 'theirs.png': Permission denied" - -- \
  as_other "$screenshot" theirs.png
check 'a malformed description' 1 "$ss unknown-class.lfm: form description: unknown class 'TBorderPanl' at line 6, column 18; did you mean 'TBorderPanel'?" - -- \
  "$screenshot" out.png --form unknown-class.lfm
check 'a description that is no form' 1 "$ss panel.lfm: form description: the root object BorderPanel1 is a TBorderPanel, not a form" - -- \
  "$screenshot" out.png --form panel.lfm
check 'a description that is a directory' 1 "$ss cannot read 'dir': Is a directory" - -- \
  "$screenshot" out.png --form dir
check 'a form too large to picture is refused before its window' 1 "$ss huge-client-area.lfm: form description: the client area of Form1 is 100000x100000 pixels; a picture has 1 to 16384 a side" - -- \
  small_memory 1000000 "$screenshot" out.png --form huge-client-area.lfm
check 'a form of no pixels' 1 "$ss empty-client-area.lfm: form description: the client area of Form1 is 0x0 pixels; a picture has 1 to 16384 a side" - -- \
  "$screenshot" out.png --form empty-client-area.lfm
check 'a picture named with 255 bytes' 0 '' "$long_png" -- "$screenshot" "$long_png"

# ---- embed and iconmaker -----------------------------------------------------------------------
check 'embed' 0 '' out.cpp -- "$embed" --symbol Data form1.bin out.cpp
check 'embed: output is a directory' 1 "embed: cannot write 'dir': Is a directory" - -- \
  "$embed" --symbol Data form1.bin dir
check 'embed: input is a directory' 1 "embed: cannot read 'dir': Is a directory" - -- \
  "$embed" --symbol Data dir out.cpp
check 'embed: output is a full device' 1 "embed: cannot write 'full': No space left on device" - -- \
  "$embed" --symbol Data form1.bin full
check 'embed: input from a pipe or a device' 0 '' out.cpp -- "$embed" --symbol Data /dev/stdin out.cpp
check 'embed: an output named -x.cpp after --' 0 '' -x.cpp -- "$embed" --symbol Data -- form1.bin -x.cpp
check 'embed: an output name of 255 bytes' 0 '' "$long_out" -- "$embed" --symbol Data form1.bin "$long_out"
check 'embed: a large input in little memory' 0 '' out.cpp -- \
  small_memory 100000 "$embed" --symbol Data "$big"/zeros.bin out.cpp
check 'embed: help' 0 '' - -- "$embed" --help
check 'embed: unknown option' 2 "embed: unknown option '--frobnicate' (embed --help for usage)" - -- \
  "$embed" --frobnicate --symbol Data form1.bin out.cpp
check 'embed: no symbol' 2 "embed: --symbol is missing (embed --help for usage)" - -- \
  "$embed" form1.bin out.cpp
check 'iconmaker' 0 '' out.ico -- "$iconmaker" out.ico
check 'iconmaker: help is no file name' 0 '' - -- "$iconmaker" --help
check 'iconmaker: output is a directory' 1 "iconmaker: cannot write 'dir': Is a directory" - -- \
  "$iconmaker" dir

check 'iconpng' 0 '' out.png -- "$iconpng" borderpanel.ico 48 out.png
check 'iconpng: a size the icon does not have' 1 "iconpng: borderpanel.ico: no 40x40 image among its 6" - -- \
  "$iconpng" borderpanel.ico 40 out.png
check 'iconpng: not an icon' 1 "iconpng: form1.lfm: icon: reserved field at byte 0 is 25199, not 0" - -- \
  "$iconpng" form1.lfm 48 out.png
check 'iconpng: output is a directory' 1 "iconpng: cannot write 'dir': Is a directory" - -- \
  "$iconpng" borderpanel.ico 48 dir
check 'iconpng: a size that is no number' 2 "iconpng: size '4x' is not a number from 1 to 256 (iconpng --help for usage)" - -- \
  "$iconpng" borderpanel.ico 4x out.png

# ---- A tool killed while it writes -------------------------------------------------------------
# Past a file-size limit whose signal is not ignored, the system ends the tool in the middle of
# its write. Its temporary stays behind, with no more permission than the file it was to replace;
# the next write in that directory removes it, and nothing else that only looks like one.
killed_case() {
  local problems=() dir=killed pid temp listing want
  mkdir "$dir" && cp large.lfm "$dir"/ && printf 'old' >"$dir"/out.bin && chmod 0600 "$dir"/out.bin
  (cd "$dir" && umask 022 && ulimit -f 1 && exec "$formconv" --to-binary large.lfm out.bin) \
    2>/dev/null &
  pid=$!
  wait $pid 2>/dev/null
  local status=$?
  ((status == 128 + $(kill -l XFSZ))) || problems+=("status $status, expected death by SIGXFSZ")
  temp=$(cd "$dir" && find . -maxdepth 1 -name '.bptmp-*' -printf '%f %m\n')
  [[ $temp =~ ^\.bptmp-$pid-[A-Za-z0-9]{6}\ 600$ ]] ||
    problems+=("left '$temp', expected .bptmp-$pid-XXXXXX of mode 600")
  [[ $(cat "$dir"/out.bin) == old ]] || problems+=("out.bin changed")
  # Look-alikes: of a running process (this shell), a name one letter too long, a directory.
  printf 'x' >"$dir"/.bptmp-$$-aB3xY9
  printf 'x' >"$dir"/.bptmp-$pid-aB3xY9z
  mkdir "$dir"/.bptmp-$pid-aB3xY9
  want=$(cd "$dir" && find . -mindepth 1 ! -name "${temp%% *}" | sort)
  "$formconv" --to-binary form1.lfm "$dir"/other.bin || problems+=("the next write failed")
  listing=$(cd "$dir" && find . -mindepth 1 ! -name other.bin | sort)
  [[ $listing == "$want" ]] ||
    problems+=("afterwards: $(diff <(echo "$want") <(echo "$listing") | grep '^[<>]' | tr '\n' ' ')")
  [[ $(cat "$dir"/out.bin) == old ]] || problems+=("out.bin changed")
  rm -rf "$dir"
  if ((${#problems[@]} == 0)); then
    echo "ok: a tool killed while it writes leaves a private temporary that the next write removes"
  else
    echo "FAIL: a tool killed while it writes: ${problems[*]}"
    failures=$((failures + 1))
  fi
}
killed_case

if ((failures > 0)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "PASS"

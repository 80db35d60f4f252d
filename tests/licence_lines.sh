#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file of the project says its licence in its first lines (after a #! line).
#
# usage: licence_lines.sh <source dir>
set -u
. "$(dirname "$0")/shell_helpers.sh"
src=${1:?usage: licence_lines.sh <source dir>}
cd "$src" || fail "no source directory $src"

missing=()
while IFS= read -r -d '' f; do
  head -3 "$f" | grep -q 'SPDX-License-Identifier: MIT' || missing+=("$f")
done < <(find . -path ./build -prune -o -path ./.git -prune -o -path ./fuzz/corpus -prune \
  -o -path ./fuzz/regressions -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.rc' \
  -o -name '*.sh' -o -name '*.cmake' -o -name '*.in' -o -name '*.awk' -o -name CMakeLists.txt \
  \) -print0)
[[ ${#missing[@]} -eq 0 ]] || fail "no SPDX licence line in: ${missing[*]}"
echo "ok: every source file names its licence"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a project of its own (tests/consumer_parent) that takes BorderPanel in from its sources,
# as a subdirectory or through FetchContent from a git repository (a temporary one holding the
# source tree as it is now), with GoogleTest hidden and Google Benchmark a trap that fails the
# configure when looked for. The parent's build may compile the library sources given and its
# own two programs, nothing else: no tests, tools, demo, examples or benchmarks of ours. The
# programs run (the headless one) and link (the X11 one); a program with no backend or two does
# not link; the parent's install puts its programs in place and nothing of ours.
#
# usage: consumer.sh subdirectory|fetchcontent <source dir> <C++ compiler> <library sources,
#        comma-separated, relative to the source dir>
set -u
. "$(dirname "$0")/shell_helpers.sh"

usage='usage: consumer.sh subdirectory|fetchcontent <source dir> <C++ compiler> <sources,...>'
way=${1:?$usage}
src=${2:?$usage}
cxx=${3:?$usage}
sources=${4:?$usage}
[[ $way == subdirectory || $way == fetchcontent ]] || fail "$usage"

tmp=$(mktemp -d)
on_exit 'rm -rf "$tmp"'
build=$tmp/build

# A package config that fails whoever looks for it.
mkdir -p "$tmp/trap/lib/cmake/benchmark"
echo 'message(FATAL_ERROR "Google Benchmark was looked for")' \
  >"$tmp/trap/lib/cmake/benchmark/benchmarkConfig.cmake"

case $way in
  subdirectory)
    origin=(-DBP_PARENT_SOURCE="$src")
    ours=$build/borderpanel
    ;;
  fetchcontent)
    # The tree as it is, committed to a repository of its own: the files git knows and those
    # it would add, not the ignored ones.
    repo=$tmp/repo
    mkdir -p "$repo"
    if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
      (cd "$src" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [[ -e $f ]] && printf '%s\0' "$f"; done |
        tar --null -T - -cf -) | tar -C "$repo" -xf - || fail "cannot copy $src to $repo"
    else
      tar -C "$src" --exclude=./build --exclude=./out -cf - . | tar -C "$repo" -xf - ||
        fail "cannot copy $src to $repo"
    fi
    git -C "$repo" init -q && git -C "$repo" add -A &&
      git -C "$repo" -c user.name=test -c user.email=test@localhost commit -q -m tree ||
      fail "cannot commit the tree to $repo"
    origin=(-DBP_PARENT_SOURCE="file://$repo" -DBP_PARENT_TAG="$(git -C "$repo" rev-parse HEAD)")
    ours=$build/_deps/borderpanel-build
    ;;
esac

cmake -S "$src/tests/consumer_parent" -B "$build" -DBP_PARENT_WAY="$way" "${origin[@]}" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_PREFIX_PATH="$tmp/trap" >"$tmp/configure.log" 2>&1 ||
  fail "configuring the parent: $(grep -A3 -m3 -e 'Error' -e 'FATAL' "$tmp/configure.log")"
cmake --build "$build" -j2 >"$tmp/build.log" 2>&1 ||
  fail "building the parent: $(grep -m5 -i -e error -e undefined "$tmp/build.log")"
echo "ok: the parent builds BorderPanel through $way, without GoogleTest and Google Benchmark"

# Every object file: ours named by its source, the parent's by its program.
find "$build" -name '*.o' | sed -e "s|^$ours/CMakeFiles/[^/]*\.dir/\(.*\)\.o$|ours \1|" \
  -e "s|^$build/CMakeFiles/\([^/]*\)\.dir/.*\.o$|parent \1|" | sort >"$tmp/objects"
{
  tr ',' '\n' <<<"$sources" | sed 's/^/ours /'
  printf 'parent %s\n' app app_x11
} | sort >"$tmp/expected"
diff "$tmp/expected" "$tmp/objects" >"$tmp/objects.diff" ||
  fail "the parent's build compiles other than the library sources and its programs" \
    "(< not compiled, > compiled besides):"$'\n'"$(cat "$tmp/objects.diff")"
echo "ok: $(grep -c '^ours ' "$tmp/objects") translation units of ours, the libraries' alone"

"$build/app" || fail "the parent's headless program failed"
[[ -x $build/app_x11 ]] || fail "the parent's X11 program was not built"

cmake --build "$build" --target no_backend >"$tmp/none.log" 2>&1 && fail "a program without a backend linked"
grep -Eq "undefined reference to .([A-Za-z_]+::)*CreateDefaultPlatform" "$tmp/none.log" ||
  fail "without a backend the link failed for another reason: $(grep -m3 -i error "$tmp/none.log")"
cmake --build "$build" --target two_backends >"$tmp/two.log" 2>&1 && fail "a program with two backends linked"
grep -Eq "multiple definition of .([A-Za-z_]+::)*CreateDefaultPlatform" "$tmp/two.log" ||
  fail "with two backends the link failed for another reason: $(grep -m3 -i error "$tmp/two.log")"
echo "ok: a program with no backend, or with two, does not link"

cmake --install "$build" --prefix "$tmp/installed" >"$tmp/install.log" 2>&1 ||
  fail "installing the parent: $(tail -5 "$tmp/install.log")"
installed=$(cd "$tmp/installed" && find . -mindepth 1 ! -type d | sort | tr '\n' ' ')
[[ $installed == './bin/app ./bin/app_x11 ' ]] ||
  fail "the parent's install holds more than its programs: $installed"
echo "ok: the parent's install holds its two programs alone"

echo PASS

#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the installed tree somewhere else (nothing
# may depend on where it was installed), and builds and runs a small program against it, once
# through find_package and once through pkg-config. A program that links no backend, or both,
# must fail to link.
#
# usage: install.sh <build dir> <source dir> <C++ compiler>
set -u
. "$(dirname "$0")/shell_helpers.sh"

build=${1:?usage: install.sh <build dir> <source dir> <C++ compiler>}
src=${2:?usage: install.sh <build dir> <source dir> <C++ compiler>}
cxx=${3:?usage: install.sh <build dir> <source dir> <C++ compiler>}

tmp=$(mktemp -d)
on_exit 'rm -rf "$tmp"'

cmake --install "$build" --prefix "$tmp/installed" >"$tmp/install.log" 2>&1 ||
  fail "cmake --install: $(tail -5 "$tmp/install.log")"
mv "$tmp/installed" "$tmp/moved"
prefix=$tmp/moved
echo "installed, then moved to $prefix"

# What must be there, by kind.
expected=(
  lib/libborderpanel_objects.a lib/libborderpanel_graphics.a lib/libborderpanel_controls.a
  lib/libborderpanel.a
  lib/libborderpanel_headless.a lib/libborderpanel_x11.a
  include/borderpanel/framework/forms.h include/borderpanel/framework/streaming.h
  include/borderpanel/component/borderpanel.h include/borderpanel/platform/headless/headless.h
  lib/cmake/BorderPanel/BorderPanelConfig.cmake lib/cmake/BorderPanel/BorderPanelConfigVersion.cmake
  lib/cmake/BorderPanel/BorderPanelTargets.cmake
  lib/pkgconfig/borderpanel.pc lib/pkgconfig/borderpanel-headless.pc lib/pkgconfig/borderpanel-x11.pc
  bin/borderpanel_demo share/applications/borderpanel-demo.desktop
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/borderpanel-demo.png")
done
for f in "${expected[@]}"; do
  [[ -f $prefix/$f ]] || fail "not installed: $f"
done
echo "ok: ${#expected[@]} files in place"
[[ -x $prefix/bin/borderpanel_demo ]] || fail "bin/borderpanel_demo is not executable"

# The icon theme's images are the application icon's own, each of the size its folder names.
for size in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/borderpanel-demo.png
  got=$(identify -format '%wx%h' "$png" 2>/dev/null) || fail "not a picture: $png"
  [[ $got == "${size}x${size}" ]] || fail "$png is $got"
  # The ICO holds the same image at this size; both as RGBA bytes must be equal.
  index=$(identify -format '%w %p\n' "$src/resources/borderpanel.ico" | awk -v s="$size" '$1 == s { print $2; exit }')
  [[ -n $index ]] || fail "the icon has no ${size}x${size} image"
  convert "$png" "rgba:$tmp/theme.rgba" && convert "$src/resources/borderpanel.ico[$index]" "rgba:$tmp/icon.rgba" ||
    fail "cannot unpack the ${size}x${size} images"
  [[ $(stat -c %s "$tmp/icon.rgba") == $((size * size * 4)) ]] || fail "unpacked the wrong image of the icon"
  cmp -s "$tmp/theme.rgba" "$tmp/icon.rgba" || fail "$png is not the icon's ${size}x${size} image"
done
echo "ok: icon theme images 16 to 256, the icon's own"

# The desktop entry starts what was installed and names the icon that was installed.
grep -qx 'Exec=borderpanel_demo' "$prefix/share/applications/borderpanel-demo.desktop" ||
  fail "the desktop entry does not start borderpanel_demo"
grep -qx 'Icon=borderpanel-demo' "$prefix/share/applications/borderpanel-demo.desktop" ||
  fail "the desktop entry does not name the icon borderpanel-demo"

# Through CMake.
cmake -S "$src/tests/consumer" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release >"$tmp/configure.log" 2>&1 ||
  fail "configuring the consumer: $(tail -5 "$tmp/configure.log")"
cmake --build "$tmp/consumer" >"$tmp/build.log" 2>&1 ||
  fail "building the consumer: $(grep -m5 -i error "$tmp/build.log")"
"$tmp/consumer/consumer" || fail "the consumer built with find_package failed"

# Through pkg-config.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
link() { # output, packages...
  local out=$1
  shift
  # shellcheck disable=SC2046 # the flags are words
  "$cxx" -std=c++20 "$src/tests/consumer/main.cpp" -o "$out" $(pkg-config --cflags --libs "$@")
}
flags=$(pkg-config --cflags --libs borderpanel-headless) || fail "pkg-config knows no borderpanel-headless"
echo "pkg-config --cflags --libs borderpanel-headless: $flags"
link "$tmp/pc-consumer" borderpanel-headless 2>"$tmp/pc.log" ||
  fail "building with pkg-config: $(grep -m5 -i error "$tmp/pc.log")"
"$tmp/pc-consumer" || fail "the consumer built with pkg-config failed"

link "$tmp/no-backend" borderpanel 2>"$tmp/none.log" && fail "a program without a backend linked"
grep -q "undefined reference to .CreateDefaultPlatform" "$tmp/none.log" ||
  fail "without a backend the link failed for another reason: $(grep -m3 error "$tmp/none.log")"
echo "ok: a program without a backend does not link"
link "$tmp/two-backends" borderpanel-headless borderpanel-x11 2>"$tmp/two.log" &&
  fail "a program with two backends linked"
grep -q "multiple definition of .CreateDefaultPlatform" "$tmp/two.log" ||
  fail "with two backends the link failed for another reason: $(grep -m3 error "$tmp/two.log")"
echo "ok: a program with two backends does not link"

echo PASS

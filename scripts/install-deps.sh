#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build needs, skipping those already present.
#
#   install-deps.sh          everything: the build, the tests, the benchmarks, the desktop tests,
#                            the Windows cross build and its check under Wine, the fuzz harnesses
#   install-deps.sh --demo   only what building and running the demonstration program takes
#                            (a build without tests and benchmarks, as scripts/run-demo.sh makes)
set -euo pipefail

usage="usage: install-deps.sh [--demo]"
demo_only=false
case $# in
  0) ;;
  1) [[ $1 == --demo ]] || { echo "$usage" >&2; exit 2; }
     demo_only=true ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

# The demo: the compiler and CMake, the X11 libraries of the backend, the Wayland client library,
# its protocols and their scanner, xkbcommon and libdecor (with its plugin that draws the frames
# where the compositor does not) for the Wayland backend, FreeType, fontconfig,
# HarfBuzz (shaping) and FriBiDi (direction) and a face for text, libpng for icons, libdbus-1's
# headers for the AT-SPI2 bridge (the library itself is opened at run time, when there is a bus),
# lld, which links the demo's start-up code together.
demo_packages=(
  cmake g++ make pkg-config lld
  libx11-dev libx11-xcb-dev libxcb1-dev libxext-dev
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev
  libdecor-0-dev libdecor-0-plugin-1-cairo
  libfreetype-dev libfontconfig-dev libharfbuzz-dev libfribidi-dev fonts-dejavu-core
  libpng-dev libdbus-1-dev
)
# Beside the demo: the unit tests and benchmarks, the desktop tests under Xvfb, the install
# test, the test of a parent project taking the sources in through FetchContent (git), the
# Windows build and Wine, a screen reader's view (a bus, the accessibility bus and registry, a
# pyatspi client), clang for the fuzz harnesses (its runtime, which must be clang's own version,
# comes after it), and the faces
# the text tests draw other scripts with (Noto for most, WenQuanYi Micro Hei, small, for Chinese,
# Japanese and Korean alike, Noto Color Emoji), and two headless Wayland compositors: sway with its
# screenshot tool grim (the keymap of the tests' virtual keyboard comes from xkb-data), and weston,
# which draws no window frames and takes its own screenshots.
other_packages=(
  libgtest-dev libbenchmark-dev
  fonts-noto-core fonts-wqy-microhei fonts-noto-color-emoji
  libxtst-dev xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick openbox wmctrl
  desktop-file-utils git doxygen
  sway grim xkb-data weston
  dbus at-spi2-core python3-pyatspi
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 icoutils libxml2-utils wine wine64
  clang
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
updated=false
install_missing() { # packages...
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "installing: ${missing[*]}"
  if ! $updated; then
    $sudo apt-get update -qq
    updated=true
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

if $demo_only; then
  install_missing "${demo_packages[@]}"
  exit 0
fi
install_missing "${demo_packages[@]}" "${other_packages[@]}"

# libFuzzer and the sanitizer runtimes of the clang++ the fuzz preset calls, of its own major
# version.
clang_version=$(clang++ -dumpversion)
clang_major=${clang_version%%.*}
if [[ ! $clang_major =~ ^[0-9]+$ ]]; then
  echo "install-deps.sh: cannot tell the version of clang++ from '$clang_version'" >&2
  exit 1
fi
install_missing "libclang-rt-${clang_major}-dev"

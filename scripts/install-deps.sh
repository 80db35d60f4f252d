#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, skipping those already present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libxext-dev libxtst-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libpng-dev
  xvfb xauth xdotool x11-utils imagemagick openbox
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 icoutils wine wine64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix, moves the installed tree somewhere else (nothing
# may depend on where it was installed but the desktop entry, which starts the program by its
# path), and builds and runs a small program against it, once through find_package and once
# through pkg-config, also linked statically. A program that links no backend, or two in either
# order, must fail to link. The desktop entry must be valid, also when installed with DESTDIR.
#
# With --shared the build is one of shared libraries made here in <build dir> (or brought up to
# date there): the libraries alone, no demo, no tools. The programs built against it must load
# the installed libraries by their sonames, and the backends, static archives linked whole also
# then, must mix no better than in a static build. Each library exports its public interface and
# nothing of its own insides.
#
# usage: install.sh [--shared] <build dir> <source dir> <C++ compiler>
set -u
. "$(dirname "$0")/shell_helpers.sh"

usage='usage: install.sh [--shared] <build dir> <source dir> <C++ compiler>'
shared=false
if [[ ${1:-} == --shared ]]; then
  shared=true
  shift
fi
build=${1:?$usage}
src=${2:?$usage}
cxx=${3:?$usage}

tmp=$(mktemp -d)
on_exit 'rm -rf "$tmp"'

if $shared; then
  # Only what a user of the libraries builds: everything else is off. Optimised as a release is;
  # two jobs, beside the other tests.
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
    -DBUILD_SHARED_LIBS=ON -DBP_BUILD_DEMO=OFF -DBP_BUILD_TOOLS=OFF -DBP_BUILD_EXAMPLES=OFF \
    -DBP_BUILD_TESTS=OFF -DBP_BUILD_BENCH=OFF -DBP_FUZZ=OFF -DBP_INSTALL=ON \
    >"$tmp/shared-configure.log" 2>&1 ||
    fail "configuring the shared build: $(tail -5 "$tmp/shared-configure.log")"
  cmake --build "$build" -j2 >"$tmp/shared-build.log" 2>&1 ||
    fail "building the shared libraries: $(grep -m5 -i error "$tmp/shared-build.log")"
else
  command -v desktop-file-validate >/dev/null ||
    fail "desktop-file-validate is not installed (needed: desktop-file-utils)"
fi

cmake --install "$build" --prefix "$tmp/installed" >"$tmp/install.log" 2>&1 ||
  fail "cmake --install: $(tail -5 "$tmp/install.log")"
mv "$tmp/installed" "$tmp/moved"
prefix=$tmp/moved
echo "installed, then moved to $prefix"

# What must be there, by kind. The framework and the component are static archives, or shared
# libraries named by their soname; the backends are static archives in either build.
version=$(sed -n 's/^set(PACKAGE_VERSION "\([0-9.]*\)")$/\1/p' \
  "$prefix/lib/cmake/BorderPanel/BorderPanelConfigVersion.cmake")
[[ $version =~ ^([0-9]+)\.([0-9]+)\.[0-9]+$ ]] || fail "the package gives no version: '$version'"
soversion=${BASH_REMATCH[1]}.${BASH_REMATCH[2]}
libraries=(borderpanel_objects borderpanel_graphics borderpanel_controls borderpanel)
expected=(
  lib/libborderpanel_headless.a lib/libborderpanel_x11.a
  include/borderpanel/framework/forms.h include/borderpanel/framework/streaming.h
  include/borderpanel/component/borderpanel.h include/borderpanel/platform/headless/headless.h
  lib/cmake/BorderPanel/BorderPanelConfig.cmake lib/cmake/BorderPanel/BorderPanelConfigVersion.cmake
  lib/cmake/BorderPanel/BorderPanelTargets.cmake
  lib/pkgconfig/borderpanel.pc lib/pkgconfig/borderpanel-headless.pc lib/pkgconfig/borderpanel-x11.pc
  bin/formconv bin/embed lib/cmake/BorderPanel/BorderPanelForms.cmake
)
absent=()
for lib in "${libraries[@]}"; do
  if $shared; then
    expected+=("lib/lib$lib.so.$version")
    absent+=("lib/lib$lib.a")
  else
    expected+=("lib/lib$lib.a")
    absent+=("lib/lib$lib.so")
  fi
done
if $shared; then
  absent+=(bin/borderpanel_demo share)
else
  expected+=(bin/borderpanel_demo share/applications/borderpanel-demo.desktop)
  for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/borderpanel-demo.png")
  done
fi
for f in "${expected[@]}"; do
  [[ -f $prefix/$f ]] || fail "not installed: $f"
done
for f in "${absent[@]}"; do
  [[ -e $prefix/$f ]] && fail "installed, but not by this build: $f"
done
echo "ok: ${#expected[@]} files in place"
# The include tree holds the public headers and nothing else: the list the tests public_headers_*
# compile.
diff <(cd "$prefix/include/borderpanel" && find . -type f | sed 's|^\./||' | sort) \
  <(grep -v '^$' "$build/public_headers.txt" | sort) >"$tmp/headers.diff" ||
  fail "the installed headers are not the public ones (< installed, > listed): $(cat "$tmp/headers.diff")"
echo "ok: the public headers installed, $(wc -l <"$build/public_headers.txt") of them"
for program in formconv embed; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not executable"
done
"$prefix/bin/formconv" --check "$src/resources/form1.lfm" || fail "the installed formconv, moved, does not run"

if $shared; then
  # Each shared library is named by its soname, which a link finds through the plain name, and
  # finds the others of the package beside itself.
  for lib in "${libraries[@]}"; do
    file=$prefix/lib/lib$lib.so.$version
    [[ $(readlink "$prefix/lib/lib$lib.so.$soversion") == "lib$lib.so.$version" ]] ||
      fail "lib/lib$lib.so.$soversion does not name lib$lib.so.$version"
    [[ $(readlink "$prefix/lib/lib$lib.so") == "lib$lib.so.$soversion" ]] ||
      fail "lib/lib$lib.so does not name lib$lib.so.$soversion"
    readelf -d "$file" >"$tmp/dynamic" 2>&1 || fail "readelf cannot read $file: $(head -1 "$tmp/dynamic")"
    grep -qF "Library soname: [lib$lib.so.$soversion]" "$tmp/dynamic" ||
      fail "lib$lib.so.$version has not the soname lib$lib.so.$soversion: $(grep -m1 SONAME "$tmp/dynamic")"
    # shellcheck disable=SC2016 # the dollar is the dynamic linker's
    grep -qF 'Library runpath: [$ORIGIN]' "$tmp/dynamic" ||
      fail "lib$lib.so.$version does not look beside itself: $(grep -m1 -e RUNPATH -e RPATH "$tmp/dynamic")"
  done
  echo "ok: shared libraries with the soname .so.$soversion, finding one another beside themselves"

  # Each library exports what the public headers mark BP_API and nothing else of its own: per
  # library a name of its public interface that must be there (code, type information across
  # libraries) and names that must not (a library's own header, a header's inline code).
  exported() { # library: its exported names, demangled
    nm -DC --defined-only "$prefix/lib/lib$1.so.$version" | cut -d' ' -f3-
  }
  checks=(
    'borderpanel_objects|+bp::ReadRootComponent(bp::TComponent&, std::basic_string_view<char, std::char_traits<char> >)'
    'borderpanel_objects|+typeinfo for bp::Exception'
    'borderpanel_objects|-bp::stream_format::'
    'borderpanel_graphics|+bp::TCanvas::TCanvas()'
    'borderpanel_graphics|-bp::FillPixelRun('
    'borderpanel_graphics|-bp::fontfiles::'
    'borderpanel_controls|+bp::TheApplication()'
    'borderpanel_controls|+typeinfo for bp::TApplication'
    'borderpanel_controls|-bp::TChildGrid::'
    'borderpanel_controls|-typeinfo for bp::TAnchorSide'
    'borderpanel|+bp::TBorderPanel::TBorderPanel(bp::TComponent*)'
    'borderpanel|-bp::TControl::ClientWidth() const'
  )
  for check in "${checks[@]}"; do
    lib=${check%%|*} name=${check#*|}
    exported "$lib" >"$tmp/exported" || fail "nm cannot read lib$lib.so.$version"
    case $name in
    +*) grep -qxF -- "${name#+}" "$tmp/exported" || fail "lib$lib.so.$version does not export ${name#+}" ;;
    -*) grep -qF -- "${name#-}" "$tmp/exported" &&
      fail "lib$lib.so.$version exports a name not in its interface: $(grep -m1 -F -- "${name#-}" "$tmp/exported")" ;;
    esac
  done
  # What a library takes from the others is exported by them; CreateDefaultPlatform alone is
  # left to the program, whose backend defines it.
  for lib in "${libraries[@]}"; do
    nm -D --defined-only "$prefix/lib/lib$lib.so.$version" | cut -d' ' -f3
  done | sort -u >"$tmp/defined"
  for lib in "${libraries[@]}"; do
    nm -D --undefined-only "$prefix/lib/lib$lib.so.$version" | awk '{ print $2 }' |
      grep '2bp' | sort -u | comm -23 - "$tmp/defined" | c++filt |
      grep -vxF 'bp::CreateDefaultPlatform()' >"$tmp/missing"
    [[ -s $tmp/missing ]] && fail "lib$lib.so.$version needs what no library exports: $(head -3 "$tmp/missing")"
  done
  counts=''
  for lib in "${libraries[@]}"; do
    counts+=" lib$lib $(exported "$lib" | wc -l),"
  done
  echo "ok: the libraries export their interface alone, names exported:${counts%,}"
fi

# A program built against the installed tree loads the installed shared libraries, by their
# sonames; one of a static build loads none of ours.
uses_installed() { # program
  local needed lib resolved
  needed=$(readelf -d "$1" 2>&1) || fail "readelf cannot read $1: $needed"
  if ! $shared; then
    [[ $needed == *libborderpanel* ]] && fail "$1 of the static build needs a shared library of ours"
    return 0
  fi
  [[ $needed == *"Shared library: [libborderpanel.so.$soversion]"* ]] ||
    fail "$1 does not need libborderpanel.so.$soversion: $(grep NEEDED <<<"$needed")"
  for lib in "${libraries[@]}"; do
    resolved=$(ldd "$1" | awk -v l="lib$lib.so.$soversion" '$1 == l { print $3 }')
    [[ $resolved -ef $prefix/lib/lib$lib.so.$version ]] ||
      fail "$1 loads lib$lib.so.$soversion from '$resolved', not from $prefix/lib"
  done
  # The backend linked into the program gives the framework's library its CreateDefaultPlatform.
  nm -DC --defined-only "$1" | grep -qF ' bp::CreateDefaultPlatform()' ||
    fail "$1 does not export CreateDefaultPlatform to the libraries"
}

if ! $shared; then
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

  # The desktop entry is valid, starts what was installed by its path under the prefix installed
  # to, names the icon that was installed, and names the class the program gives its window, by
  # which a desktop knows the window for the entry's.
  entry=$prefix/share/applications/borderpanel-demo.desktop
  desktop-file-validate "$entry" >"$tmp/validate.log" 2>&1 ||
    fail "the desktop entry is not valid: $(cat "$tmp/validate.log")"
  expect_line() { # file, line, what it means
    grep -qxF -- "$2" "$1" || fail "$3: no line '$2' in $1: $(grep -m1 "^${2%%=*}=" "$1")"
  }
  expect_line "$entry" "Exec=$tmp/installed/bin/borderpanel_demo" "the desktop entry does not start the installed program"
  expect_line "$entry" 'Icon=borderpanel-demo' "the desktop entry does not name the icon borderpanel-demo"
  wm_class=$(sed -n 's/.*XClassHint cls{.*"\([^"]*\)")};.*/\1/p' "$src/platform/x11/x11platform.cpp")
  [[ -n $wm_class ]] || fail "cannot find the class of the demo window in platform/x11/x11platform.cpp"
  expect_line "$entry" "StartupWMClass=$wm_class" "the desktop entry does not name the window's class"
  echo "ok: the desktop entry starts $tmp/installed/bin/borderpanel_demo, window class $wm_class"

  # Installed with DESTDIR, as a package is put together, the entry starts the program where the
  # package puts it, not in the staging tree; a path with a space, a dollar and a percent sign in
  # it is quoted and escaped as a desktop entry must write it.
  # shellcheck disable=SC2016 # the dollars are the path's own
  staged_prefix='/opt/border panel $1 100%'
  DESTDIR=$tmp/stage cmake --install "$build" --prefix "$staged_prefix" >"$tmp/stage.log" 2>&1 ||
    fail "cmake --install with DESTDIR: $(tail -5 "$tmp/stage.log")"
  staged=$tmp/stage$staged_prefix/share/applications/borderpanel-demo.desktop
  [[ -f $staged ]] || fail "with DESTDIR the desktop entry is not at $staged"
  desktop-file-validate "$staged" >"$tmp/validate.log" 2>&1 ||
    fail "the desktop entry installed with DESTDIR is not valid: $(cat "$tmp/validate.log")"
  # shellcheck disable=SC2016
  expect_line "$staged" 'Exec="/opt/border panel \\$1 100%%/bin/borderpanel_demo"' \
    "with DESTDIR the desktop entry does not start the program where it is to be"
  rm -rf "$tmp/stage"
  echo "ok: installed with DESTDIR, the desktop entry starts $staged_prefix/bin/borderpanel_demo"
fi

# Through CMake.
cmake -S "$src/tests/consumer" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release >"$tmp/configure.log" 2>&1 ||
  fail "configuring the consumer: $(tail -5 "$tmp/configure.log")"
cmake --build "$tmp/consumer" --verbose >"$tmp/build.log" 2>&1 ||
  fail "building the consumer: $(grep -m5 -i error "$tmp/build.log")"
"$tmp/consumer/consumer" || fail "the consumer built with find_package failed"
uses_installed "$tmp/consumer/consumer"
# The form example, its description made into the program by borderpanel_add_form with the tools
# of the moved package; headless, it reads its form, shows it and ends, saying nothing.
for step in "$prefix/bin/formconv --check" "$prefix/bin/formconv --to-binary" "$prefix/bin/embed --symbol FormDataLampForm"; do
  grep -qF -- "$step" "$tmp/build.log" || fail "borderpanel_add_form did not run '$step'"
done
out=$("$tmp/consumer/form_consumer" 2>&1) || fail "the form example built with borderpanel_add_form failed: $out"
[[ -z $out ]] || fail "the form example built with borderpanel_add_form said: $out"
uses_installed "$tmp/consumer/form_consumer"
echo "ok: the form example built with borderpanel_add_form and the installed tools runs"
# A bad description fails the build, each of its errors said at its line and column.
cmake -S "$src/tests/consumer" -B "$tmp/bad-form" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DFORM="$src/tests/forms/malformed/misspelled.lfm" \
  >"$tmp/configure.log" 2>&1 || fail "configuring with a bad form: $(tail -5 "$tmp/configure.log")"
cmake --build "$tmp/bad-form" --target form_consumer >"$tmp/bad.log" 2>&1 &&
  fail "the form example built with a bad description"
for line in "misspelled.lfm:2:16: error: unknown class 'TPanle'; did you mean 'TPanel'?" \
  "misspelled.lfm:6:5: error: unknown property 'ColHighlihgt' of Lamp2; did you mean 'ColHighlight'?"; do
  grep -qF -- "$src/tests/forms/malformed/$line" "$tmp/bad.log" ||
    fail "building with a bad description did not say '$line': $(grep -m3 error "$tmp/bad.log")"
done
echo "ok: a bad description fails the build, its errors at their lines and columns"

# Through pkg-config.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# Beside shared libraries a program is told where they are, as a user's build would be.
runpath=''
$shared && runpath=-Wl,-rpath,$prefix/lib
link() { # source, output, [--static], packages...
  local source=$1 out=$2 static=''
  shift 2
  [[ $1 == --static ]] && static=-static
  # shellcheck disable=SC2046,SC2086 # the flags are words
  "$cxx" -std=c++20 "$source" -o "$out" $static $runpath $(pkg-config --cflags --libs "$@")
}
consumer=$src/tests/consumer/main.cpp
flags=$(pkg-config --cflags --libs borderpanel-headless) || fail "pkg-config knows no borderpanel-headless"
echo "pkg-config --cflags --libs borderpanel-headless: $flags"
link "$consumer" "$tmp/pc-consumer" borderpanel-headless 2>"$tmp/pc.log" ||
  fail "building with pkg-config: $(grep -m5 -i error "$tmp/pc.log")"
"$tmp/pc-consumer" || fail "the consumer built with pkg-config failed"
uses_installed "$tmp/pc-consumer"
# No installed header includes FreeType's, fontconfig's or libpng's, so a consumer is given no
# include path but the package's own.
cflags=$(pkg-config --cflags borderpanel-headless borderpanel-x11)
[[ $cflags =~ ^-I[^[:space:]]*/include/borderpanel[[:space:]]*$ ]] ||
  fail "pkg-config gives include paths beyond the package's: $cflags"
# Linked statically, with everything the libraries need from pkg-config --static.
if ! $shared; then
  link "$consumer" "$tmp/pc-static" --static borderpanel-headless 2>"$tmp/static.log" ||
    fail "linking statically with pkg-config --static: $(grep -m5 -i -e error -e undefined "$tmp/static.log")"
  ldd "$tmp/pc-static" >/dev/null 2>&1 && fail "the consumer linked with -static loads shared libraries"
  "$tmp/pc-static" || fail "the consumer linked statically failed"
fi
# The X11 backend on its own links a program too (it needs a display to run).
link "$src/examples/panels_in_code/main.cpp" "$tmp/pc-x11" borderpanel-x11 2>"$tmp/x11.log" ||
  fail "building with pkg-config and the X11 backend: $(grep -m5 -i error "$tmp/x11.log")"
uses_installed "$tmp/pc-x11"
if $shared; then
  echo "ok: the headless backend links and runs on the installed shared libraries; the X11 backend links"
else
  echo "ok: the headless backend links and runs, also statically; the X11 backend links"
fi

link "$consumer" "$tmp/no-backend" borderpanel 2>"$tmp/none.log" && fail "a program without a backend linked"
# (reported of the object that wants it: in a shared build, the framework's library)
grep -Eq "undefined reference to .([A-Za-z_]+::)*CreateDefaultPlatform" "$tmp/none.log" ||
  fail "without a backend the link failed for another reason: $(grep -m3 error "$tmp/none.log")"
echo "ok: a program without a backend does not link"
# Either way round, a program given both backends has CreateDefaultPlatform twice, whether or
# not it names anything else of either.
for source in "$consumer" "$src/examples/panels_in_code/main.cpp"; do
  for backends in "borderpanel-headless borderpanel-x11" "borderpanel-x11 borderpanel-headless"; do
    # shellcheck disable=SC2086 # two package names
    link "$source" "$tmp/two-backends" $backends 2>"$tmp/two.log" &&
      fail "$(basename "$(dirname "$source")")/main.cpp with $backends linked"
    grep -Eq "multiple definition of .([A-Za-z_]+::)*CreateDefaultPlatform" "$tmp/two.log" ||
      fail "with $backends the link failed for another reason: $(grep -m3 error "$tmp/two.log")"
  done
done
echo "ok: a program with two backends does not link, in either order"

echo PASS

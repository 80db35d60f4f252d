#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The public headers as a program outside the project sees them: exactly the list that
# cmake/Install.cmake installs, copied into an include tree of the installed layout (so a public
# header that includes one of the libraries' own is not found), all included in one source file
# with the window system's own header first, and compiled with every warning an error. The same
# source declares a control of its own with a property of every kind, which instantiates the
# headers' templates.
#
#   x11:     <X11/Xlib.h> (and Xutil, keysym) before our headers; then, with the host compiler,
#            the examples compile with the same warnings, the headers' preprocessed text is the
#            same with and without NDEBUG, and every macro they define starts with BP_.
#   windows: <windows.h> before our headers, and in a second file after them, where the virtual
#            keys and system colour indices must have the values of its macros of those names.
#
# usage: public_headers.sh x11|windows <header list> <source dir> <compiler> [compiler args...]
# Exits with 77 (skipped) when the compiler or the window system's headers are missing.
set -u
. "$(dirname "$0")/shell_helpers.sh"

usage='usage: public_headers.sh x11|windows <header list> <source dir> <compiler> [args...]'
kind=${1:?$usage}
list=${2:?$usage}
src=${3:?$usage}
cxx=${4:?$usage}
shift 4
cxx_args=("$@")
[[ $kind == x11 || $kind == windows ]] || fail "$usage"
[[ -r $list ]] || fail "cannot read the header list $list"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
command -v "$cxx" >/dev/null || skip "no compiler $cxx"

tmp=$(mktemp -d)
on_exit 'rm -rf "$tmp"'

# clang aimed at mingw-w64 is given the C++ library of mingw-w64's g++, which it does not find
# itself.
if [[ $kind == windows && $(basename "$cxx") == clang* ]]; then
  mingw=x86_64-w64-mingw32-g++-posix
  command -v "$mingw" >/dev/null || skip "no $mingw, whose C++ library clang needs for mingw-w64"
  mapfile -t dirs < <("$mingw" -std=c++20 -x c++ -E -v /dev/null 2>&1 >/dev/null |
    sed -n '/^#include <...> search starts here:/,/^End of search list./p' | sed '1d;$d')
  for dir in "${dirs[@]}"; do
    dir=${dir# }
    [[ $dir == */c++* ]] && cxx_args+=(-isystem "$dir")
  done
  cxx_args+=(-nostdinc++)
fi

flags=(-std=c++20 -Wall -Wextra -Wpedantic -Werror "${cxx_args[@]}" -I"$tmp/include")
compile() { # source, what it is
  "$cxx" "${flags[@]}" -fsyntax-only "$1" >"$tmp/compile.log" 2>&1 ||
    fail "$2 does not compile with $cxx ${cxx_args[*]}: $(grep -m8 -E 'error|warning' "$tmp/compile.log")"
}

# The installed layout: each header at its path under the include directory.
mapfile -t headers < <(grep -v '^$' "$list")
((${#headers[@]} > 0)) || fail "$list names no header"
for h in "${headers[@]}"; do
  [[ -f $src/$h ]] || fail "$list names $h, which is not in $src"
  mkdir -p "$tmp/include/$(dirname "$h")"
  cp "$src/$h" "$tmp/include/$h"
done
includes() {
  for h in "${headers[@]}"; do
    echo "#include \"$h\""
  done
}

# A control of a program's own: a property of every kind, painted with the canvas, and used.
cat >"$tmp/control.inc" <<'EOF'
namespace consumer {

class TLampStrip : public bp::TCustomControl {
  BP_DECLARE_CLASS_INFO()
 public:
  explicit TLampStrip(bp::TComponent* owner) : bp::TCustomControl(owner) {}
  int Count() const { return FCount; }
  void SetCount(int value) {
    FCount = value < 0 ? 0 : value;
    Invalidate();
  }
  bp::TFont& LampFont() { return FLampFont; }
  const bp::TFont& LampFont() const { return FLampFont; }
  bp::TNotifyEvent OnLit;

 protected:
  void Paint() override {
    bp::TCanvas& canvas = Canvas();
    canvas.Pen().SetColor(FLampColor);
    for (int i = 0; i < FCount; ++i) {
      canvas.MoveTo(i * 10, 0);
      canvas.LineTo(i * 10, Height());
    }
    canvas.DrawString(2, 2, FLabel);
  }

 private:
  int FCount = 3;
  bp::TGraphicsColor FLampColor = bp::clLime;
  std::string FLabel = "lamps";
  bool FBlinking = false;
  bp::TFont FLampFont;

 public:
  static bp::TClassInfo MakeClassInfo() {
    using P = TLampStrip;
    bp::TClassInfo c{.Name = "TLampStrip", .Parent = &bp::TCustomControl::StaticClassInfo()};
    c.Create = [](bp::TComponent* owner) -> bp::TComponent* { return new TLampStrip(owner); };
    c.Properties = {
        bp::props::Ord<&P::Count, &P::SetCount>("Count", bp::IntegerType(), 3),
        bp::props::Ord<&P::FBlinking, &P::FBlinking>("Blinking", bp::BooleanType(), 0),
        bp::props::Color<&P::FLampColor, &P::FLampColor>("LampColor", bp::ColorType()),
        bp::props::Str<&P::FLabel, &P::FLabel>("Label"),
        bp::props::Event<&P::OnLit>("OnLit"),
        bp::props::Object<static_cast<const bp::TFont& (P::*)() const>(&P::LampFont)>(
            "LampFont", bp::ObjectType<bp::TFont>()),
        bp::props::StoredOrd("Tag2", bp::IntegerType(), 0),
        bp::control_props::Left(),
        bp::control_props::Color(),
    };
    return c;
  }
};

const bp::TClassInfo& TLampStrip::StaticClassInfo() {
  static const bp::TClassInfo info = MakeClassInfo();
  return info;
}

[[maybe_unused]] void Use() {
  using namespace bp;
  bp::Application->Initialize();
  bp::TForm* form = nullptr;
  bp::Application->CreateForm(form);
  auto* strip = new TLampStrip(form);
  strip->SetParent(form);
  strip->SetBounds(0, 0, 100, 20);
  auto* panel = new bp::TBorderPanel(form);
  panel->SetParent(form);
  panel->SetMode(bp::MLed);
  const uint16_t keys[] = {VK_RETURN, VK_SPACE, VK_LEFT};
  bp::TGraphicsColor face = bp::clBtnFace;
  static_cast<void>(keys);
  static_cast<void>(face);
  bp::Application->Run();
}

}  // namespace consumer
EOF

case $kind in
x11)
  printf '#include <X11/Xlib.h>\n#include <X11/Xutil.h>\n#include <X11/keysym.h>\n' >"$tmp/x11.h"
  echo 'int main() {}' >"$tmp/probe.cpp"
  "$cxx" -std=c++20 -include "$tmp/x11.h" -fsyntax-only "$tmp/probe.cpp" >/dev/null 2>&1 ||
    skip "$cxx finds no X11 headers (needed: libx11-dev)"
  { cat "$tmp/x11.h"; includes; echo '#include <string>'; cat "$tmp/control.inc"; } >"$tmp/after_x11.cpp"
  compile "$tmp/after_x11.cpp" "the public headers after <X11/Xlib.h>"
  echo "ok: ${#headers[@]} public headers after <X11/Xlib.h>, $cxx ${cxx_args[*]}"

  for example in "$src"/examples/*/main.cpp; do
    compile "$example" "$example"
  done
  echo "ok: the examples"

  # The same inline code whether or not the program defines NDEBUG.
  includes >"$tmp/all.cpp"
  "$cxx" -std=c++20 -I"$tmp/include" -E -P "$tmp/all.cpp" -o "$tmp/debug.ii" &&
    "$cxx" -std=c++20 -I"$tmp/include" -DNDEBUG -E -P "$tmp/all.cpp" -o "$tmp/release.ii" ||
    fail "cannot preprocess the public headers"
  diff "$tmp/debug.ii" "$tmp/release.ii" >"$tmp/ndebug.diff" ||
    fail "the public headers read differently with NDEBUG: $(head -20 "$tmp/ndebug.diff")"
  echo "ok: the same with and without NDEBUG"

  # Every macro the headers define starts with BP_: compared with what the standard headers
  # they include define alone.
  grep -h '^#include <' "${headers[@]/#/$tmp/include/}" | sort -u >"$tmp/std.cpp"
  "$cxx" -std=c++20 -E -dM "$tmp/std.cpp" | awk '{print $2}' | sed 's/(.*//' | sort -u >"$tmp/std.macros" &&
    "$cxx" -std=c++20 -I"$tmp/include" -E -dM "$tmp/all.cpp" | awk '{print $2}' | sed 's/(.*//' |
    sort -u >"$tmp/all.macros" || fail "cannot list the macros"
  ours=$(comm -13 "$tmp/std.macros" "$tmp/all.macros" | grep -v '^BP_')
  [[ -z $ours ]] || fail "the public headers define macros without the BP_ prefix: $(echo $ours)"
  echo "ok: every macro they define starts with BP_"
  ;;
windows)
  echo '#include <windows.h>' >"$tmp/probe.cpp"
  "$cxx" -std=c++20 "${cxx_args[@]}" -fsyntax-only "$tmp/probe.cpp" >/dev/null 2>&1 ||
    skip "$cxx ${cxx_args[*]} finds no <windows.h> (needed: mingw-w64)"
  { echo '#include <windows.h>'; includes; echo '#include <string>'; cat "$tmp/control.inc"; } \
    >"$tmp/after_windows.cpp"
  compile "$tmp/after_windows.cpp" "the public headers after <windows.h>"
  echo "ok: ${#headers[@]} public headers after <windows.h>, $cxx ${cxx_args[*]}"

  # Our values of the names <windows.h> has as macros, seen with its macros out of the way.
  names=(VK_BACK VK_TAB VK_RETURN VK_SHIFT VK_CONTROL VK_MENU VK_ESCAPE VK_SPACE VK_LEFT VK_UP
         VK_RIGHT VK_DOWN VK_LWIN VK_RWIN COLOR_SCROLLBAR COLOR_BACKGROUND COLOR_ACTIVECAPTION
         COLOR_INACTIVECAPTION COLOR_MENU COLOR_WINDOW COLOR_WINDOWFRAME COLOR_MENUTEXT
         COLOR_WINDOWTEXT COLOR_CAPTIONTEXT COLOR_ACTIVEBORDER COLOR_INACTIVEBORDER
         COLOR_APPWORKSPACE COLOR_HIGHLIGHT COLOR_HIGHLIGHTTEXT COLOR_BTNFACE COLOR_BTNSHADOW
         COLOR_GRAYTEXT COLOR_BTNTEXT COLOR_INACTIVECAPTIONTEXT COLOR_BTNHIGHLIGHT
         COLOR_3DDKSHADOW COLOR_3DLIGHT COLOR_INFOTEXT COLOR_INFOBK COLOR_HOTLIGHT
         COLOR_GRADIENTACTIVECAPTION COLOR_GRADIENTINACTIVECAPTION COLOR_MENUHILIGHT COLOR_MENUBAR)
  {
    includes
    echo '#include <string>'
    for n in "${names[@]}"; do
      echo "constexpr int kOurs_$n = bp::$n;"
    done
    echo '#include <windows.h>'
    for n in "${names[@]}"; do
      echo "static_assert(kOurs_$n == $n, \"$n\");"
    done
    cat "$tmp/control.inc"
  } >"$tmp/before_windows.cpp"
  compile "$tmp/before_windows.cpp" "the public headers before <windows.h>"
  echo "ok: before <windows.h>, the ${#names[@]} names it has as macros hold its values"
  ;;
esac
echo PASS

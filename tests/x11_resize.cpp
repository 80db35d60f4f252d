// SPDX-License-Identifier: MIT
// x11_resize TITLE
//
// One window on the X11 backend with a small IWindowEvents of its own, driven by commands on
// standard input, one a line, so that a test script can move and resize it from outside (a
// window manager, xdotool, wmctrl) and see what the backend reports:
//
//   style FRAME MINW MINH MAXW MAXH   SetStyle (FRAME: none fixed sizeable dialog tool sizetool)
//   state normal|minimized|maximized  SetShowState
//   bounds X Y W H                    SetBounds
//   map, unmap                        Show, Hide
//   pause, resume                     stop and start handling events
//   report                            prints "surface W H" and "presents N" (since the last
//                                     report); then "done"
//   quit
//
// Every command is answered by "ok COMMAND" once done. Every BoundsEvent is printed as "bounds X Y
// W H" and every ShowStateEvent as "state NAME". The surface starts all kSeen; the part of it that
// a BoundsEvent brings is painted kNew, the rest kept as the surface holds it, and what is damaged
// (exposed, or new) is presented once after each batch of events, as a form does.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "framework/platform.h"
#include "platform/x11/x11platform.h"

using namespace bp;

namespace {

constexpr uint32_t kSeen = 0x2060A0;  // 0x00RRGGBB
constexpr uint32_t kNew = 0xC08020;

const char* StateName(TWindowShow s) {
  switch (s) {
    case TWindowShow::Minimized:
      return "minimized";
    case TWindowShow::Maximized:
      return "maximized";
    default:
      return "normal";
  }
}

class TDriven final : public IWindowEvents {
 public:
  std::unique_ptr<TPlatformWindow> Window;
  TRect Damage;
  TSize Painted;  // what the surface held before the last BoundsEvent
  int Presents = 0;

  void PointerEvent(const TPointerEvent&) override {}
  void KeyEvent(const TKeyEvent&) override {}
  void FocusEvent(bool) override {}
  void CloseRequest() override {}
  void ExposeEvent(const TRect& r) override { Damage = Damage.Union(r); }
  void BoundsEvent(const TRect& client) override {
    std::cout << "bounds " << client.Left << ' ' << client.Top << ' ' << client.Width() << ' '
              << client.Height() << std::endl;
    PaintNew();
  }
  // What the surface held before is still there; only what it did not is painted.
  void PaintNew() {
    const TPixelBuffer& s = Window->Surface();
    const TSize kept{std::min(Painted.Width, s.Width), std::min(Painted.Height, s.Height)};
    for (int y = 0; y < s.Height; ++y)
      for (int x = y < kept.Height ? kept.Width : 0; x < s.Width; ++x)
        s.At(x, y) = kNew;
    Painted = {s.Width, s.Height};
    Damage = Damage.Union({0, 0, s.Width, s.Height});
  }
  void ShowStateEvent(TWindowShow state) override {
    std::cout << "state " << StateName(state) << std::endl;
  }

  void PresentDamage() {
    if (Damage.IsEmpty()) return;
    Window->Present(Damage);
    Damage = {};
    ++Presents;
  }
};

bool ParseFrame(const std::string& name, TWindowFrame& frame) {
  static const std::map<std::string, TWindowFrame> kFrames = {
      {"none", TWindowFrame::NoFrame},      {"fixed", TWindowFrame::Fixed},
      {"sizeable", TWindowFrame::Sizeable}, {"dialog", TWindowFrame::Dialog},
      {"tool", TWindowFrame::Tool},         {"sizetool", TWindowFrame::SizeableTool}};
  const auto it = kFrames.find(name);
  if (it == kFrames.end()) return false;
  frame = it->second;
  return true;
}

// Carries out one command; false when it is not one.
bool Command(TDriven& d, const std::string& line, bool& paused, bool& quit) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  TPlatformWindow& w = *d.Window;
  if (verb == "style") {
    TWindowStyle style;
    std::string frame;
    in >> frame >> style.MinClient.Width >> style.MinClient.Height >> style.MaxClient.Width >>
        style.MaxClient.Height;
    if (!in || !ParseFrame(frame, style.Frame)) return false;
    w.SetStyle(style);
  } else if (verb == "state") {
    std::string name;
    in >> name;
    if (name == "normal")
      w.SetShowState(TWindowShow::Normal);
    else if (name == "minimized")
      w.SetShowState(TWindowShow::Minimized);
    else if (name == "maximized")
      w.SetShowState(TWindowShow::Maximized);
    else
      return false;
  } else if (verb == "bounds") {
    int x = 0, y = 0, width = 0, height = 0;
    in >> x >> y >> width >> height;
    if (!in) return false;
    w.SetBounds(TRect::FromBounds(x, y, width, height));
    d.PaintNew();
  } else if (verb == "map") {
    w.Show();
  } else if (verb == "unmap") {
    w.Hide();
  } else if (verb == "pause") {
    paused = true;
  } else if (verb == "resume") {
    paused = false;
  } else if (verb == "report") {
    std::cout << "surface " << w.Surface().Width << ' ' << w.Surface().Height << "\npresents "
              << d.Presents << std::endl;
    d.Presents = 0;
  } else if (verb == "quit") {
    quit = true;
  } else {
    return false;
  }
  std::cout << "ok " << line << std::endl;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: x11_resize TITLE\n";
    return 2;
  }
  try {
    std::unique_ptr<TPlatform> platform = CreateX11Platform();
    TDriven d;
    const TRect start = TRect::FromBounds(100, 100, 372, 227);
    d.Window = platform->OpenWindow(d, start);
    d.Window->SetTitle(argv[1]);
    const TPixelBuffer& s = d.Window->Surface();
    for (int y = 0; y < s.Height; ++y)
      for (int x = 0; x < s.Width; ++x)
        s.At(x, y) = kSeen;
    d.Painted = {s.Width, s.Height};
    d.Damage = {0, 0, s.Width, s.Height};
    bool paused = false, quit = false;
    std::string pending;
    while (!quit) {
      // Commands first, then the window's events; a tenth of a second at most between looks.
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      if (poll(&fd, 1, paused ? 100 : 10) > 0) {
        char buf[4096];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) break;  // the script has gone
        pending.append(buf, static_cast<size_t>(n));
        for (size_t end; !quit && (end = pending.find('\n')) != std::string::npos;) {
          const std::string line = pending.substr(0, end);
          pending.erase(0, end + 1);
          if (!line.empty() && !Command(d, line, paused, quit))
            std::cout << "unknown command: " << line << std::endl;
        }
      }
      if (paused) continue;
      platform->ProcessEvents(false);
      d.PresentDamage();
    }
  } catch (const std::exception& e) {
    std::cout << "error: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

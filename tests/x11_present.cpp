// SPDX-License-Identifier: MIT
// x11_present TITLE wait|poll|handler|animate
//
// One window on the X11 backend that, once shown, presents pictures of one rectangle, the last
// one kLast, then paints kAfter into its surface without presenting it, prints "presented" and
// sleeps. With wait and poll it presents a burst (more than its staging ring holds at once, most
// of them not flushed on their own) and sleeps in the event loop: with wait, in
// ProcessEvents(true) for good; with poll, as a program that calls ProcessEvents(false) between
// waits of its own. With handler and animate it sleeps without ever coming back to the loop, as
// a handler busy with long work: handler presents once after a pass of the loop; animate
// presents frames 20 ms apart after the present of the Expose. Another client must then see
// kLast: the last present went out before the program slept, and nothing painted after it.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "framework/platform.h"
#include "platform/x11/x11platform.h"

using namespace bp;

namespace {

constexpr uint32_t kBackground = 0x2060A0;  // 0x00RRGGBB
constexpr uint32_t kLast = 0xC08020;
constexpr uint32_t kAfter = 0x40C040;
constexpr int kBurst = 500;
const TRect kBand = TRect::FromBounds(20, 20, 100, 60);

class TWindow final : public IWindowEvents {
 public:
  std::unique_ptr<TPlatformWindow> Window;
  bool Exposed = false;

  void PointerEvent(const TPointerEvent&) override {}
  void KeyEvent(const TKeyEvent&) override {}
  void FocusEvent(bool) override {}
  void CloseRequest() override {}
  void ExposeEvent(const TRect& r) override {
    Exposed = true;
    Window->Present(r);
  }
  void BoundsEvent(const TRect&) override {}
  void ShowStateEvent(TWindowShow) override {}

  void Fill(const TRect& r, uint32_t colour) {
    const TPixelBuffer& s = Window->Surface();
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        s.At(x, y) = colour;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[2] : "";
  if (mode != "wait" && mode != "poll" && mode != "handler" && mode != "animate") {
    std::cerr << "usage: x11_present TITLE wait|poll|handler|animate\n";
    return 2;
  }
  try {
    std::unique_ptr<TPlatform> platform = CreateX11Platform();
    TWindow w;
    w.Window = platform->OpenWindow(w, TRect::FromBounds(100, 100, 372, 227));
    w.Window->SetTitle(argv[1]);
    const TPixelBuffer& s = w.Window->Surface();
    w.Fill({0, 0, s.Width, s.Height}, kBackground);
    w.Window->Show();
    while (!w.Exposed)
      platform->ProcessEvents(true);
    if (mode == "handler") {
      platform->ProcessEvents(false);
      w.Fill(kBand, kLast);
      w.Window->Present(kBand);
    } else if (mode == "animate") {
      for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        w.Fill(kBand, i == 4 ? kLast : 0x303030u * static_cast<uint32_t>(i + 1));
        w.Window->Present(kBand);
      }
    } else {
      for (int i = 0; i < kBurst; ++i) {
        w.Fill(kBand, i + 1 == kBurst ? kLast : 0x010101u * static_cast<uint32_t>(i % 200));
        w.Window->Present(kBand);
      }
    }
    w.Fill(kBand, kAfter);
    std::cout << "presented" << std::endl;
    for (;;) {
      if (mode == "handler" || mode == "animate") {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        continue;
      }
      if (mode == "wait") {
        platform->ProcessEvents(true);
      } else {
        platform->ProcessEvents(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  } catch (const std::exception& e) {
    std::cout << "error: " << e.what() << std::endl;
    return 1;
  }
}

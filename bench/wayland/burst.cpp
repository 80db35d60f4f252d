// SPDX-License-Identifier: MIT
// A burst of repaints on the Wayland backend (bench/measure-burst-wayland.sh): a window of Form1's
// client size is shown, and once the compositor has asked for its first paint, its whole surface
// is painted anew and presented the number of times given, the events taken without waiting
// after each. "burst begins" and "burst ends" on standard error mark the burst in the client
// library's log; the time it took goes to standard output.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "platform/wayland/wlplatform.h"

namespace {

struct TEvents final : bp::IWindowEvents {
  bool Exposed = false;
  void PointerEvent(const bp::TPointerEvent&) override {}
  void KeyEvent(const bp::TKeyEvent&) override {}
  void ExposeEvent(const bp::TRect&) override { Exposed = true; }
  void FocusEvent(bool) override {}
  void CloseRequest() override {}
  void BoundsEvent(const bp::TRect&) override {}
  void ShowStateEvent(bp::TWindowShow) override {}
};

void Fill(bp::TPixelBuffer& s, uint32_t colour) {
  for (int y = 0; y < s.Height; ++y)
    for (int x = 0; x < s.Width; ++x)
      s.At(x, y) = colour;
}

}  // namespace

int main(int argc, char** argv) {
  const int repaints = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (repaints <= 0) {
    std::fprintf(stderr, "usage: wayland_burst [repaints (2000)]\n");
    return 2;
  }
  try {
    const std::unique_ptr<bp::TPlatform> platform = bp::CreateWaylandPlatform();
    TEvents events;
    const auto window = platform->OpenWindow(events, bp::TRect{0, 0, 372, 227});
    window->SetTitle("burst");
    window->Show();
    while (!events.Exposed)
      platform->ProcessEvents(true);
    bp::TPixelBuffer& surface = window->Surface();
    const bp::TRect all{0, 0, surface.Width, surface.Height};
    Fill(surface, 0xF0F0F0);
    window->Present(all);
    platform->Sync();
    std::fprintf(stderr, "burst begins\n");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repaints; ++i) {
      Fill(surface, i % 2 ? 0xE3E3E3 : 0xF0F0F0);
      window->Present(all);
      platform->ProcessEvents(false);
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    // The last present's commit waits for a frame: two round trips see it sent and shown.
    for (int i = 0; i < 2; ++i) {
      platform->Sync();
      platform->ProcessEvents(false);
    }
    std::fprintf(stderr, "burst ends\n");
    std::printf("%d repaints in %.1f ms\n", repaints, took.count());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wayland_burst: %s\n", e.what());
    return 1;
  }
  return 0;
}

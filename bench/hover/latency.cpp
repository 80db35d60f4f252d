// SPDX-License-Identifier: MIT
// Hover latency as a person meets it: the time from a pointer motion, made by the XTest
// extension as a mouse would make it, to the changed pixel of the panel's face on the server,
// read back with XGetImage until it changes (each read one round trip, which bounds the
// resolution). The pointer goes in and out of the panel by turns; the pixel must be back to the
// face colour before the next entry is timed.
//
// usage: hover_latency WINDOW [ROUNDS (200)]
//   WINDOW: the window id (decimal or 0x hexadecimal) of a 372 x 227 client area with a panel at
//   140,20 100x60 that changes its face colour on hover, as Form1 and the floor window have it.
// Prints the medians and the 10th and 90th percentiles of entering and leaving in microseconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kFaceX = 152, kFaceY = 30;  // on the panel's face, clear of its caption and rings
constexpr int kAwayX = 60, kAwayY = 170;  // the form's own face, under no panel
constexpr auto kGiveUp = std::chrono::seconds(5);

struct TProbe {
  Display* D;
  Window W;
  int RootX = 0, RootY = 0;

  unsigned long Pixel() const {
    XImage* image = XGetImage(D, W, kFaceX, kFaceY, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  }
  void MoveTo(int x, int y) const {
    XTestFakeMotionEvent(D, -1, RootX + x, RootY + y, CurrentTime);
    XFlush(D);
  }
  // Microseconds from the motion to the pixel satisfying done, or a negative number when it
  // never does.
  template <typename F>
  double Time(int x, int y, F done) const {
    const auto start = Clock::now();
    MoveTo(x, y);
    for (;;) {
      if (done(Pixel()))
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      if (Clock::now() - start > kGiveUp) return -1;
    }
  }
};

double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[i];
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: hover_latency WINDOW [ROUNDS]\n");
    return 2;
  }
  char* end = nullptr;
  const Window window = std::strtoul(argv[1], &end, 0);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
  if (*end != '\0' || window == 0 || rounds < 1) {
    std::fprintf(stderr, "hover_latency: a window id and a positive number of rounds, please\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "hover_latency: cannot open the display\n");
    return 1;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "hover_latency: the X server has no XTest\n");
    return 1;
  }
  TProbe probe{d, window};
  Window child = 0;
  if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &probe.RootX, &probe.RootY,
                             &child)) {
    std::fprintf(stderr, "hover_latency: window %s is not on this screen\n", argv[1]);
    return 1;
  }
  // The face colour with the pointer away, once it has settled.
  probe.MoveTo(kAwayX, kAwayY);
  XSync(d, False);
  unsigned long face = probe.Pixel();
  for (const auto start = Clock::now(); Clock::now() - start < std::chrono::milliseconds(500);) {
    const unsigned long now = probe.Pixel();
    if (now != face) face = now;
  }
  std::vector<double> enter, leave;
  unsigned long hovered = face;
  for (int i = 0; i < rounds; ++i) {
    // A pixel further each time, so that every motion is one.
    const int dx = i % 7, dy = i % 5;
    const double in = probe.Time(kFaceX + dx, kFaceY + dy, [&](unsigned long p) {
      hovered = p;
      return p != face;
    });
    const double out =
        probe.Time(kAwayX + dx, kAwayY + dy, [face](unsigned long p) { return p == face; });
    if (in < 0 || out < 0) {
      std::fprintf(stderr, "hover_latency: the face did not change within 5 s (round %d)\n", i);
      return 1;
    }
    enter.push_back(in);
    leave.push_back(out);
  }
  std::printf("face #%06lX, hovered #%06lX; ", face, hovered);
  std::printf(
      "enter: median %.0f us (p10 %.0f, p90 %.0f); leave: median %.0f us (p10 %.0f, p90 %.0f); %d "
      "rounds\n",
      Percentile(enter, 0.5), Percentile(enter, 0.1), Percentile(enter, 0.9),
      Percentile(leave, 0.5), Percentile(leave, 0.1), Percentile(leave, 0.9), rounds);
  XCloseDisplay(d);
  return 0;
}

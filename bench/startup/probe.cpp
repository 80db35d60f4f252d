// SPDX-License-Identifier: MIT
// A probe preloaded into a program (LD_PRELOAD) that reports when its first frame is visible: the
// first image put into a window after a window was mapped, once the server has carried it out
// (an XSync right after the put), in milliseconds since the moment the launcher stored in
// BP_EXEC_T0 (CLOCK_MONOTONIC nanoseconds, taken just before exec). The figure is appended to the
// file BP_PROBE_OUT. Only the first such put is looked at; everything is passed on unchanged.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

bool gMapped = false;
bool gReported = false;

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void Report(Display* display) {
  if (!gMapped || gReported) return;
  gReported = true;
  static auto sync = Next<int (*)(Display*, Bool)>("XSync");
  sync(display, False);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* t0 = std::getenv("BP_EXEC_T0");
  const char* out = std::getenv("BP_PROBE_OUT");
  if (!t0 || !out) return;
  const double ms =
      (static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec) - std::atof(t0)) /
      1e6;
  if (FILE* f = std::fopen(out, "a")) {
    std::fprintf(f, "%.3f\n", ms);
    std::fclose(f);
  }
}

}  // namespace

extern "C" {

int XMapWindow(Display* display, Window w) {
  static auto real = Next<int (*)(Display*, Window)>("XMapWindow");
  const int r = real(display, w);
  gMapped = true;
  return r;
}

int XPutImage(Display* display, Drawable d, GC gc, XImage* image, int sx, int sy, int dx, int dy,
              unsigned int w, unsigned int h) {
  static auto real =
      Next<int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned)>(
          "XPutImage");
  const int r = real(display, d, gc, image, sx, sy, dx, dy, w, h);
  Report(display);
  return r;
}

Bool XShmPutImage(Display* display, Drawable d, GC gc, XImage* image, int sx, int sy, int dx,
                  int dy, unsigned int w, unsigned int h, Bool sendEvent) {
  static auto real =
      Next<Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool)>(
          "XShmPutImage");
  const Bool r = real(display, d, gc, image, sx, sy, dx, dy, w, h, sendEvent);
  Report(display);
  return r;
}

}  // extern "C"

// SPDX-License-Identifier: MIT
// A probe preloaded into a program (LD_PRELOAD) that reports when its first frame is visible, in
// milliseconds since the moment the launcher stored in BP_EXEC_T0 (CLOCK_MONOTONIC nanoseconds,
// taken just before exec), each once the server has carried the put out (an XSync right after it):
//
//  - first: the first image put into a window after a window was mapped. Without a window manager
//    that put shows; under a reparenting one it lands before the window can be seen.
//  - seen: the first full frame put into a window after the program has read both its MapNotify
//    and an Expose of it: one put of the window's whole size, or puts as wide as the window that
//    together cover its height. This is the frame a person sees, with or without a manager.
//  - exposed: when the program read the later of those two events.
//
// The line "first seen exposed" is appended to the file BP_PROBE_OUT once the frame is seen. The
// sizes of windows come from their creation and the ConfigureNotify events the program reads;
// events are watched where XCB hands them to the program or to Xlib. Everything is passed on
// unchanged.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

struct TWatched {
  Window Id = 0;
  int Width = 0;
  int Height = 0;
  bool MapNotified = false;
  bool Exposed = false;
};

constexpr int kMostWindows = 16;
TWatched gWindows[kMostWindows];
int gWindowCount = 0;
bool gMapped = false;
double gFirst = -1;
double gExposed = -1;
bool gSeen = false;
// The rows that puts as wide as the window have covered since it was exposed, of one window (the
// probe links nothing but the C library, so that the bare window stays bare).
constexpr int kMostRows = 32768;
bool gRows[kMostRows];
Window gRowsOf = 0;
int gRowsLeft = 0;

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

double SinceExec() {
  const char* t0 = std::getenv("BP_EXEC_T0");
  if (!t0) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec) -
          std::atof(t0)) /
         1e6;
}

void Sync(Display* display) {
  static auto sync = Next<int (*)(Display*, Bool)>("XSync");
  sync(display, False);
}

TWatched* Find(Window id) {
  for (int i = 0; i < gWindowCount; ++i)
    if (gWindows[i].Id == id) return &gWindows[i];
  return nullptr;
}

void Created(Window id, unsigned width, unsigned height) {
  if (gWindowCount == kMostWindows || id == 0) return;
  TWatched& w = gWindows[gWindowCount++];
  w.Id = id;
  w.Width = static_cast<int>(width);
  w.Height = static_cast<int>(height);
}

// Whether the puts since the window was seen cover it, this one (at x, y, of w x h) included.
bool Completes(TWatched& win, int x, int y, unsigned w, unsigned h) {
  if (x > 0 || static_cast<int>(w) + x < win.Width) return false;
  if (y <= 0 && static_cast<int>(h) + y >= win.Height) return true;
  const int height = std::min(win.Height, kMostRows);
  if (gRowsOf != win.Id) {
    gRowsOf = win.Id;
    std::fill(gRows, gRows + height, false);
    gRowsLeft = height;
  }
  for (int r = std::max(y, 0); r < std::min(y + static_cast<int>(h), height); ++r) {
    if (gRows[r]) continue;
    gRows[r] = true;
    --gRowsLeft;
  }
  return gRowsLeft == 0;
}

void Put(Display* display, Drawable d, int x, int y, unsigned w, unsigned h) {
  if (gMapped && gFirst < 0) {
    Sync(display);
    gFirst = SinceExec();
  }
  if (gSeen) return;
  TWatched* win = Find(d);
  if (!win || !win->MapNotified || !win->Exposed || !Completes(*win, x, y, w, h)) return;
  gSeen = true;
  Sync(display);
  const double seen = SinceExec();
  const char* out = std::getenv("BP_PROBE_OUT");
  if (!out) return;
  if (FILE* f = std::fopen(out, "a")) {
    std::fprintf(f, "%.3f %.3f %.3f\n", gFirst, seen, gExposed);
    std::fclose(f);
  }
}

xcb_generic_event_t* Watch(xcb_generic_event_t* e) {
  if (!e || gSeen) return e;
  TWatched* win = nullptr;
  switch (e->response_type & 0x7f) {
    case XCB_MAP_NOTIFY: {
      const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
      if (m->event == m->window && (win = Find(m->window))) win->MapNotified = true;
      break;
    }
    case XCB_EXPOSE:
      if ((win = Find(reinterpret_cast<const xcb_expose_event_t*>(e)->window))) win->Exposed = true;
      break;
    case XCB_CONFIGURE_NOTIFY: {
      const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
      if (c->event == c->window && (win = Find(c->window))) {
        win->Width = c->width;
        win->Height = c->height;
        if (gRowsOf == win->Id) gRowsOf = 0;
      }
      win = nullptr;
      break;
    }
    default:
      break;
  }
  if (win && win->MapNotified && win->Exposed && gExposed < 0) gExposed = SinceExec();
  return e;
}

}  // namespace

extern "C" {

Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned int width,
                     unsigned int height, unsigned int border, int depth, unsigned int c_class,
                     Visual* visual, unsigned long valuemask, XSetWindowAttributes* attributes) {
  static auto real =
      Next<Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned, int, unsigned,
                      Visual*, unsigned long, XSetWindowAttributes*)>("XCreateWindow");
  const Window w = real(display, parent, x, y, width, height, border, depth, c_class, visual,
                        valuemask, attributes);
  if (c_class != InputOnly) Created(w, width, height);
  return w;
}

Window XCreateSimpleWindow(Display* display, Window parent, int x, int y, unsigned int width,
                           unsigned int height, unsigned int border, unsigned long borderPixel,
                           unsigned long background) {
  static auto real = Next<Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned,
                                     unsigned long, unsigned long)>("XCreateSimpleWindow");
  const Window w = real(display, parent, x, y, width, height, border, borderPixel, background);
  Created(w, width, height);
  return w;
}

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
  Put(display, d, dx, dy, w, h);
  return r;
}

Bool XShmPutImage(Display* display, Drawable d, GC gc, XImage* image, int sx, int sy, int dx,
                  int dy, unsigned int w, unsigned int h, Bool sendEvent) {
  static auto real =
      Next<Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool)>(
          "XShmPutImage");
  const Bool r = real(display, d, gc, image, sx, sy, dx, dy, w, h, sendEvent);
  Put(display, d, dx, dy, w, h);
  return r;
}

xcb_generic_event_t* xcb_poll_for_event(xcb_connection_t* c) {
  static auto real = Next<xcb_generic_event_t* (*)(xcb_connection_t*)>("xcb_poll_for_event");
  return Watch(real(c));
}

xcb_generic_event_t* xcb_poll_for_queued_event(xcb_connection_t* c) {
  static auto real = Next<xcb_generic_event_t* (*)(xcb_connection_t*)>("xcb_poll_for_queued_event");
  return Watch(real(c));
}

xcb_generic_event_t* xcb_wait_for_event(xcb_connection_t* c) {
  static auto real = Next<xcb_generic_event_t* (*)(xcb_connection_t*)>("xcb_wait_for_event");
  return Watch(real(c));
}

}  // extern "C"

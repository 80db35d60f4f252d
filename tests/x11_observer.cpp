// SPDX-License-Identifier: MIT
#include "tests/x11_observer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Xlib has one error handler for the process; the program's backend has its own connection.
Display* gObserverDisplay = nullptr;
// What XSetErrorHandler returned; OnXError hands it the errors of every other connection.
XErrorHandler gPreviousHandler = nullptr;

// Xlib ignores the returned value and the program goes on; on the observer's connection, a failed
// query then shows as a zero or null result.
int OnXError(Display* d, XErrorEvent* e) {
  if (d == gObserverDisplay) return 0;  // a window may go while we look at it
  return gPreviousHandler ? gPreviousHandler(d, e) : 0;
}

Display* D(void* d) {
  return static_cast<Display*>(d);
}

}  // namespace

// When no display opens, Open() is false and nothing else is set up. The other methods use the
// connection unchecked, so ask Open() first.
TX11Observer::TX11Observer() : FDisplay(XOpenDisplay(nullptr)) {
  if (!FDisplay) return;
  gObserverDisplay = D(FDisplay);
  gPreviousHandler = XSetErrorHandler(OnXError);
  FRoot = DefaultRootWindow(D(FDisplay));
  // False creates the atom if it is missing, so FWmState is valid even before a manager has used
  // it.
  FWmState = XInternAtom(D(FDisplay), "WM_STATE", False);
}

TX11Observer::~TX11Observer() {
  if (FDisplay) XCloseDisplay(D(FDisplay));
}

int TX11Observer::ScreenWidth() const {
  return DisplayWidth(D(FDisplay), DefaultScreen(D(FDisplay)));
}

int TX11Observer::ScreenHeight() const {
  return DisplayHeight(D(FDisplay), DefaultScreen(D(FDisplay)));
}

bool TX11Observer::ManagerRuns() {
  const Atom check = XInternAtom(D(FDisplay), "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool runs = XGetWindowProperty(D(FDisplay), FRoot, check, 0, 1, False, XA_WINDOW, &type,
                                       &format, &count, &after, &data) == Success &&
                    data && count == 1;
  if (data) XFree(data);
  return runs;
}

std::optional<unsigned long> TX11Observer::Find(const std::string& title) {
  return Find(FRoot, title);
}

// Goes depth first, the window before its children, and the first whole match wins. A window that
// has gone ends only its own branch; its siblings are still searched.
std::optional<unsigned long> TX11Observer::Find(unsigned long w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(D(FDisplay), w, &name) && name) {
    const bool match = title == name;
    XFree(name);
    if (match) return w;
  }
  Window root = None, parent = None, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(D(FDisplay), w, &root, &parent, &children, &n)) return std::nullopt;
  std::optional<unsigned long> found;
  for (unsigned int i = 0; i < n && !found; ++i)
    found = Find(children[i], title);
  if (children) XFree(children);
  return found;
}

// Not the opposite of Unmapped: a mapped window below an unmapped ancestor is IsUnviewable, and
// both return false.
bool TX11Observer::Viewable(unsigned long w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(D(FDisplay), w, &a) && a.map_state == IsViewable;
}

bool TX11Observer::Unmapped(unsigned long w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(D(FDisplay), w, &a) && a.map_state == IsUnmapped;
}

std::pair<int, int> TX11Observer::Size(unsigned long w) {
  XWindowAttributes a{};
  XGetWindowAttributes(D(FDisplay), w, &a);
  return {a.width, a.height};
}

std::pair<int, int> TX11Observer::Origin(unsigned long w) {
  int x = 0, y = 0;
  Window child = None;
  // Translating the window's own corner to the root takes in a manager's frame; the x and y
  // attributes would be relative to the parent.
  XTranslateCoordinates(D(FDisplay), w, FRoot, 0, 0, &x, &y, &child);
  return {x, y};
}

std::optional<long> TX11Observer::WmState(unsigned long w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> state;
  // Xlib hands over 32-bit items as longs, even where a long has 64 bits, hence the cast.
  if (XGetWindowProperty(D(FDisplay), w, FWmState, 0, 2, False, FWmState, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count >= 1)
    state = reinterpret_cast<const long*>(data)[0];
  if (data) XFree(data);
  return state;
}

std::optional<unsigned long> TX11Observer::Pixel(unsigned long w, int x, int y) {
  // Fails, giving nothing, when the window is not viewable or the pixel lies outside it.
  XImage* image = XGetImage(D(FDisplay), w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return p;
}

void TX11Observer::Iconify(unsigned long w) {
  XIconifyWindow(D(FDisplay), w, DefaultScreen(D(FDisplay)));
  // No reply is awaited, so the request must be pushed out here; the state changes later, and a
  // caller has to poll for it.
  XFlush(D(FDisplay));
}

// SPDX-License-Identifier: MIT
#include "tests/x11_startup_listener.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>

namespace {

// Records startup-notification traffic over a private Xlib connection. Take and Wait drain Xlib's
// queue into Handle, which fills Messages, Events and Faults and keeps unfinished texts in
// FPartial, keyed by sender window. Watch, Take, Wait and Utf8Property use the display unchecked,
// so Open() must have returned true first.
Display* D(void* d) {
  return static_cast<Display*>(d);
}

std::string Hex(unsigned long w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", w);
  return buf;
}

}  // namespace

TStartupListener::TStartupListener() : FDisplay(XOpenDisplay(nullptr)) {
  if (!FDisplay) return;
  Display* d = D(FDisplay);
  FRoot = DefaultRootWindow(d);
  FBegin = XInternAtom(d, "_NET_STARTUP_INFO_BEGIN", False);
  FMore = XInternAtom(d, "_NET_STARTUP_INFO", False);
  FStartupId = XInternAtom(d, "_NET_STARTUP_ID", False);
  FUtf8 = XInternAtom(d, "UTF8_STRING", False);
  // Startup messages are sent to the root with PropertyChangeMask as their event mask, so this
  // selection is what brings the ClientMessages here.
  XSelectInput(d, FRoot, PropertyChangeMask);
  XSync(d, False);
}

TStartupListener::~TStartupListener() {
  if (FDisplay) XCloseDisplay(D(FDisplay));
}

void TStartupListener::Watch(unsigned long w) {
  FWatched = w;
  XSelectInput(D(FDisplay), w, PropertyChangeMask | StructureNotifyMask);
  XSync(D(FDisplay), False);
}

void TStartupListener::Take(bool roundTrip) {
  Display* d = D(FDisplay);
  if (roundTrip) XSync(d, False);
  while (XPending(d) > 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    Handle(&ev);
  }
}

void TStartupListener::Wait(int ms) {
  // Events already in Xlib's queue are no longer on the socket, so polling then could sleep
  // through them.
  if (XPending(D(FDisplay)) == 0) {
    pollfd fd{ConnectionNumber(D(FDisplay)), POLLIN, 0};
    poll(&fd, 1, ms);
  }
  Take(false);
}

void TStartupListener::Handle(void* event) {
  const XEvent& ev = *static_cast<const XEvent*>(event);
  if (ev.type == PropertyNotify && ev.xproperty.window == FWatched &&
      ev.xproperty.atom == FStartupId && ev.xproperty.state == PropertyNewValue) {
    Events.push_back("_NET_STARTUP_ID set");
    return;
  }
  if (ev.type == MapNotify && ev.xmap.window == FWatched) {
    Events.push_back("mapped");
    return;
  }
  if (ev.type != ClientMessage) return;
  const XClientMessageEvent& m = ev.xclient;
  if (m.message_type != FBegin && m.message_type != FMore) return;
  if (m.format != 8) {
    Faults.push_back("a piece of format " + std::to_string(m.format) + " from " + Hex(m.window));
    return;
  }
  auto partial = std::find_if(FPartial.begin(), FPartial.end(),
                              [&](const auto& p) { return p.first == m.window; });
  if (m.message_type == FBegin) {
    if (partial == FPartial.end()) partial = FPartial.insert(FPartial.end(), {m.window, ""});
    // A second beginning from the same window drops its unfinished text and starts over.
    partial->second.clear();
  } else if (partial == FPartial.end()) {
    Faults.push_back("a continuation without a beginning from " + Hex(m.window));
    return;
  }
  const char* data = m.data.b;
  const char* end = std::find(data, data + 20, '\0');
  partial->second.append(data, end);
  // No NUL among the 20 bytes means that the text goes on, so the entry stays. A text of exactly
  // 20 bytes is completed by a further piece that starts with a NUL.
  if (end == data + 20) return;
  Messages.push_back({m.window, partial->second});
  Events.push_back("message");
  FPartial.erase(partial);
}

std::optional<std::string> TStartupListener::Utf8Property(unsigned long w, const char* name) {
  Display* d = D(FDisplay);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<std::string> value;
  // A missing property also returns Success, with type None, so the type check is what rejects it.
  // An empty one still gets a buffer from Xlib and gives an empty string, not nullopt.
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 65536, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data && type == FUtf8 && format == 8)
    value.emplace(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return value;
}

// SPDX-License-Identifier: MIT
// x11close [--ask-manager] <window-id-or-title>: asks an X window to close the way a window
// manager does when its close button is pressed, with a WM_DELETE_WINDOW message of the
// WM_PROTOCOLS kind. A number (decimal or 0x hex) is a window id; anything else is a title,
// matched exactly against WM_NAME and _NET_WM_NAME of the windows below the root, first match in
// tree order. With --ask-manager the running window manager is asked instead (_NET_CLOSE_WINDOW,
// as a pager or taskbar asks), and it sends the message. Used by the desktop smoke test.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Windows may vanish while we look at them; their errors just mean "not this one".
int gErrors = 0;
int OnXError(Display*, XErrorEvent*) {
  ++gErrors;
  return 0;
}

Atom gNetWmName, gUtf8String, gWmProtocols, gWmDeleteWindow;

bool NetWmNameIs(Display* d, Window w, const std::string& title) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, gNetWmName, 0, 4096, False, gUtf8String, &type, &format, &count,
                         &after, &data) != Success)
    return false;
  const bool match = data && type == gUtf8String && format == 8 &&
                     std::string(reinterpret_cast<char*>(data), count) == title;
  if (data) XFree(data);
  return match;
}

bool WmNameIs(Display* d, Window w, const std::string& title) {
  XTextProperty prop{};
  if (!XGetWMName(d, w, &prop) || !prop.value) return false;
  bool match = false;
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(d, &prop, &list, &count) >= Success && count > 0)
    match = title == list[0];
  else
    match =
        prop.format == 8 && std::string(reinterpret_cast<char*>(prop.value), prop.nitems) == title;
  if (list) XFreeStringList(list);
  XFree(prop.value);
  return match;
}

std::optional<Window> FindByTitle(Display* d, Window w, const std::string& title) {
  if (NetWmNameIs(d, w, title) || WmNameIs(d, w, title)) return w;
  Window root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i)
    found = FindByTitle(d, children[i], title);
  if (children) XFree(children);
  return found;
}

bool TakesDeleteWindow(Display* d, Window w) {
  Atom* protocols = nullptr;
  int count = 0;
  bool yes = false;
  if (XGetWMProtocols(d, w, &protocols, &count)) {
    for (int i = 0; i < count; ++i)
      yes = yes || protocols[i] == gWmDeleteWindow;
    XFree(protocols);
  }
  return yes;
}

// Whether the running manager says it takes _NET_CLOSE_WINDOW (in _NET_SUPPORTED on the root).
bool ManagerCloses(Display* d, Atom closeWindow) {
  const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool yes = false;
  if (XGetWindowProperty(d, DefaultRootWindow(d), supported, 0, 4096, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i)
      yes = yes || atoms[i] == closeWindow;
  }
  if (data) XFree(data);
  return yes;
}

}  // namespace

int main(int argc, char** argv) {
  const bool askManager = argc == 3 && std::string(argv[1]) == "--ask-manager";
  if (argc != 2 + (askManager ? 1 : 0) || !*argv[argc - 1] || argv[argc - 1][0] == '-') {
    std::fprintf(stderr, "usage: x11close [--ask-manager] <window-id-or-title>\n");
    return 2;
  }
  const std::string arg = argv[argc - 1];
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x11close: cannot open X display \"%s\"\n", XDisplayName(nullptr));
    return 1;
  }
  XSetErrorHandler(OnXError);
  char* names[] = {const_cast<char*>("_NET_WM_NAME"), const_cast<char*>("UTF8_STRING"),
                   const_cast<char*>("WM_PROTOCOLS"), const_cast<char*>("WM_DELETE_WINDOW")};
  Atom atoms[4];
  XInternAtoms(d, names, 4, False, atoms);
  gNetWmName = atoms[0];
  gUtf8String = atoms[1];
  gWmProtocols = atoms[2];
  gWmDeleteWindow = atoms[3];

  std::optional<Window> target;
  char* end = nullptr;
  const unsigned long id = std::strtoul(arg.c_str(), &end, 0);
  if (*end == '\0') {
    XWindowAttributes attrs;
    gErrors = 0;
    if (XGetWindowAttributes(d, id, &attrs) && gErrors == 0) target = id;
    if (!target) {
      std::fprintf(stderr, "x11close: no window with id %s\n", arg.c_str());
      return 1;
    }
  } else {
    target = FindByTitle(d, DefaultRootWindow(d), arg);
    if (!target) {
      std::fprintf(stderr, "x11close: no window titled \"%s\"\n", arg.c_str());
      return 1;
    }
  }
  if (!TakesDeleteWindow(d, *target)) {
    std::fprintf(stderr, "x11close: window 0x%lx does not accept WM_DELETE_WINDOW\n", *target);
    return 1;
  }

  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = *target;
  ev.xclient.format = 32;
  gErrors = 0;
  if (askManager) {
    const Atom closeWindow = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    if (!ManagerCloses(d, closeWindow)) {
      std::fprintf(stderr, "x11close: no running window manager takes _NET_CLOSE_WINDOW\n");
      return 1;
    }
    ev.xclient.message_type = closeWindow;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = 2;  // the request comes from a pager, not the application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &ev);
  } else {
    ev.xclient.message_type = gWmProtocols;
    ev.xclient.data.l[0] = static_cast<long>(gWmDeleteWindow);
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, *target, False, NoEventMask, &ev);
  }
  XSync(d, False);
  XCloseDisplay(d);
  if (gErrors != 0) {
    std::fprintf(stderr, "x11close: window 0x%lx vanished before the message reached it\n",
                 *target);
    return 1;
  }
  return 0;
}

#include "platform/x11/x11wire.h"

// Apart, as this header defines macros the rest of the backend must not see.
#include <X11/Xlibint.h>

bool WireToEvent(Display* display, const void* wire, XEvent& out) {
  const int type = static_cast<const xEvent*>(wire)->u.u.type & 0x7f;
  // Xlib gives its converter only in exchange for another; it gets it straight back.
  const auto convert = XESetWireToEvent(display, type, nullptr);
  XESetWireToEvent(display, type, convert);
  return convert(display, &out, const_cast<xEvent*>(static_cast<const xEvent*>(wire))) != 0;
}

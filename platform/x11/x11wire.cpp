// SPDX-License-Identifier: MIT
#include "platform/x11/x11wire.h"

// Apart, as this header defines macros the rest of the backend must not see.
#include <X11/Xlibint.h>

namespace bp {

bool WireToEvent(Display* display, const void* wire, uint64_t sequence, XEvent& out) {
  const int type = static_cast<const xEvent*>(wire)->u.u.type & 0x7f;
  // Xlib gives its converter only in exchange for another; it gets it straight back.
  const auto convert = XESetWireToEvent(display, type, nullptr);
  XESetWireToEvent(display, type, convert);
  // The converter numbers the event from the last response Xlib has seen, which may be a reply
  // that came after it (XCB queues the events before a reply, and they are taken later): it
  // is told the event's own number, and what it has seen is left as it was.
  const uint64_t seen = X_DPY_GET_LAST_REQUEST_READ(display);
  X_DPY_SET_LAST_REQUEST_READ(display, sequence);
  const bool event =
      convert(display, &out, const_cast<xEvent*>(static_cast<const xEvent*>(wire))) != 0;
  X_DPY_SET_LAST_REQUEST_READ(display, seen > sequence ? seen : sequence);
  return event;
}

}  // namespace bp

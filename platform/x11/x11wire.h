// SPDX-License-Identifier: MIT
// Xlib's own conversion of a protocol event into an XEvent, for a backend that reads events
// through XCB: Xlib and its extensions (XKB, MIT-SHM, input methods) keep their state through
// the converters they register, and whoever reads the events must run them.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace bp {

// wire is one 32-byte event as the server sent it, after the request numbered sequence. Returns
// false for an event that is not for the program (one an extension only takes note of); out is
// then undefined.
bool WireToEvent(Display* display, const void* wire, uint64_t sequence, XEvent& out);

}  // namespace bp

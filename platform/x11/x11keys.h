// SPDX-License-Identifier: MIT
// Translation of X input state into the framework's terms: modifier and button masks into a
// shift state, keysyms into virtual key codes and into the characters they stand for.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "framework/types.h"

namespace bp {

TShiftState StateToShift(unsigned state);
// Shift, Ctrl and the Windows key as the keyboard holds them now (a round trip).
TShiftState KeyboardShift(Display* display);
// The Windows virtual key code of a keysym, 0 when it has none.
uint16_t VirtualKey(KeySym s);
// Latin-1 keysyms are their own code points, and 0x01000000 + u stands for U+u; 0 otherwise.
char32_t KeySymChar(KeySym s);

}  // namespace bp

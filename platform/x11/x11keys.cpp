// SPDX-License-Identifier: MIT
#include "platform/x11/x11keys.h"

#include <X11/keysym.h>

namespace bp {

// Turns X's account of the keyboard and the mouse buttons into the framework's values, keeping no
// state between calls. A shift state comes either from the mask an event carries, at no cost, or
// from the server's map of held keys, at the cost of a round trip. Key code and character are
// separate readings of a keysym: XK_a gives the code of 'A' but the character 'a', and XK_F1 gives
// a code but no character.
TShiftState StateToShift(unsigned state) {
  uint32_t s = 0;
  if (state & ShiftMask) s |= ssShift;
  if (state & ControlMask) s |= ssCtrl;
  if (state & Mod1Mask) s |= ssAlt;
  if (state & Mod4Mask) s |= ssMeta;
  if (state & Button1Mask) s |= ssLeft;
  if (state & Button2Mask) s |= ssMiddle;
  if (state & Button3Mask) s |= ssRight;
  return s;
}

TShiftState KeyboardShift(Display* display) {
  char keys[32];
  XQueryKeymap(display, keys);
  // The map has one bit per keycode, in byte code / 8 at bit code % 8: keycode 50 is byte 6, bit
  // 2. A keysym that no key carries gives keycode 0 and counts as not held.
  auto down = [&](KeySym sym) {
    const KeyCode code = XKeysymToKeycode(display, sym);
    return code != 0 && ((keys[code >> 3] >> (code & 7)) & 1) != 0;
  };
  uint32_t s = 0;
  if (down(XK_Shift_L) || down(XK_Shift_R)) s |= ssShift;
  if (down(XK_Control_L) || down(XK_Control_R)) s |= ssCtrl;
  if (down(XK_Super_L)) s |= ssMeta;
  return s;
}

// Windows virtual key codes; the ones beyond TVirtualKey are given as numbers.
uint16_t VirtualKey(KeySym s) {
  // Both cases of a letter give the capital's code: XK_c and XK_C are both 'A' + 2 = 67.
  if (s >= XK_a && s <= XK_z) return static_cast<uint16_t>('A' + (s - XK_a));
  if ((s >= XK_A && s <= XK_Z) || (s >= XK_0 && s <= XK_9)) return static_cast<uint16_t>(s);
  // Keypad digits get 96 to 105, apart from the 48 to 57 of the main row.
  if (s >= XK_KP_0 && s <= XK_KP_9) return static_cast<uint16_t>(96 + (s - XK_KP_0));
  if (s >= XK_F1 && s <= XK_F24) return static_cast<uint16_t>(112 + (s - XK_F1));
  switch (s) {
    case XK_BackSpace:
      return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return VK_TAB;
    case XK_Return:
    case XK_KP_Enter:
      return VK_RETURN;
    case XK_Shift_L:
    case XK_Shift_R:
      return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
      return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
      return VK_MENU;
    case XK_Escape:
      return VK_ESCAPE;
    case XK_space:
    case XK_KP_Space:
      return VK_SPACE;
    case XK_Left:
    case XK_KP_Left:
      return VK_LEFT;
    case XK_Up:
    case XK_KP_Up:
      return VK_UP;
    case XK_Right:
    case XK_KP_Right:
      return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down:
      return VK_DOWN;
    case XK_Super_L:
      return VK_LWIN;
    case XK_Super_R:
      return VK_RWIN;
    case XK_Pause:
      return 19;
    case XK_Caps_Lock:
      return 20;
    case XK_Prior:
    case XK_KP_Prior:
      return 33;
    case XK_Next:
    case XK_KP_Next:
      return 34;
    case XK_End:
    case XK_KP_End:
      return 35;
    case XK_Home:
    case XK_KP_Home:
      return 36;
    case XK_Print:
      return 44;
    case XK_Insert:
    case XK_KP_Insert:
      return 45;
    case XK_Delete:
    case XK_KP_Delete:
      return 46;
    case XK_Menu:
      return 93;
    case XK_KP_Multiply:
      return 106;
    case XK_KP_Add:
      return 107;
    case XK_KP_Subtract:
      return 109;
    case XK_KP_Decimal:
      return 110;
    case XK_KP_Divide:
      return 111;
    case XK_Num_Lock:
      return 144;
    case XK_Scroll_Lock:
      return 145;
    default:
      return 0;
  }
}

char32_t KeySymChar(KeySym s) {
  // The gap from 0x7f to 0x9f holds control codes, which give 0. Of the other form, 0x010020ac
  // gives U+20AC.
  if ((s >= 0x20 && s <= 0x7e) || (s >= 0xa0 && s <= 0xff)) return static_cast<char32_t>(s);
  if ((s & 0xff000000) == 0x01000000) return static_cast<char32_t>(s & 0x00ffffff);
  return 0;
}

}  // namespace bp

// SPDX-License-Identifier: MIT
// Messages are records whose first field is the message number. Each class binds numbers to its
// handler methods in its class information; Dispatch looks the number up from the object's own
// class upwards, a handler reaches the inherited handling with Inherited<Base>(message), and a
// number no class binds ends in DefaultHandler.
#pragma once

#include <cstdint>

namespace bp {

// Framework messages, numbered as the native window systems number them.
enum : uint32_t {
  LM_SETFOCUS = 0x0007,
  LM_KILLFOCUS = 0x0008,
  LM_KEYDOWN = 0x0100,
  LM_KEYUP = 0x0101,
  LM_MOUSEMOVE = 0x0200,
  LM_LBUTTONDOWN = 0x0201,
  LM_LBUTTONUP = 0x0202,
  LM_LBUTTONDBLCLK = 0x0203,
  LM_RBUTTONDOWN = 0x0204,
  LM_RBUTTONUP = 0x0205,
  LM_MBUTTONDOWN = 0x0207,
  LM_MBUTTONUP = 0x0208,
  // Triple and quadruple clicks have no native number; they live in the framework's own range.
  LM_LBUTTONTRIPLECLK = 0x0415,
  LM_LBUTTONQUADCLK = 0x0416,

  // Control notifications.
  CM_BASE = 0xB000,
  CM_DIALOGKEY = CM_BASE + 5,
  CM_PARENTCOLORCHANGED = CM_BASE + 14,
  CM_PARENTFONTCHANGED = CM_BASE + 15,
  CM_MOUSEENTER = CM_BASE + 19,
  CM_MOUSELEAVE = CM_BASE + 20,
};

// The general record.
struct TLMessage {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

// Pointer enter and leave (CM_MOUSEENTER, CM_MOUSELEAVE) are general records: LParam is 0 when
// the notification concerns the control itself, otherwise the child control passing its own
// notification up.

// Press, release, move: position in the control's client coordinates.
struct TLMMouse {
  uint32_t Msg = 0;
  uintptr_t Keys = 0;  // TShiftState bits
  int16_t XPos = 0;
  int16_t YPos = 0;
  intptr_t Result = 0;
};

struct TLMKey {
  uint32_t Msg = 0;
  uint16_t CharCode = 0;  // virtual key
  uint16_t Unused = 0;
  int32_t KeyData = 0;  // bit 29 set while Alt is held
  intptr_t Result = 0;
};

struct TCMDialogKey {
  uint32_t Msg = CM_DIALOGKEY;
  uint16_t CharCode = 0;
  uint16_t Unused = 0;
  int32_t KeyData = 0;
  intptr_t Result = 0;
};

inline constexpr int32_t KF_ALTDOWN_BIT = 1 << 29;

class TObject;

struct TMessageEntry {
  uint32_t Msg;
  void (*Handler)(TObject& self, void* message);
};

namespace message_detail {
template <class T>
struct HandlerTraits;
template <class C, class R>
struct HandlerTraits<void (C::*)(R&)> {
  using Class = C;
  using Record = R;
};
template <auto M>
void Thunk(TObject& self, void* message) {
  using T = HandlerTraits<decltype(M)>;
  (static_cast<typename T::Class&>(self).*M)(*static_cast<typename T::Record*>(message));
}
}  // namespace message_detail

// MessageEntry<LM_LBUTTONDOWN, &TControl::WMLButtonDown>()
template <uint32_t N, auto M>
constexpr TMessageEntry MessageEntry() {
  return {N, &message_detail::Thunk<M>};
}

}  // namespace bp

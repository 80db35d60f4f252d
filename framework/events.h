// SPDX-License-Identifier: MIT
// Events are bound methods: an object together with one of its methods. They compare equal when
// both halves are equal, and a form can name the method of an event it publishes, which is how a
// form description binds "OnClick = Button1Click" and writes it back.
#pragma once

#include <cstdint>

#include "framework/types.h"

namespace bp {

class TObject;

using TCodePointer = void (*)();

// The type-erased pair held by every event.
struct TMethod {
  TCodePointer Code = nullptr;
  TObject* Data = nullptr;

  explicit operator bool() const { return Code != nullptr; }
  friend bool operator==(const TMethod&, const TMethod&) = default;
};

namespace event_detail {
template <class T>
struct MethodTraits;
template <class C, class... A>
struct MethodTraits<void (C::*)(A...)> {
  using Class = C;
};
}  // namespace event_detail

template <class... Args>
class TEvent {
 public:
  using TThunk = void (*)(TObject*, Args...);

  TEvent() = default;
  explicit TEvent(const TMethod& m) : FMethod(m) {}

  // TEvent::Bind<&TForm1::Button1Click>(form)
  template <auto M>
  static TEvent Bind(typename event_detail::MethodTraits<decltype(M)>::Class* object) {
    return TEvent(TMethod{Code<M>(), object});
  }

  // The erased code pointer of a method, as held by published method tables.
  template <auto M>
  static TCodePointer Code() {
    using C = typename event_detail::MethodTraits<decltype(M)>::Class;
    TThunk thunk = [](TObject* self, Args... a) { (static_cast<C*>(self)->*M)(a...); };
    return reinterpret_cast<TCodePointer>(thunk);
  }

  explicit operator bool() const { return static_cast<bool>(FMethod); }
  const TMethod& Method() const { return FMethod; }
  void operator()(Args... a) const { reinterpret_cast<TThunk>(FMethod.Code)(FMethod.Data, a...); }
  friend bool operator==(const TEvent&, const TEvent&) = default;

 private:
  TMethod FMethod;
};

using TNotifyEvent = TEvent<TObject*>;
using TMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, int, int>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int, int>;

}  // namespace bp

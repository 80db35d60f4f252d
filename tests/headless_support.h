// SPDX-License-Identifier: MIT
// What the tests that drive forms on the headless backend share: the one backend of the
// process, and an object whose methods forward events to whatever a test sets.
#pragma once

#include <functional>
#include <memory>

#include "framework/forms.h"
#include "platform/headless/headless.h"

using namespace bp;

// The process has one application; it gets one headless backend, made on first use.
inline THeadlessPlatform& Headless() {
  static THeadlessPlatform* platform = [] {
    auto owned = std::make_unique<THeadlessPlatform>();
    THeadlessPlatform* raw = owned.get();
    Application->SetPlatform(std::move(owned));
    return raw;
  }();
  return *platform;
}

inline THeadlessWindow& WindowOf(TCustomForm& f) {
  return *static_cast<THeadlessWindow*>(f.Window());
}

// Event handlers must be methods of an object; this one forwards to whatever the test sets.
class TSink : public TObject {
 public:
  std::function<void(TObject*)> Notify;
  std::function<void(TObject*, TMouseButton, TShiftState, int, int)> Mouse;

  TNotifyEvent NotifyEvent() { return TNotifyEvent::Bind<&TSink::HandleNotify>(this); }
  TMouseEvent MouseEvent() { return TMouseEvent::Bind<&TSink::HandleMouse>(this); }

 private:
  void HandleNotify(TObject* sender) {
    if (Notify) Notify(sender);
  }
  void HandleMouse(TObject* sender, TMouseButton b, TShiftState s, int x, int y) {
    if (Mouse) Mouse(sender, b, s, x, y);
  }
};

// SPDX-License-Identifier: MIT
// What a form asks of the program it runs in: the backend that makes its window and knows the
// double-click time and distance, the reporter of the exceptions its event handlers raise, the
// window icon, and the main form, which closing ends the program. TApplication is the host of
// every form; a form reaches it only through this interface.
#pragma once

#include <vector>

#include "framework/export.h"
#include "framework/platform.h"

namespace bp {

class TObject;
class TCustomForm;

class BP_API IFormHost {
 public:
  virtual TPlatform& Platform() = 0;
  // Reports the exception being handled (call from a catch block); the form goes on.
  virtual void HandleException(TObject* sender) = 0;
  // The icon's images for a window made now: none while the icon waits for the main form's
  // first frame.
  virtual const std::vector<TIconImage>& WindowIcon() const = 0;
  virtual TCustomForm* MainForm() const = 0;
  // The form was asked to close (it has hidden), or is being freed.
  virtual void FormClosed(TCustomForm& form) = 0;
  virtual void FormDestroyed(TCustomForm& form) = 0;

 protected:
  ~IFormHost() = default;
};

// The host of the forms: the application object.
BP_API IFormHost& FormHost();

}  // namespace bp

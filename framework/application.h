// SPDX-License-Identifier: MIT
// The application object and the screen. The application creates forms from their
// descriptions, runs the message loop and reports exceptions raised by event handlers; the
// screen knows its size and every form that exists.
#pragma once

#include <memory>
#include <vector>

#include "framework/components.h"
#include "framework/export.h"
#include "framework/form_host.h"
#include "framework/platform.h"

namespace bp {

class TCustomForm;

class BP_API TScreen : public TComponent {
  BP_DECLARE_CLASS_INFO()
 public:
  using TComponent::TComponent;
  int Width() const;
  int Height() const;
  TRect WorkArea() const;
  // Every form that exists, whoever owns it, in the order created.
  const std::vector<TCustomForm*>& Forms() const { return FForms; }
  void InsertForm(TCustomForm* form) { FForms.push_back(form); }
  void RemoveForm(TCustomForm* form);

 private:
  std::vector<TCustomForm*> FForms;
};

class BP_API TApplication : public TComponent, public IFormHost {
  BP_DECLARE_CLASS_INFO()
 public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  // Prepares the backend and the screen; takes the application icon from the resource list's
  // "MAINICON" entry when there is one. Its directory is checked here (a malformed one raises),
  // its images are decoded when first needed: Run puts them on the windows once the main form's
  // first frame is on its way, and lets them go again.
  void Initialize();
  // Allocates a form of class T, stores it in ref, constructs it with the application as owner
  // and reads its description; the first form so created becomes the main form. Its window is
  // created (hidden).
  template <class T>
  void CreateForm(T*& ref);
  // Shows the main form and handles messages until the application terminates.
  void Run();
  // Handles every pending message and paints what is damaged, without waiting.
  void ProcessMessages();
  // Waits for at least one message, handles what arrived and paints what is damaged.
  void HandleMessage();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

  // Reports the exception being handled (call from a catch block) on standard error; the
  // message loop goes on.
  void HandleException(TObject* sender) override;

  TCustomForm* MainForm() const override { return FMainForm; }
  // The icon's images, decoded from the resource on first use (again after Run let them go).
  const std::vector<TIconImage>& Icon() const;
  // Whether a window made now gets the icon at once; until Run has shown the main form, the
  // icon waits for its first frame.
  bool IconAtHand() const { return !FIconInResource || FIconShown; }
  // The icon when at hand, else none.
  const std::vector<TIconImage>& WindowIcon() const override;
  void FormClosed(TCustomForm& form) override;
  void FormDestroyed(TCustomForm& form) override;

  // The backend: the one linked into the program unless one was set before.
  TPlatform& Platform() override;
  void SetPlatform(std::unique_ptr<TPlatform> platform);
  bool HasPlatform() const { return FPlatform != nullptr; }

 private:
  void PaintForms();
  void ShowIcon();
  // The main form's window is shown but not yet on the screen.
  bool AwaitsFirstFrame() const;

  std::unique_ptr<TPlatform> FPlatform;
  TCustomForm* FMainForm = nullptr;
  mutable std::vector<TIconImage> FIcon;
  mutable bool FIconInResource = false;  // not decoded yet: Icon() reads the resource
  bool FIconShown = false;
  bool FTerminated = false;
};

// The framework's globals, made on first use so that code run while static objects are set up
// already finds them: Application->CreateForm(...), Screen->Width().
template <class T, T& (*Get)()>
struct TGlobalRef {
  T* operator->() const { return &Get(); }
  T& operator*() const { return Get(); }
  operator T*() const { return &Get(); }
};
BP_API TApplication& TheApplication();
BP_API TScreen& TheScreen();
inline constexpr TGlobalRef<TApplication, TheApplication> Application{};
inline constexpr TGlobalRef<TScreen, TheScreen> Screen{};

template <class T>
void TApplication::CreateForm(T*& ref) {
  T* form = new T(this);
  ref = form;
  try {
    form->InitializeForm();
  } catch (...) {
    ref = nullptr;
    form->Free();
    throw;
  }
  if (!FMainForm) FMainForm = form;
  form->HandleNeeded();
}

}  // namespace bp

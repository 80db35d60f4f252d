// SPDX-License-Identifier: MIT
#include "framework/application.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "framework/forms.h"
#include "framework/icons.h"
#include "framework/resources.h"
#include "framework/textrender.h"

namespace bp {

// ---- TScreen ---------------------------------------------------------------------------------

const TClassInfo& TScreen::StaticClassInfo() {
  static const TClassInfo info{.Name = "TScreen", .Parent = &TComponent::StaticClassInfo()};
  return info;
}

void TScreen::RemoveForm(TCustomForm* form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
}

int TScreen::Width() const {
  return Application->Platform().ScreenSize().Width;
}
int TScreen::Height() const {
  return Application->Platform().ScreenSize().Height;
}
TRect TScreen::WorkArea() const {
  return Application->Platform().WorkArea();
}

// ---- TApplication ----------------------------------------------------------------------------

const TClassInfo& TApplication::StaticClassInfo() {
  static const TClassInfo info{.Name = "TApplication", .Parent = &TComponent::StaticClassInfo()};
  return info;
}

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() {
  // Forms and their windows go while the backend is still there.
  DestroyComponents();
  SetActivePlatform(nullptr);
}

TPlatform& TApplication::Platform() {
  if (!FPlatform) SetPlatform(CreateDefaultPlatform());
  return *FPlatform;
}

void TApplication::SetPlatform(std::unique_ptr<TPlatform> platform) {
  FPlatform = std::move(platform);
  SetActivePlatform(FPlatform.get());
}

void TApplication::Initialize() {
  // Font lookup is the slow part of start-up; it runs while the display is opened.
  PreloadTextRenderer();
  Platform();
  if (const TLResource* icon = GlobalResources().Find("MAINICON")) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(icon->Value.data());
    CheckIconDirectory(std::span<const uint8_t>(bytes, icon->Value.size()));
    FIconInResource = true;
  }
}

const std::vector<TIconImage>& TApplication::Icon() const {
  if (FIconInResource) {
    if (const TLResource* icon = GlobalResources().Find("MAINICON")) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(icon->Value.data());
      FIcon = ReadIcon(std::span<const uint8_t>(bytes, icon->Value.size()));
    }
    FIconInResource = false;
  }
  return FIcon;
}

const std::vector<TIconImage>& TApplication::WindowIcon() const {
  static const std::vector<TIconImage> none;
  return IconAtHand() ? Icon() : none;
}

void TApplication::ShowIcon() {
  if (FIconShown) return;
  FIconShown = true;
  if (!FIconInResource) return;  // decoded before: the windows have it already
  const TLResource* icon = GlobalResources().Find("MAINICON");
  std::vector<TPlatformWindow*> windows;
  for (TCustomForm* f : Screen->Forms())
    if (f->Window()) windows.push_back(f->Window());
  if (icon && windows.size() == 1) {
    // Each image goes to the window as it is decoded and is let go at once.
    const auto* bytes = reinterpret_cast<const uint8_t*>(icon->Value.data());
    windows[0]->SetIconFrom([&](const std::function<void(const TIconImage&)>& give) {
      ReadIconImages(std::span<const uint8_t>(bytes, icon->Value.size()),
                     [&](TIconImage&& image) { give(image); });
    });
    return;  // still in the resource for a window made later
  }
  for (TPlatformWindow* w : windows)
    if (!Icon().empty()) w->SetIcon(Icon());
  // The windows keep the icon now; a window made later decodes it again.
  if (icon) {
    std::vector<TIconImage>().swap(FIcon);
    FIconInResource = true;
  }
}

bool TApplication::AwaitsFirstFrame() const {
  return FMainForm && FMainForm->Window() && FMainForm->Window()->AwaitsFirstFrame();
}

void TApplication::PaintForms() {
  // A paint may create or free forms: walk a copy, and skip those gone since.
  const std::vector<TCustomForm*> forms = Screen->Forms();
  for (TCustomForm* f : forms) {
    const auto& now = Screen->Forms();
    if (std::find(now.begin(), now.end(), f) == now.end()) continue;
    try {
      f->PaintDamage();
    } catch (...) {
      HandleException(f);
    }
  }
}

void TApplication::ProcessMessages() {
  Platform().ProcessEvents(false);
  PaintForms();
}

void TApplication::HandleMessage() {
  if (!Platform().ProcessEvents(true)) Terminate();
  PaintForms();
}

void TApplication::Run() {
  if (FMainForm) FMainForm->Show();
  while (!FTerminated) {
    // The icon follows the first frame a person sees, which is on its way by now.
    if (!FIconShown && !AwaitsFirstFrame()) ShowIcon();
    bool damaged = false;
    for (TCustomForm* f : Screen->Forms())
      damaged = damaged || f->HasDamage();
    if (damaged)
      ProcessMessages();
    else
      HandleMessage();
  }
}

void TApplication::FormDestroyed(TCustomForm& form) {
  if (&form == FMainForm) FMainForm = nullptr;
}

void TApplication::FormClosed(TCustomForm& form) {
  if (&form == FMainForm) Terminate();
}

void TApplication::HandleException(TObject* sender) {
  std::string kind = "unknown exception";
  std::string text;
  try {
    throw;
  } catch (const std::exception& e) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    kind = status == 0 && name ? name : typeid(e).name();
    std::free(name);
    text = e.what();
  } catch (...) {
  }
  // One write of the whole line; stdio rather than iostreams, whose start-up a program would
  // otherwise pay for before its first frame.
  std::string line = "Exception " + kind;
  if (sender) {
    line.append(" in ").append(sender->ClassName());
    if (auto* c = dynamic_cast<TComponent*>(sender); c && !c->Name().empty())
      line.append(" '").append(c->Name()).append("'");
  }
  if (!text.empty()) line.append(": ").append(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

TApplication& TheApplication() {
  // The screen outlives the application: forms leave its list as the application frees them.
  TheScreen();
  static TOwned<TApplication> app(new TApplication(nullptr));
  return *app;
}

IFormHost& FormHost() {
  return TheApplication();
}

TScreen& TheScreen() {
  static TOwned<TScreen> screen(new TScreen(nullptr));
  return *screen;
}

}  // namespace bp

// SPDX-License-Identifier: MIT
#include <span>
#include <string_view>

#include "demo/testunit.h"
#include "framework/resources.h"
#if BP_ATSPI
#include "platform/atspi/atspi_bridge.h"
#endif

using namespace bp;

extern const std::span<const std::string_view> MainIconData;

void RunDemo() {
  GlobalResources().Add("MAINICON", "ICO", MainIconData, TResourceBytes::Static);
  Application->Initialize();
  Application->CreateForm(Form1);
#if BP_ATSPI
  // Screen readers hear of the form once its first frame is out.
  PublishAccessibility(Application->Platform(), "borderpanel_demo");
#endif
  Application->Run();
}

// SPDX-License-Identifier: MIT
#include <span>
#include <string_view>

#include "demo/testunit.h"
#include "framework/resources.h"

using namespace bp;

extern const std::span<const std::string_view> MainIconData;

void RunDemo() {
  GlobalResources().Add("MAINICON", "ICO", MainIconData);
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
}

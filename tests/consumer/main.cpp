// SPDX-License-Identifier: MIT
// Built against the installed package: a form with a lamp-mode border panel on the backend the
// program was linked with, which must be the headless one. Prints one line; exits 0 when the
// panel shows as it should.
#include <iostream>
#include <string>
#include <utility>

#include "component/borderpanel.h"
#include "framework/forms.h"
#include "platform/headless/headless.h"

using namespace bp;

namespace {

int failures = 0;

void Expect(bool ok, const std::string& what) {
  if (!ok) {
    std::cout << "FAIL: " << what << "\n";
    ++failures;
  }
}

}  // namespace

int main() {
  try {
    Application->Initialize();
    // The backend comes from CreateDefaultPlatform, which only the linked backend defines.
    auto* headless = dynamic_cast<THeadlessPlatform*>(&Application->Platform());
    Expect(headless != nullptr, "the backend linked in is the headless one");
    if (!headless) return 1;

    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetClientWidth(120);
    form->SetClientHeight(80);
    auto* lamp = new TBorderPanel(form);
    lamp->SetParent(form);
    lamp->SetMode(MLed);
    lamp->SetLEDOnColor(clYellow);
    lamp->SetLEDstatus(true);
    lamp->SetBounds(10, 10, 100, 60);
    form->Show();
    Application->ProcessMessages();

    const auto& window = *static_cast<THeadlessWindow*>(form->Window());
    Expect(window.PixelColor(60, 40) == clYellow, "the lamp's face is yellow");
    Expect(window.PixelColor(3, 3) == 0xF0F0F0, "the form around it has the button face colour");
    // The lamp's outer ring is a darker yellow on every side ($00BBGGRR: no blue).
    for (const auto& [x, y] : {std::pair{10, 40}, {109, 40}, {60, 10}, {60, 69}}) {
      const uint32_t c = window.PixelColor(x, y);
      Expect((c & 0xFF) < 0xFF && ((c >> 8) & 0xFF) < 0xFF && (c >> 16) == 0,
             "the ring at " + std::to_string(x) + "," + std::to_string(y) + " is a darker yellow");
    }
  } catch (const std::exception& e) {
    std::cout << "FAIL: " << e.what() << "\n";
    return 1;
  }
  if (failures > 0) return 1;
  std::cout << "ok: a border panel painted by the installed library\n";
  return 0;
}

// Renders the demonstration window on the headless backend and writes it as a PNG:
//   screenshot out.png [clicks]
// clicks: how many times Button1 is clicked first (the lamp is off after an odd number).
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "demo/testunit.h"
#include "framework/icons.h"
#include "platform/headless/headless.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: screenshot out.png [clicks]\n";
    return 2;
  }
  try {
    auto platform = std::make_unique<THeadlessPlatform>();
    THeadlessPlatform& headless = *platform;
    Application->SetPlatform(std::move(platform));
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->Show();
    const int clicks = argc == 3 ? std::atoi(argv[2]) : 0;
    auto& window = *static_cast<THeadlessWindow*>(Form1->Window());
    const TRect b = Form1->Button1->BoundsRect();
    for (int i = 0; i < clicks; ++i) {
      headless.Elapse(1000);  // apart enough not to count as a double click
      headless.Click(window, (b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
      Application->ProcessMessages();
    }
    Application->ProcessMessages();
    WritePng(argv[1], window.Surface());
  } catch (const std::exception& e) {
    std::cerr << "screenshot: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

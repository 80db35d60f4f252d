// SPDX-License-Identifier: MIT
// x11_captions
//
// A form description shown on the X11 backend as a program shows its forms, for
// tests/x11_scripts.sh: says "shown" once the form is on the screen and runs until it is closed
// or the program is ended.
//
// usage: x11_captions <form.lfm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "component/borderpanel.h"
#include "framework/application.h"
#include "framework/forms.h"
#include "framework/properties.h"
#include "framework/streaming.h"

using namespace bp;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: x11_captions <form.lfm>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (text.empty()) {
    std::cerr << "x11_captions: cannot read " << argv[1] << "\n";
    return 1;
  }
  try {
    RegisterClassInfo(TBorderPanel::StaticClassInfo());
    Application->Initialize();
    TOwned<TForm> form{new TForm(nullptr)};
    ReadRootComponent(*form, ObjectTextToBinary(text));
    form->Show();
    Application->ProcessMessages();
    std::cout << "shown" << std::endl;
    while (form->Visible() && !Application->Terminated())
      Application->HandleMessage();
  } catch (const std::exception& e) {
    std::cerr << "x11_captions: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// SPDX-License-Identifier: MIT
// A form read from a description of its own: lampform.lfm, checked, converted to the binary form,
// embedded and registered in the resource list under the form's class name at build time by
// borderpanel_add_form (cmake/BorderPanelForms.cmake), which the build gives it. The
// description makes the two border panels, stores them in the published fields Switch and Lamp
// and binds the switch's OnClick to the published method SwitchClick.
#include <exception>
#include <iostream>

#include "component/borderpanel.h"
#include "framework/forms.h"

using namespace bp;

class TLampForm : public TForm {
  BP_DECLARE_CLASS_INFO()
 public:
  using TForm::TForm;

  TBorderPanel* Switch = nullptr;  // published, filled by the description
  TBorderPanel* Lamp = nullptr;

  void SwitchClick(TObject*) { Lamp->SetLEDstatus(!Lamp->LEDstatus()); }
};

const TClassInfo& TLampForm::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TLampForm", .Parent = &TForm::StaticClassInfo()};
    c.Fields = {published::Field<&TLampForm::Switch>("Switch"),
                published::Field<&TLampForm::Lamp>("Lamp")};
    c.Methods = {published::Method<&TLampForm::SwitchClick>("SwitchClick")};
    return c;
  }();
  return info;
}

int main() {
  try {
    Application->Initialize();
    TLampForm* form = nullptr;
    Application->CreateForm(form);  // reads the description registered as "TLampForm"
    Application->Run();
  } catch (const std::exception& e) {
    std::cerr << "form_from_description: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

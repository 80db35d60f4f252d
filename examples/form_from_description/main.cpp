// A form read from a description of its own: lampform.lfm, converted to the binary form and
// embedded at build time, registered in the resource list under the form's class name. The
// description makes the two border panels, stores them in the published fields Switch and Lamp
// and binds the switch's OnClick to the published method SwitchClick.
#include <exception>
#include <iostream>
#include <span>
#include <string_view>

#include "component/borderpanel.h"
#include "framework/forms.h"
#include "framework/resources.h"

using namespace bp;

// Made by the build from lampform.lfm.
extern const std::span<const std::string_view> LampFormData;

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
    GlobalResources().Add("TLampForm", "FORMDATA", LampFormData);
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

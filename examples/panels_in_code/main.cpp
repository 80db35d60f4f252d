// SPDX-License-Identifier: MIT
// Border panels made in code: a plain raised panel, a push button and a lamp that the button
// switches on and off.
#include <exception>
#include <iostream>

#include "component/borderpanel.h"
#include "framework/forms.h"

using namespace bp;

class TPanelsForm : public TForm {
 public:
  explicit TPanelsForm(TComponent* owner) : TForm(owner) {
    SetCaption("Border panels");
    SetPosition(poScreenCenter);
    SetClientWidth(380);
    SetClientHeight(100);

    auto* plain = new TBorderPanel(this);  // the form owns it and frees it
    plain->SetParent(this);
    plain->SetCaption("Plain");
    plain->SetBounds(20, 20, 100, 60);

    auto* button = new TBorderPanel(this);
    button->SetParent(this);
    button->SetCaption("Switch");
    button->SetMode(MButton);
    button->SetColHighlight(cl3DLight);  // the face while the pointer is over it
    button->OnClick = TNotifyEvent::Bind<&TPanelsForm::SwitchClick>(this);
    button->SetBounds(140, 20, 100, 60);

    FLamp = new TBorderPanel(this);
    FLamp->SetParent(this);
    FLamp->SetMode(MLed);
    FLamp->SetLEDOnColor(clLime);
    FLamp->SetLEDOffColor(clGreen);
    FLamp->SetLEDstatus(true);  // in MLed mode this also sets the face colour
    FLamp->SetBorderWidthNew(10);
    FLamp->SetBounds(260, 20, 100, 60);
  }

 private:
  void SwitchClick(TObject*) { FLamp->SetLEDstatus(!FLamp->LEDstatus()); }

  TBorderPanel* FLamp = nullptr;
};

int main() {
  try {
    Application->Initialize();
    TPanelsForm* form = nullptr;
    Application->CreateForm(form);  // the first form made becomes the main form
    Application->Run();             // until the main form is closed
  } catch (const std::exception& e) {
    std::cerr << "panels_in_code: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

// SPDX-License-Identifier: MIT
// The demonstration window: Form1 with the push button Button1, read from its form description,
// and three border panels built at run time, one per mode. Button1 switches the lamp panel.
#pragma once

#include "component/borderpanel.h"
#include "framework/buttons.h"
#include "framework/forms.h"

class TForm1 : public bp::TForm {
  BP_DECLARE_CLASS_INFO()
 public:
  using bp::TForm::TForm;

  bp::TButton* Button1 = nullptr;  // published: bound by the form description
  bp::TBorderPanel* BorderPanel1 = nullptr;
  bp::TBorderPanel* BorderPanel2 = nullptr;
  bp::TBorderPanel* BorderPanel3 = nullptr;  // the lamp

  void FormCreate(bp::TObject* Sender);
  void Button1Click(bp::TObject* Sender);
  void CreateBorderPanels();

 protected:
  // A panel freed while the form lives on leaves nullptr in its field.
  void Notification(bp::TComponent* component, bp::TOperation operation) override;
};

extern TForm1* Form1;

// The program's main sequence: registers the application icon, initialises the application,
// creates Form1 and runs the message loop until the window is closed.
void RunDemo();

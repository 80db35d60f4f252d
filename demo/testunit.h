// The demonstration window: Form1 with the push button Button1, read from its form description,
// and three border panels built at run time, one per mode. Button1 switches the lamp panel.
#pragma once

#include "component/borderpanel.h"
#include "framework/buttons.h"
#include "framework/forms.h"

class TForm1 : public TForm {
  DECLARE_CLASS_INFO()
 public:
  using TForm::TForm;

  TButton* Button1 = nullptr;  // published: bound by the form description
  TBorderPanel* BorderPanel1 = nullptr;
  TBorderPanel* BorderPanel2 = nullptr;
  TBorderPanel* BorderPanel3 = nullptr;  // the lamp

  void FormCreate(TObject* Sender);
  void Button1Click(TObject* Sender);
  void CreateBorderPanels();

 protected:
  // A panel freed while the form lives on leaves nullptr in its field.
  void Notification(TComponent* component, TOperation operation) override;
};

extern TForm1* Form1;

// The program's main sequence: registers the application icon, initialises the application,
// creates Form1 and runs the message loop until the window is closed.
void RunDemo();

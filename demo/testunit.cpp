// SPDX-License-Identifier: MIT
#include "demo/testunit.h"

#include <initializer_list>
#include <span>
#include <string_view>

#include "framework/resources.h"

using namespace bp;

extern const std::span<const std::string_view> FormDataForm1;

// Set by CreateForm before the form description is read, and put back to null if reading it fails.
TForm1* Form1 = nullptr;

namespace {
// Module start-up: the description of Form1 is in the resource list before the program's main
// sequence runs.
const bool kFormDataRegistered = [] {
  GlobalResources().Add("TForm1", "FORMDATA", FormDataForm1, TResourceBytes::Static);
  return true;
}();
}  // namespace

const TClassInfo& TForm1::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TForm1", .Parent = &TForm::StaticClassInfo()};
    c.Create = [](TComponent* owner) -> TComponent* { return new TForm1(owner); };
    c.Fields = {published::Field<&TForm1::Button1>("Button1")};
    c.Methods = {
        published::Method<&TForm1::FormCreate>("FormCreate"),
        published::Method<&TForm1::Button1Click>("Button1Click"),
    };
    return c;
  }();
  return info;
}

void TForm1::FormCreate(TObject*) {
  CreateBorderPanels();
}

void TForm1::CreateBorderPanels() {
  BorderPanel1 = new TBorderPanel(this);
  BorderPanel1->SetParent(this);
  BorderPanel1->SetCaption("BorderPanel1");
  BorderPanel1->SetMode(MPanel);
  BorderPanel1->SetColHighlight(cl3DLight);
  BorderPanel1->SetLeft(20);
  BorderPanel1->SetTop(20);
  BorderPanel1->SetWidth(100);
  BorderPanel1->SetHeight(60);

  BorderPanel2 = new TBorderPanel(this);
  BorderPanel2->SetParent(this);
  BorderPanel2->SetCaption("BorderPanel2");
  BorderPanel2->SetMode(MButton);
  BorderPanel2->SetColHighlight(cl3DLight);
  BorderPanel2->SetLeft(140);
  BorderPanel2->SetTop(20);
  BorderPanel2->SetWidth(100);
  BorderPanel2->SetHeight(60);

  BorderPanel3 = new TBorderPanel(this);
  BorderPanel3->SetParent(this);
  BorderPanel3->SetMode(MLed);
  BorderPanel3->SetAccessibleName("Lamp");  // it has no caption to be known by
  BorderPanel3->SetColor(clYellow);
  BorderPanel3->SetLEDOnColor(BorderPanel3->Color());
  BorderPanel3->SetLEDOffColor(cl3DLight);
  BorderPanel3->SetBorderWidthNew(12);
  BorderPanel3->SetBorderDark(6);
  BorderPanel3->SetLeft(260);
  BorderPanel3->SetTop(20);
  BorderPanel3->SetWidth(100);
  BorderPanel3->SetHeight(60);
}

void TForm1::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  if (operation != opRemove) return;
  // The fields are visited by address so that the matching one can be cleared; Button1Click then
  // finds no lamp.
  for (TBorderPanel** panel : {&BorderPanel1, &BorderPanel2, &BorderPanel3})
    if (*panel == component) *panel = nullptr;
}

void TForm1::Button1Click(TObject*) {
  // A description may bind the switch to an event that fires while it is still being read,
  // before FormCreate has made the lamp.
  if (!BorderPanel3) return;
  BorderPanel3->SetLEDstatus(!BorderPanel3->LEDstatus());
}

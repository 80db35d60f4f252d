// SPDX-License-Identifier: MIT
// The border panel tests' fixture: a shown 400 x 300 form on the headless backend and panels
// that count their paints.
#pragma once

#include <gtest/gtest.h>

#include "component/borderpanel.h"
#include "framework/forms.h"
#include "platform/headless/headless.h"

using namespace bp;

namespace {

// Counts its paints and remembers the mode it was painted in.
class TCountingPanel : public TBorderPanel {
 public:
  using TBorderPanel::TBorderPanel;
  int Paints = 0;
  TComponentMode ModeAtLastPaint = MPanel;

 protected:
  void Paint() override {
    ++Paints;
    ModeAtLastPaint = Mode();
    TBorderPanel::Paint();
  }
};

class BorderPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(new TForm(nullptr));
    Form->SetBounds(0, 0, 400, 300);
    Form->HandleNeeded();
    Form->Show();
    Application->ProcessMessages();
  }

  // A panel on the form, at the given bounds, painted once.
  TCountingPanel* NewPanel(int w = 170, int h = 50, int x = 10, int y = 10) {
    auto* p = new TCountingPanel(Form.get());
    p->SetParent(Form.get());
    p->SetBounds(x, y, w, h);
    Application->ProcessMessages();
    p->Paints = 0;
    return p;
  }

  THeadlessWindow& Window() { return *static_cast<THeadlessWindow*>(Form->Window()); }

  TOwned<TForm> Form;
};

}  // namespace

// SPDX-License-Identifier: MIT
// The fixture of the border panel's input tests: a shown form with a button-mode panel that
// counts its repaints and paints, a recorder of the events the panel fires, and steps of pointer
// and key input injected through the headless backend.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "component/borderpanel.h"
#include "framework/forms.h"
#include "platform/headless/headless.h"
#include "tests/headless_support.h"

using namespace bp;

namespace {

// The colours of the table: c and f before the hover, H and FH the highlight, D(H) the pressed
// face (20 off each channel of H).
constexpr TGraphicsColor c = clBtnFace;
constexpr TGraphicsColor f = clWindowText;
constexpr TGraphicsColor H = 0x00C8D0E0;
constexpr TGraphicsColor FH = 0x000000FF;
constexpr TGraphicsColor DH = 0x00B4BCCC;

std::vector<std::string> gEvents;
using V = std::vector<std::string>;

// Counts its repaints and its paints.
class TRecordingPanel : public TBorderPanel {
 public:
  using TBorderPanel::TBorderPanel;
  void Repaint() override {
    ++Repaints;
    TBorderPanel::Repaint();
  }
  int Repaints = 0;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    TBorderPanel::Paint();
  }
};

// Records the events it is bound to, and runs an extra step where a test sets one.
class TRecorder : public TObject {
 public:
  std::function<void(const std::string&)> During;

  void Bind(TBorderPanel& p) {
    p.SetOnMouseEnter(TNotifyEvent::Bind<&TRecorder::Enter>(this));
    p.SetOnMouseLeave(TNotifyEvent::Bind<&TRecorder::Leave>(this));
    p.OnClick = TNotifyEvent::Bind<&TRecorder::Clicked>(this);
    p.OnDblClick = TNotifyEvent::Bind<&TRecorder::DoubleClicked>(this);
    p.OnMouseDown = TMouseEvent::Bind<&TRecorder::Down>(this);
    p.OnMouseUp = TMouseEvent::Bind<&TRecorder::Up>(this);
  }

 private:
  void Note(const std::string& what) {
    gEvents.push_back(what);
    if (During) During(what);
  }
  void Enter(TObject*) { Note("enter"); }
  void Leave(TObject*) { Note("leave"); }
  void Clicked(TObject*) { Note("click"); }
  void DoubleClicked(TObject*) { Note("dblclick"); }
  void Down(TObject*, TMouseButton b, TShiftState, int, int) {
    Note(b == mbLeft ? "down" : b == mbRight ? "rdown" : "mdown");
  }
  void Up(TObject*, TMouseButton b, TShiftState, int, int) {
    Note(b == mbLeft ? "up" : b == mbRight ? "rup" : "mup");
  }
};

// A shown 400 x 300 form with a button-mode panel at (10, 10), 100 x 60, H and FH as above.
class PanelInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hp = &Headless();
    hp->SetKeyboardState({});
    form.reset(new TForm(nullptr));
    form->SetBounds(0, 0, 400, 300);
    form->HandleNeeded();
    form->Show();
    panel = new TRecordingPanel(form.get());
    panel->SetName("Panel");
    panel->SetParent(form.get());
    panel->SetBounds(10, 10, 100, 60);
    panel->SetMode(MButton);
    panel->SetColHighlight(H);
    panel->SetColFontHighlight(FH);
    recorder.Bind(*panel);
    Flush();
    Reset();
  }
  void TearDown() override {
    form.reset();
    Flush();
  }

  THeadlessWindow& Win() { return WindowOf(*form); }
  void Flush() { Application->ProcessMessages(); }
  void Reset() {
    gEvents.clear();
    panel->Repaints = 0;
    panel->Paints = 0;
    presents = Win().PresentCount();
  }
  // The presents of the window since the last Reset.
  int Presents() { return Win().PresentCount() - presents; }
  // The face as painted, away from the caption and the border.
  uint32_t Face() { return Win().PixelColor(10 + 50, 10 + 12); }

  // Pointer steps: moves, presses and releases at the current position (presses a second apart,
  // so that none counts as a double click unless asked for), the pointer leaving the window,
  // dialog keys through the form's key path, and mode changes.
  static TMouseButton ButtonOf(const std::string& step) {
    if (step == "rpress" || step == "rrelease") return mbRight;
    if (step == "mpress" || step == "mrelease") return mbMiddle;
    return mbLeft;
  }
  void Do(const std::string& step) {
    auto at = [&](int x, int y) {
      X = x;
      Y = y;
    };
    if (step == "in") {
      at(50, 40);
      hp->MoveTo(Win(), X, Y);
    } else if (step == "out") {
      at(300, 200);
      hp->MoveTo(Win(), X, Y);
    } else if (step == "away") {
      hp->LeaveWindow(Win());
    } else if (step == "press" || step == "rpress" || step == "mpress") {
      hp->Elapse(1000);
      hp->Press(Win(), X, Y, ButtonOf(step));
    } else if (step == "press again") {  // quick: the second press of a double click
      hp->Elapse(100);
      hp->Press(Win(), X, Y);
    } else if (step == "release" || step == "rrelease" || step == "mrelease") {
      hp->Release(Win(), X, Y, ButtonOf(step));
    } else if (step == "release away") {  // outside the window, as a grabbed pointer reports it
      hp->Release(Win(), -50, -50);
    } else if (step == "escape") {
      hp->Key(Win(), VK_ESCAPE, true);
      hp->Key(Win(), VK_ESCAPE, false);
    } else if (step == "to MPanel") {
      panel->SetMode(MPanel);
    } else if (step == "to MButton") {
      panel->SetMode(MButton);
    } else {
      FAIL() << "unknown step " << step;
    }
    Flush();
  }

  THeadlessPlatform* hp = nullptr;
  TOwned<TForm> form;
  TRecordingPanel* panel = nullptr;
  TRecorder recorder;
  int X = 300, Y = 200;
  int presents = 0;
};

}  // namespace

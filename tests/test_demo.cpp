// SPDX-License-Identifier: MIT
// The demonstration program run as a whole on the headless backend: start-up, the state of the
// three panels, the lamp switch, the window, the form description and exception reporting.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "demo/testunit.h"
#include "framework/resources.h"
#include "framework/streaming.h"
#include "platform/headless/headless.h"
#include "tests/border_picture.h"
#include "tests/headless_support.h"

using namespace bp;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct TPanelState {
  const char* Name;
  TComponentMode Mode;
  const char* Caption;
  TGraphicsColor Color;
  bool ParentColor;
  TGraphicsColor ColHighlight, LEDOnColor, LEDOffColor;
  int BorderWidthNew, BorderWidth, BorderDark;
  TRect Bounds;
};

void ExpectState(const TBorderPanel& p, const TPanelState& s) {
  SCOPED_TRACE(s.Name);
  EXPECT_EQ(p.Mode(), s.Mode);
  EXPECT_EQ(p.Caption(), s.Caption);
  EXPECT_EQ(p.Color(), s.Color);
  EXPECT_EQ(p.ParentColor(), s.ParentColor);
  EXPECT_EQ(p.ColHighlight(), s.ColHighlight);
  EXPECT_EQ(p.LEDOnColor(), s.LEDOnColor);
  EXPECT_EQ(p.LEDOffColor(), s.LEDOffColor);
  EXPECT_TRUE(p.LEDstatus());
  EXPECT_EQ(p.GetBorderWidthNew(), s.BorderWidthNew);
  EXPECT_EQ(p.BorderWidth(), s.BorderWidth);
  EXPECT_EQ(p.BorderLight(), 9);
  EXPECT_EQ(p.BorderDark(), s.BorderDark);
  EXPECT_EQ(p.BorderDirection(), bdUp);
  EXPECT_EQ(p.BoundsRect(), s.Bounds);
  EXPECT_FALSE(p.BorderFrameShow());
  EXPECT_FALSE(p.BorderInnerFrameShow());
}

// A raised border of B rings from a plain face: lighter by 3 and darker by the step per ring.
TExpectedBorder Graded(uint32_t face, int b, int darkStep, bool lamp) {
  TExpectedBorder e;
  e.W = 100;
  e.H = 60;
  e.B = b;
  e.Face = face;
  for (int k = 0; k < b; ++k) {
    const int steps = b - k;
    TGraphicsColor light = 0, dark = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int channel = static_cast<int>((face >> shift) & 0xFF);
      light |= static_cast<uint32_t>(std::min(255, channel + 3 * steps)) << shift;
      dark |= static_cast<uint32_t>(std::max(0, channel - darkStep * steps)) << shift;
    }
    e.First.push_back(lamp ? dark : light);
    e.Second.push_back(dark);
  }
  return e;
}

// Every ring pixel of a panel exactly; the interior too where it holds no caption.
void ExpectPanelPicture(const THeadlessWindow& w, const TBorderPanel& p, const TExpectedBorder& e,
                        bool interior) {
  SCOPED_TRACE(p.Name().empty() ? p.Caption() : p.Name());
  int wrong = 0;
  for (int y = 0; y < e.H; ++y)
    for (int x = 0; x < e.W; ++x) {
      if (!interior && !OnBorder(e, x, y)) continue;
      const TGraphicsColor got = w.PixelColor(p.Left() + x, p.Top() + y);
      if (got != e.At(x, y) && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected "
                      << e.At(x, y);
    }
  EXPECT_EQ(wrong, 0);
}

class DemoClickThrows : public std::runtime_error {
 public:
  DemoClickThrows() : std::runtime_error("lamp switch failed") {}
};

struct TThrower : TObject {
  void Throw(TObject*) { throw DemoClickThrows(); }
};

// The whole program, once: the main sequence runs with a script of checks and clicks queued on
// the headless backend, and ends when the script closes the window.
TEST(Demo, RunsFromStartUpToClose) {
  THeadlessPlatform& hp = Headless();
  hp.SetScreenSize({1024, 768});
  THeadlessWindow* window = nullptr;
  TPoint button;
  TThrower thrower;
  std::string reported;
  int lampChecks = 0;

  // The script: each step runs two batches of events after the one before, so whatever it
  // queued has been handled and painted by then.
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  std::function<void()> runNext = [&] {
    if (next == steps.size()) return;
    steps[next++]();
    // Nothing is left queued after the last step: it would outlive this test.
    if (next < steps.size()) hp.Call([&] { hp.Call(runNext); });
  };
  auto clickButton = [&] {
    hp.Elapse(1000);  // far enough apart not to make a double click
    hp.Click(*window, button.X, button.Y);
  };
  auto expectLamp = [&](bool on) {
    ++lampChecks;
    EXPECT_EQ(Form1->BorderPanel3->LEDstatus(), on);
    EXPECT_EQ(Form1->BorderPanel3->Color(), on ? clYellow : cl3DLight);
    // The loop has painted the colour change: the lamp's interior shows it.
    EXPECT_EQ(window->PixelColor(260 + 50, 20 + 30), on ? 0x00FFFFu : 0xE3E3E3u);
    EXPECT_EQ(Form1->BorderPanel1->Color(), clBtnFace);
    EXPECT_EQ(Form1->BorderPanel2->Color(), clBtnFace);
  };

  // As under a window manager, the window comes up on the screen a while after it is shown: the
  // icon waits for that, while the first frame is ready in the surface.
  hp.SetMapsLater(true);
  steps.push_back([&] {
    ASSERT_NE(Form1, nullptr);
    window = static_cast<THeadlessWindow*>(Form1->Window());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->AwaitsFirstFrame());
    EXPECT_TRUE(window->Icon().empty());
    EXPECT_EQ(window->PixelColor(260 + 50, 20 + 30), 0x00FFFFu);
    hp.SetMapsLater(false);
    hp.Map(*window);
  });
  steps.push_back([&] {
    ASSERT_NE(Form1, nullptr);
    EXPECT_EQ(Application->MainForm(), Form1);
    window = static_cast<THeadlessWindow*>(Form1->Window());
    EXPECT_FALSE(window->AwaitsFirstFrame());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(window->Title(), "Form1");
    EXPECT_EQ(window->Bounds(), TRect::FromBounds(326, 270, 372, 227));
    EXPECT_EQ(Form1->Left(), 326);
    EXPECT_EQ(Form1->Top(), 270);
    EXPECT_EQ(Form1->ClientWidth(), 372);
    EXPECT_EQ(Form1->ClientHeight(), 227);
    ASSERT_EQ(window->Icon().size(), 6u);
    const int sizes[] = {256, 128, 64, 48, 32, 16};
    for (size_t i = 0; i < 6; ++i)
      EXPECT_EQ(window->Icon()[i].Width, sizes[i]);

    ASSERT_NE(Form1->Button1, nullptr);
    EXPECT_EQ(Form1->Button1->Caption(), "Button1");
    EXPECT_EQ(Form1->Button1->BoundsRect(), TRect::FromBounds(272, 88, 75, 25));
    EXPECT_EQ(Form1->Button1->TabOrder(), 0);
    const std::vector<TControl*> order = {Form1->Button1, Form1->BorderPanel1, Form1->BorderPanel2,
                                          Form1->BorderPanel3};
    EXPECT_EQ(Form1->Controls(), order);
    for (size_t i = 0; i < order.size(); ++i)
      EXPECT_EQ(Form1->Components()[i], order[i]);

    const TPanelState states[] = {
        {"BorderPanel1", MPanel, "BorderPanel1", clBtnFace, true, cl3DLight, clBlack, clBlack, 6, 0,
         9, TRect::FromBounds(20, 20, 100, 60)},
        {"BorderPanel2", MButton, "BorderPanel2", clBtnFace, true, cl3DLight, clBlack, clBlack, 6,
         0, 9, TRect::FromBounds(140, 20, 100, 60)},
        {"BorderPanel3", MLed, "", clYellow, false, clBtnFace, clYellow, cl3DLight, 12, 12, 6,
         TRect::FromBounds(260, 20, 100, 60)},
    };
    ExpectState(*Form1->BorderPanel1, states[0]);
    ExpectState(*Form1->BorderPanel2, states[1]);
    ExpectState(*Form1->BorderPanel3, states[2]);

    // The three borders as painted at start-up: raised from the button face for the plain and
    // the button panel, the lamp's darkened ring from its yellow.
    ExpectPanelPicture(*window, *Form1->BorderPanel1, Graded(0xF0F0F0, 6, 9, false), false);
    ExpectPanelPicture(*window, *Form1->BorderPanel2, Graded(0xF0F0F0, 6, 9, false), false);
    ExpectPanelPicture(*window, *Form1->BorderPanel3, Graded(0x00FFFF, 12, 6, true), true);

    const TRect b = Form1->Button1->BoundsRect();
    button = {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
    expectLamp(true);
  });
  // Odd clicks switch the lamp off, even clicks on again.
  for (int click = 1; click <= 4; ++click) {
    steps.push_back(clickButton);
    steps.push_back([&, click] { expectLamp(click % 2 == 0); });
  }
  // A handler that raises is reported, and the loop goes on to the next click.
  steps.push_back([&] {
    Form1->Button1->OnClick = TNotifyEvent::Bind<&TThrower::Throw>(&thrower);
    testing::internal::CaptureStderr();
    clickButton();
  });
  steps.push_back([&] {
    reported = testing::internal::GetCapturedStderr();
    Form1->Button1->OnClick = TNotifyEvent::Bind<&TForm1::Button1Click>(Form1);
    expectLamp(true);
    clickButton();
  });
  steps.push_back([&] {
    expectLamp(false);
    // The lamp's ring follows its colour: darker steps from cl3DLight ($E3E3E3).
    ExpectPanelPicture(*window, *Form1->BorderPanel3, Graded(0xE3E3E3, 12, 6, true), true);
  });
  // The button panel answers the pointer: highlight, pressed face, and back when the pointer
  // leaves the window. Its face is checked away from the caption and the border.
  auto expectButtonPanel = [&](TGraphicsColor color, uint32_t face, TBorderDirection dir) {
    EXPECT_EQ(Form1->BorderPanel2->Color(), color);
    EXPECT_EQ(Form1->BorderPanel2->BorderDirection(), dir);
    EXPECT_EQ(window->PixelColor(140 + 12, 20 + 10), face);
  };
  const TPoint onPanel{140 + 12, 20 + 10};
  steps.push_back([&] { hp.MoveTo(*window, onPanel.X, onPanel.Y); });
  steps.push_back([&] {
    expectButtonPanel(cl3DLight, 0xE3E3E3, bdUp);
    hp.Elapse(1000);
    hp.Press(*window, onPanel.X, onPanel.Y);
  });
  steps.push_back([&] {
    expectButtonPanel(0x00CFCFCF, 0xCFCFCF, bdDown);
    hp.Release(*window, onPanel.X, onPanel.Y);
  });
  steps.push_back([&] {
    expectButtonPanel(cl3DLight, 0xE3E3E3, bdUp);
    hp.LeaveWindow(*window);
  });
  // Escape is offered to the panels (none of them switches the lamp); Space and Return go to
  // the focused Button1.
  steps.push_back([&] {
    expectButtonPanel(clBtnFace, 0xF0F0F0, bdUp);
    EXPECT_EQ(Form1->ActiveControl(), Form1->Button1);
    hp.Key(*window, VK_ESCAPE, true);
    hp.Key(*window, VK_ESCAPE, false);
  });
  steps.push_back([&] {
    expectLamp(false);
    hp.Key(*window, VK_SPACE, true);
    hp.Key(*window, VK_SPACE, false);
  });
  steps.push_back([&] {
    expectLamp(true);
    hp.Key(*window, VK_RETURN, true);
  });
  steps.push_back([&] { expectLamp(false); });
  steps.push_back([&] { hp.Close(*window); });
  hp.Call(runNext);

  RunDemo();

  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(lampChecks, 10);
  EXPECT_EQ(next, steps.size());
  EXPECT_NE(reported.find("lamp switch failed"), std::string::npos) << reported;
  EXPECT_NE(reported.find("DemoClickThrows"), std::string::npos) << reported;
}

// Each of the form's controls freed through the public API while the form lives on, with the
// pointer over it, pressed on it (the capture) and the focus in it: the form's field of it reads
// nullptr, and the switch, the pointer, the keys and painting go on (ASan watches the rest).
TEST(Demo, AFreedControlLeavesNoDanglingReference) {
  THeadlessPlatform& hp = Headless();
  using TField = TControl* (*)(const TForm1&);
  const struct {
    const char* Name;
    TField Field;
  } victims[] = {
      {"Button1", [](const TForm1& f) -> TControl* { return f.Button1; }},
      {"BorderPanel1", [](const TForm1& f) -> TControl* { return f.BorderPanel1; }},
      {"BorderPanel2", [](const TForm1& f) -> TControl* { return f.BorderPanel2; }},
      {"BorderPanel3", [](const TForm1& f) -> TControl* { return f.BorderPanel3; }},
  };
  for (const auto& v : victims) {
    SCOPED_TRACE(v.Name);
    TOwned<TForm1> form(CreateFormInstance<TForm1>(nullptr));
    form->Show();
    auto& window = *static_cast<THeadlessWindow*>(form->Window());
    TControl* victim = v.Field(*form);
    ASSERT_NE(victim, nullptr);
    const TRect b = victim->BoundsRect();
    const TPoint at{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
    hp.MoveTo(window, at.X, at.Y);
    hp.Press(window, at.X, at.Y);
    Application->ProcessMessages();
    if (TWinControl* w = victim->AsWinControl(); w && w->CanFocus()) form->SetActiveControl(w);
    const std::vector<TControl*> before{form->Button1, form->BorderPanel1, form->BorderPanel2,
                                        form->BorderPanel3};

    victim->Free();
    EXPECT_EQ(v.Field(*form), nullptr);
    for (const auto& other : victims)
      if (&other != &v) {
        EXPECT_NE(std::find(before.begin(), before.end(), other.Field(*form)), before.end());
      }
    EXPECT_NE(form->MouseControl(), victim);
    EXPECT_NE(form->CaptureControl(), victim);
    EXPECT_NE(form->ActiveControl(), victim);

    // The switch runs (clicked where the button is, or called when it is gone), and the lamp
    // follows it while it exists.
    const bool lamp = form->BorderPanel3 && form->BorderPanel3->LEDstatus();
    hp.Release(window, at.X, at.Y);
    hp.Elapse(1000);
    if (form->Button1)
      hp.Click(window, 272 + 37, 88 + 12);
    else
      form->Button1Click(form.get());
    Application->ProcessMessages();
    if (form->BorderPanel3 && form->Button1) {
      EXPECT_NE(form->BorderPanel3->LEDstatus(), lamp);
    }
    for (int x = 0; x < form->ClientWidth(); x += 23) {
      hp.MoveTo(window, x, 50);
      hp.Click(window, x, 50);
      hp.Elapse(1000);
    }
    for (int i = 0; i < 6; ++i) {
      hp.Key(window, VK_TAB, true);
      hp.Key(window, VK_TAB, false);
      hp.Key(window, VK_SPACE, true);
      hp.Key(window, VK_SPACE, false);
    }
    hp.ExposeRect(window, form->ClientRect());
    Application->ProcessMessages();
    form->PaintDamage();
    EXPECT_NO_THROW(WriteRootComponent(*form));
  }
}

TEST(DemoFormDescription, IsThe264ByteStreamOfTheTextDescription) {
  const TLResource* r = GlobalResources().Find("tform1");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Name, "TForm1");
  EXPECT_EQ(r->ValueType, "FORMDATA");
  ASSERT_EQ(r->Value.size(), 264u);
  EXPECT_EQ(r->Value.substr(0, 4), "TPF0");
  EXPECT_EQ(r->Value, ReadFile(BP_FORM1_BIN));
  EXPECT_EQ(ObjectBinaryToText(r->Value), ReadFile(BP_SOURCE_DIR "/resources/form1.lfm"));
  EXPECT_EQ(ObjectTextToBinary(ReadFile(BP_SOURCE_DIR "/resources/form1.lfm")), r->Value);
}

TEST(DemoFormDescription, ReadingItGivesTheFormAndButtonItDescribes) {
  // A form read from the description alone, without the run-time panels: written back, it gives
  // the same 264 bytes.
  TOwned<TForm1> form(new TForm1(nullptr));
  ReadRootComponent(*form, GlobalResources().Find("TForm1")->Value);
  EXPECT_EQ(form->Caption(), "Form1");
  EXPECT_EQ(form->Position(), poScreenCenter);
  EXPECT_EQ(form->BoundsRect(), TRect::FromBounds(890, 111, 372, 227));
  ASSERT_NE(form->Button1, nullptr);
  EXPECT_EQ(form->Button1->Parent(), form.get());
  EXPECT_EQ(form->Button1->Owner(), form.get());
  EXPECT_EQ(form->OnCreate, TNotifyEvent::Bind<&TForm1::FormCreate>(form.get()));
  EXPECT_EQ(form->Button1->OnClick, TNotifyEvent::Bind<&TForm1::Button1Click>(form.get()));
  EXPECT_EQ(WriteRootComponent(*form), GlobalResources().Find("TForm1")->Value);
}

// A description whose OnResize builds the panels (FormCreate) and which then breaks off: the
// failed read takes away what the handler made as well as what the reader made, and the fields
// that pointed at it.
TEST(DemoFormDescription, AFailedReadTakesAwayWhatItsHandlersMade) {
  std::string text = ReadFile(BP_SOURCE_DIR "/resources/form1.lfm");
  text.replace(text.find("  Left"), 0, "  OnResize = FormCreate\n");
  const std::string whole = ObjectTextToBinary(text);
  const std::string cut = whole.substr(0, whole.find("Button1Click"));
  TOwned<TForm1> form(new TForm1(nullptr));
  EXPECT_THROW(ReadRootComponent(*form, cut), EFormError);
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_EQ(form->ControlCount(), 0);
  EXPECT_EQ(form->Button1, nullptr);
  EXPECT_EQ(form->BorderPanel3, nullptr);
  EXPECT_FALSE(form->IsLoading());
  // Read whole, the same description keeps what the handler made.
  TOwned<TForm1> read(new TForm1(nullptr));
  ReadRootComponent(*read, whole);
  EXPECT_GT(read->ComponentCount(), 1);
}

// What the live form takes from code but no reader would take back (a caption that is not UTF-8,
// a menu reference that is no name) is refused when the form is written, naming the property and
// the control.
TEST(DemoFormDescription, AValueNoReaderTakesBackIsRefusedWhenTheFormIsWritten) {
  struct TCase {
    const char* Label;
    void (*Set)(TForm1& form);
    const char* Where;
  };
  const TCase cases[] = {
      {"caption not UTF-8", [](TForm1& f) { f.BorderPanel1->SetCaption("\xff"); },
       "property 'Caption' of BorderPanel1: not valid UTF-8"},
      {"button caption with a lone surrogate",
       [](TForm1& f) { f.Button1->SetCaption("\xed\xa0\x80"); },
       "property 'Caption' of Button1: not valid UTF-8"},
      {"menu reference that is no name",
       [](TForm1& f) {
         const TPropInfo* p = f.Button1->ClassInfo().FindProperty("PopupMenu");
         p->SetStr(*f.Button1, *p, "1x");
       },
       "property 'PopupMenu' of Button1: '1x' is not a component name"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TOwned<TForm1> form(CreateFormInstance<TForm1>(nullptr));
    form->BorderPanel1->SetName("BorderPanel1");
    c.Set(*form);
    try {
      WriteRootComponent(*form);
      ADD_FAILURE() << "written";
    } catch (const EFormError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(std::string("form description: ") + c.Where, 0), 0u)
          << e.what();
    }
  }
}

// Descriptions that the checker accepts, with geometry and font sizes at the ends of int: shown
// the way the program shows its form, the button focused, each is painted (UBSan watches the
// arithmetic) at a cost in proportion to the window's pixels, and the pointer goes over it.
TEST(DemoFormDescription, ExtremeDescriptionsArePaintedWithinTheWindowsPixels) {
  for (const char* file :
       {"button-height.lfm", "font-height.lfm", "nested-top.lfm", "button-width.lfm"}) {
    SCOPED_TRACE(file);
    THeadlessPlatform& hp = Headless();
    TOwned<TForm1> form(new TForm1(nullptr));
    ReadRootComponent(*form, ObjectTextToBinary(ReadFile(BP_SOURCE_DIR "/tests/forms/extreme/" +
                                                         std::string(file))));
    const uint64_t work = TCanvas::Work();
    form->Show();
    const uint64_t pixels = static_cast<uint64_t>(form->ClientWidth()) * form->ClientHeight();
    EXPECT_LE(TCanvas::Work() - work, 16 * pixels);
    auto& window = *static_cast<THeadlessWindow*>(form->Window());
    for (int x = 0; x < form->ClientWidth(); x += 37) {
      hp.MoveTo(window, x, 100);
      hp.Press(window, x, 100);
      hp.Release(window, x, 100);
    }
    Application->ProcessMessages();
  }
}

}  // namespace

// Event handlers that raise, on the demo window: every event the border panel and the form fire
// raises once in turn. The exception is reported by the application's handler on standard error,
// the message loop goes on, and the panel is left as far as its handler got: the inherited
// handling and the panel's own steps before the event ran, the steps after it did not.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/testunit.h"
#include "framework/resources.h"
#include "framework/streaming.h"
#include "platform/headless/headless.h"
#include "tests/case_names.h"
#include "tests/headless_support.h"

namespace {

// The button panel's colours: c and f before the hover, H and FH its highlight, D(H) the pressed
// face (20 off each channel of $E3E3E3).
constexpr TGraphicsColor c = clBtnFace;
constexpr TGraphicsColor f = clWindowText;
constexpr TGraphicsColor H = cl3DLight;
constexpr TGraphicsColor FH = clBlack;
constexpr TGraphicsColor DH = 0x00CFCFCF;

// Bound to every event of a control; counts the calls of each, and the one armed event raises
// the first time it fires, with its name in the message.
class TRaiser : public TObject {
 public:
  std::string Armed;
  std::map<std::string, int> Calls;

  template <const char* Event>
  void Notify(TObject*) {
    Hit(Event);
  }
  template <const char* Event>
  void Mouse(TObject*, TMouseButton, TShiftState, int, int) {
    Hit(Event);
  }
  template <const char* Event>
  void Move(TObject*, TShiftState, int, int) {
    Hit(Event);
  }

 private:
  void Hit(const char* event) {
    ++Calls[event];
    if (Armed != event) return;
    Armed.clear();
    throw std::runtime_error(std::string(event) + " raised");
  }
};

constexpr char kOnMouseEnter[] = "OnMouseEnter";
constexpr char kOnMouseLeave[] = "OnMouseLeave";
constexpr char kOnPointerEnter[] = "OnPointerEnter";
constexpr char kOnPointerLeave[] = "OnPointerLeave";
constexpr char kOnMouseDown[] = "OnMouseDown";
constexpr char kOnMouseUp[] = "OnMouseUp";
constexpr char kOnMouseMove[] = "OnMouseMove";
constexpr char kOnClick[] = "OnClick";
constexpr char kOnDblClick[] = "OnDblClick";
constexpr char kOnPaint[] = "OnPaint";
constexpr char kOnShow[] = "OnShow";
constexpr char kOnResize[] = "OnResize";
constexpr char kOnDestroy[] = "OnDestroy";

void BindAll(TBorderPanel& p, TRaiser& r) {
  p.SetOnMouseEnter(TNotifyEvent::Bind<&TRaiser::Notify<kOnMouseEnter>>(&r));
  p.SetOnMouseLeave(TNotifyEvent::Bind<&TRaiser::Notify<kOnMouseLeave>>(&r));
  p.OnPointerEnter = TNotifyEvent::Bind<&TRaiser::Notify<kOnPointerEnter>>(&r);
  p.OnPointerLeave = TNotifyEvent::Bind<&TRaiser::Notify<kOnPointerLeave>>(&r);
  p.OnMouseDown = TMouseEvent::Bind<&TRaiser::Mouse<kOnMouseDown>>(&r);
  p.OnMouseUp = TMouseEvent::Bind<&TRaiser::Mouse<kOnMouseUp>>(&r);
  p.OnMouseMove = TMouseMoveEvent::Bind<&TRaiser::Move<kOnMouseMove>>(&r);
  p.OnClick = TNotifyEvent::Bind<&TRaiser::Notify<kOnClick>>(&r);
  p.OnDblClick = TNotifyEvent::Bind<&TRaiser::Notify<kOnDblClick>>(&r);
  p.OnPaint = TNotifyEvent::Bind<&TRaiser::Notify<kOnPaint>>(&r);
}

void Flush() {
  Application->ProcessMessages();
}

// How many exceptions the application's handler reported on standard error.
int Reports(const std::string& err) {
  int n = 0;
  for (size_t at = err.find("Exception "); at != std::string::npos;
       at = err.find("Exception ", at + 1))
    ++n;
  return n;
}

// The demo window, shown, with every event of the button panel BorderPanel2 bound to a raiser.
class HandlerFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hp = &Headless();
    hp->SetKeyboardState({});
    form.reset(CreateFormInstance<TForm1>(nullptr));
    form->Show();
    Flush();
    panel = form->BorderPanel2;
    BindAll(*panel, raiser);
  }
  void TearDown() override {
    form.reset();
    Flush();
  }

  THeadlessWindow& Win() { return WindowOf(*form); }

  // Steps of the pointer and the keyboard, each handled by the loop before it returns. Presses
  // are a second apart unless quick.
  void Do(const std::string& step) {
    THeadlessWindow& w = Win();
    if (step == "in") {
      at = {152, 30};  // BorderPanel2's face
      hp->MoveTo(w, at.X, at.Y);
    } else if (step == "out") {
      at = {200, 150};  // the form
      hp->MoveTo(w, at.X, at.Y);
    } else if (step == "press") {
      hp->Elapse(1000);
      hp->Press(w, at.X, at.Y);
    } else if (step == "press quickly") {
      hp->Elapse(100);
      hp->Press(w, at.X, at.Y);
    } else if (step == "release") {
      hp->Release(w, at.X, at.Y);
    } else if (step == "Enter on the panel") {  // the focused panel takes Enter as a dialog key
      panel->SetFocus();
      hp->Key(w, VK_RETURN, true);
      hp->Key(w, VK_RETURN, false);
    } else {
      FAIL() << "unknown step " << step;
    }
    Flush();
  }

  THeadlessPlatform* hp = nullptr;
  TOwned<TForm1> form;
  TBorderPanel* panel = nullptr;
  TRaiser raiser;
  TPoint at{200, 150};
};

// ---- Events of the border panel --------------------------------------------------------------

struct TStep {
  const char* Do;
  bool Raises;  // the armed event raises during this step
  TGraphicsColor Color;
  TGraphicsColor FontColor;
  TBorderDirection Direction;
  bool Inside;
  bool Captured;
  int Clicks;  // OnClick calls so far, the one that raised included
};

struct TPanelCase {
  const char* Name;
  const char* Raising;
  std::vector<TStep> Steps;
};

class PanelEventRaises : public HandlerFailureTest,
                         public ::testing::WithParamInterface<TPanelCase> {};

TEST_P(PanelEventRaises, IsReportedAndLeavesThePanelAsFarAsItGot) {
  raiser.Armed = GetParam().Raising;
  for (size_t i = 0; i < GetParam().Steps.size(); ++i) {
    const TStep& s = GetParam().Steps[i];
    SCOPED_TRACE("step " + std::to_string(i) + ": " + s.Do);
    testing::internal::CaptureStderr();
    Do(s.Do);
    const std::string err = testing::internal::GetCapturedStderr();
    if (s.Raises) {
      EXPECT_EQ(Reports(err), 1) << err;
      EXPECT_NE(err.find(std::string(GetParam().Raising) + " raised"), std::string::npos) << err;
    } else {
      EXPECT_EQ(Reports(err), 0) << err;
    }
    EXPECT_EQ(panel->Color(), s.Color);
    EXPECT_EQ(panel->Font().Color(), s.FontColor);
    EXPECT_EQ(panel->BorderDirection(), s.Direction);
    EXPECT_EQ(panel->MouseInside(), s.Inside);
    EXPECT_EQ(panel->MouseCapture(), s.Captured);
    EXPECT_EQ(raiser.Calls[kOnClick], s.Clicks);
  }
  EXPECT_TRUE(raiser.Armed.empty()) << GetParam().Raising << " never fired";
}

INSTANTIATE_TEST_SUITE_P(
    Events, PanelEventRaises,
    ::testing::Values(
        // The flag is set before the event; no highlight follows, and nothing was saved to give
        // back.
        TPanelCase{"OnMouseEnter",
                   kOnMouseEnter,
                   {{"in", true, c, f, bdUp, true, false, 0},
                    {"out", false, c, f, bdUp, false, false, 0},
                    {"in", false, H, FH, bdUp, true, false, 0},
                    {"out", false, c, f, bdUp, false, false, 0}}},
        // The flag is cleared before the event; the colours are not given back.
        TPanelCase{"OnMouseLeave",
                   kOnMouseLeave,
                   {{"in", false, H, FH, bdUp, true, false, 0},
                    {"out", true, H, FH, bdUp, false, false, 0},
                    {"in", false, H, FH, bdUp, true, false, 0}}},
        // The framework's own enter event runs before any step of the panel's.
        TPanelCase{"OnPointerEnter",
                   kOnPointerEnter,
                   {{"in", true, c, f, bdUp, false, false, 0},
                    {"out", false, c, f, bdUp, false, false, 0},
                    {"in", false, H, FH, bdUp, true, false, 0}}},
        TPanelCase{"OnPointerLeave",
                   kOnPointerLeave,
                   {{"in", false, H, FH, bdUp, true, false, 0},
                    {"out", true, H, FH, bdUp, true, false, 0},
                    {"in", false, H, FH, bdUp, true, false, 0},
                    {"out", false, c, f, bdUp, false, false, 0}}},
        // Capture and the click mark come first: the face is not darkened, and the release
        // still clicks but finds the border raised.
        TPanelCase{"OnMouseDown",
                   kOnMouseDown,
                   {{"in", false, H, FH, bdUp, true, false, 0},
                    {"press", true, H, FH, bdUp, true, true, 0},
                    {"release", false, H, FH, bdUp, true, false, 1},
                    {"out", false, c, f, bdUp, false, false, 1}}},
        // The click comes before the panel's release steps: the panel stays pressed. Leaves
        // change nothing, a press neither saves nor darkens again, and the next release that
        // reaches the panel raises it.
        TPanelCase{"OnClick",
                   kOnClick,
                   {{"in", false, H, FH, bdUp, true, false, 0},
                    {"press", false, DH, FH, bdDown, true, true, 0},
                    {"release", true, DH, FH, bdDown, true, false, 1},
                    {"out", false, DH, FH, bdDown, false, false, 1},
                    {"in", false, H, FH, bdDown, true, false, 1},
                    {"press", false, H, FH, bdDown, true, true, 1},
                    {"release", false, H, FH, bdUp, true, false, 2},
                    {"out", false, c, f, bdUp, false, false, 2}}},
        // OnMouseUp comes after the click, and before the panel's steps.
        TPanelCase{"OnMouseUp",
                   kOnMouseUp,
                   {{"in", false, H, FH, bdUp, true, false, 0},
                    {"press", false, DH, FH, bdDown, true, true, 0},
                    {"release", true, DH, FH, bdDown, true, false, 1},
                    {"press", false, DH, FH, bdDown, true, true, 1},
                    {"release", false, H, FH, bdUp, true, false, 2},
                    {"out", false, c, f, bdUp, false, false, 2}}},
        // The second press of a double click changes nothing of the panel's.
        TPanelCase{"OnDblClick",
                   kOnDblClick,
                   {{"in", false, H, FH, bdUp, true, false, 0},
                    {"press", false, DH, FH, bdDown, true, true, 0},
                    {"release", false, H, FH, bdUp, true, false, 1},
                    {"press quickly", true, H, FH, bdUp, true, true, 1},
                    {"release", false, H, FH, bdUp, true, false, 1},
                    {"out", false, c, f, bdUp, false, false, 1}}},
        TPanelCase{"OnMouseMove",
                   kOnMouseMove,
                   {{"in", true, H, FH, bdUp, true, false, 0},
                    {"out", false, c, f, bdUp, false, false, 0}}},
        // The repaint is the last step of the enter: everything before it stands.
        TPanelCase{"OnPaint",
                   kOnPaint,
                   {{"in", true, H, FH, bdUp, true, false, 0},
                    {"out", false, c, f, bdUp, false, false, 0}}},
        // A key activation whose click raises keeps the highlight; a hover's saved colours are
        // its own, so the next leave gives them back.
        TPanelCase{"OnClickOfAKeyWhileHovered",
                   kOnClick,
                   {{"in", false, H, FH, bdUp, true, false, 0},
                    {"Enter on the panel", true, H, FH, bdUp, true, false, 1},
                    {"out", false, c, f, bdUp, false, false, 1}}},
        TPanelCase{"OnClickOfAKeyWhileIdle",
                   kOnClick,
                   {{"Enter on the panel", true, H, f, bdUp, false, false, 1},
                    {"in", false, H, FH, bdUp, true, false, 1}}}),
    CaseName<TPanelCase>);

// ---- Events of the form and of the other controls ---------------------------------------------

struct TFormCase {
  const char* Name;
  const char* Raising;
  const char* KnownFault;  // why the case is skipped while the fault stands, or nullptr
  std::function<void(TForm1&, TRaiser&)> Run;
};

// A form of the demo's class read from the demo's own description, whose FormCreate builds the
// panels and then raises.
class TRaisingForm1 : public TForm1 {
  DECLARE_CLASS_INFO()
 public:
  using TForm1::TForm1;
  void FormCreate(TObject* sender) {
    TForm1::FormCreate(sender);
    throw std::runtime_error("OnCreate raised");
  }
};

const TClassInfo& TRaisingForm1::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo cls{.Name = "TRaisingForm1", .Parent = &TForm1::StaticClassInfo()};
    cls.Methods = {published::Method<&TRaisingForm1::FormCreate>("FormCreate")};
    return cls;
  }();
  return info;
}

void RegisterRaisingForm() {
  static const bool done = [] {
    std::ifstream in(BP_SOURCE_DIR "/resources/form1.lfm", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    text.replace(text.find(": TForm1"), 8, ": TRaisingForm1");
    static const std::string binary = ObjectTextToBinary(text);
    GlobalResources().Add("TRaisingForm1", "FORMDATA", {binary});
    return true;
  }();
  (void)done;
}

class FormEventRaises : public HandlerFailureTest,
                        public ::testing::WithParamInterface<TFormCase> {};

TEST_P(FormEventRaises, IsReportedAndTheLoopGoesOn) {
  if (GetParam().KnownFault) GTEST_SKIP() << "known fault: " << GetParam().KnownFault;
  TRaiser r;
  r.Armed = GetParam().Raising;
  testing::internal::CaptureStderr();
  GetParam().Run(*form, r);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Reports(err), 1) << err;
  EXPECT_NE(err.find(std::string(GetParam().Raising) + " raised"), std::string::npos) << err;
}

// A form of its own, shown with a raising event bound before: the exception must not leave
// Show, and the form comes up.
void ShowRaising(const std::function<void(TForm1&)>& bind) {
  TOwned<TForm1> own(CreateFormInstance<TForm1>(nullptr));
  bind(*own);
  own->SetPosition(poScreenCenter);
  EXPECT_NO_THROW(own->Show());
  EXPECT_TRUE(WindowOf(*own).Visible());
  Application->ProcessMessages();
  EXPECT_EQ(WindowOf(*own).PixelColor(260 + 50, 20 + 30), 0x00FFFFu);  // the lamp, painted
}

INSTANTIATE_TEST_SUITE_P(
    Events, FormEventRaises,
    ::testing::Values(
        TFormCase{"OnCreate", "OnCreate", nullptr,
                  [](TForm1&, TRaiser&) {
                    RegisterRaisingForm();
                    TRaisingForm1* raw = nullptr;
                    ASSERT_NO_THROW(raw = CreateFormInstance<TRaisingForm1>(nullptr));
                    TOwned<TRaisingForm1> own(raw);
                    // As far as it was built: the description read, the panels made.
                    ASSERT_NE(own->Button1, nullptr);
                    ASSERT_NE(own->BorderPanel2, nullptr);
                    own->Show();
                    THeadlessWindow& w = WindowOf(*own);
                    Headless().MoveTo(w, 152, 30);
                    Application->ProcessMessages();
                    EXPECT_EQ(own->BorderPanel2->Color(), H);
                  }},
        TFormCase{"OnShow", kOnShow, nullptr,
                  [](TForm1&, TRaiser& r) {
                    ShowRaising([&](TForm1& own) {
                      own.OnShow = TNotifyEvent::Bind<&TRaiser::Notify<kOnShow>>(&r);
                    });
                  }},
        // The window system resizing the window as it comes up.
        TFormCase{"OnResizeWhileShown", kOnResize, nullptr,
                  [](TForm1&, TRaiser& r) {
                    ShowRaising([&](TForm1& own) {
                      own.OnResize = TNotifyEvent::Bind<&TRaiser::Notify<kOnResize>>(&r);
                      own.HandleNeeded();
                      Headless().ResizeWindow(WindowOf(own), 400, 260);
                    });
                  }},
        // The loop paints damage; a paint that raises must not lose it.
        TFormCase{"OnPaint", kOnPaint, nullptr,
                  [](TForm1& form, TRaiser& r) {
                    form.OnPaint = TNotifyEvent::Bind<&TRaiser::Notify<kOnPaint>>(&r);
                    form.BorderPanel3->SetColor(clRed);
                    Flush();
                    Flush();
                    EXPECT_EQ(WindowOf(form).PixelColor(260 + 50, 20 + 30), 0x0000FFu);
                    EXPECT_EQ(WindowOf(form).PixelColor(140 + 12, 20 + 10), 0xF0F0F0u);
                  }},
        TFormCase{"OnClickOfTheForm", kOnClick, nullptr,
                  [](TForm1& form, TRaiser& r) {
                    form.OnClick = TNotifyEvent::Bind<&TRaiser::Notify<kOnClick>>(&r);
                    THeadlessWindow& w = WindowOf(form);
                    Headless().Elapse(1000);
                    Headless().Click(w, 200, 150);
                    Flush();
                    Headless().Elapse(1000);
                    Headless().Click(w, 200, 150);
                    Flush();
                    EXPECT_EQ(r.Calls[kOnClick], 2);
                  }},
        // Button1's click is the lamp switch: the lamp stays as it was, and the next click
        // switches it.
        TFormCase{"OnClickOfButton1", kOnClick, nullptr,
                  [](TForm1& form, TRaiser& r) {
                    form.Button1->OnClick = TNotifyEvent::Bind<&TRaiser::Notify<kOnClick>>(&r);
                    THeadlessWindow& w = WindowOf(form);
                    Headless().Elapse(1000);
                    Headless().Click(w, 300, 100);
                    Flush();
                    EXPECT_TRUE(form.BorderPanel3->LEDstatus());
                    form.Button1->OnClick = TNotifyEvent::Bind<&TForm1::Button1Click>(&form);
                    Headless().Elapse(1000);
                    Headless().Click(w, 300, 100);
                    Flush();
                    EXPECT_FALSE(form.BorderPanel3->LEDstatus());
                    EXPECT_EQ(form.BorderPanel3->Color(), cl3DLight);
                  }},
        // Escape goes to BorderPanel1, the first panel in tab order: a plain panel only clicks.
        TFormCase{"OnClickOfAPlainPanelOnEscape", kOnClick, nullptr,
                  [](TForm1& form, TRaiser& r) {
                    TBorderPanel& plain = *form.BorderPanel1;
                    BindAll(plain, r);
                    THeadlessWindow& w = WindowOf(form);
                    for (int i = 0; i < 2; ++i) {
                      Headless().Key(w, VK_ESCAPE, true);
                      Headless().Key(w, VK_ESCAPE, false);
                      Flush();
                    }
                    EXPECT_EQ(r.Calls[kOnClick], 2);
                    EXPECT_EQ(plain.Color(), clBtnFace);
                    EXPECT_EQ(plain.BorderDirection(), bdUp);
                  }},
        TFormCase{"OnDestroy", kOnDestroy, nullptr,
                  [](TForm1&, TRaiser& r) {
                    const size_t forms = Screen->Forms().size();
                    TForm1* own = CreateFormInstance<TForm1>(nullptr);
                    own->OnDestroy = TNotifyEvent::Bind<&TRaiser::Notify<kOnDestroy>>(&r);
                    EXPECT_NO_THROW(own->Free());
                    EXPECT_EQ(Screen->Forms().size(), forms);
                  }}),
    CaseName<TFormCase>);

}  // namespace

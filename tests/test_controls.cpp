#include "framework/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/buttons.h"
#include "framework/forms.h"
#include "framework/panels.h"
#include "platform/headless/headless.h"
#include "tests/blend_check.h"
#include "tests/case_names.h"
#include "tests/headless_support.h"

namespace {

// ---- Harness ---------------------------------------------------------------------------------

std::vector<std::string> gLog;

// A custom-drawn control that logs its paints and the messages it handles (before handing them
// on), through its own message table.
class TProbe : public TCustomControl {
  DECLARE_CLASS_INFO()
 public:
  static constexpr uint32_t CM_PROBE = CM_BASE + 100;
  static constexpr uint32_t CM_UNBOUND = CM_BASE + 101;

  explicit TProbe(TComponent* owner) : TCustomControl(owner) {}
  ~TProbe() override {
    if (RepaintWhenDestroyed) Repaint();
  }
  bool RepaintWhenDestroyed = false;

 protected:
  void Paint() override {
    Note("paint");
    TCustomControl::Paint();
  }
  void DefaultHandler(void* message) override {
    Note("default " + std::to_string(*static_cast<uint32_t*>(message)));
  }
  void Note(const std::string& what) { gLog.push_back(Name() + ":" + what); }

 private:
  template <const char* What>
  void Mouse(TLMMouse& m) {
    Note(What);
    Inherited<TCustomControl>(m);
  }
  void Enter(TLMessage& m) {
    Note(m.LParam ? "enter<-" + reinterpret_cast<TControl*>(m.LParam)->Name() : "enter");
    Inherited<TCustomControl>(m);
  }
  void Leave(TLMessage& m) {
    Note(m.LParam ? "leave<-" + reinterpret_cast<TControl*>(m.LParam)->Name() : "leave");
    Inherited<TCustomControl>(m);
  }
  void Probe(TLMessage& m) {
    Note("probe");
    m.Result = 42 + static_cast<intptr_t>(m.WParam);
  }
};

constexpr char kMove[] = "move";
constexpr char kDown[] = "down";
constexpr char kUp[] = "up";
constexpr char kDouble[] = "double";
constexpr char kTriple[] = "triple";
constexpr char kQuad[] = "quad";

const TClassInfo& TProbe::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TProbe", .Parent = &TCustomControl::StaticClassInfo()};
    c.Messages = {
        MessageEntry<LM_MOUSEMOVE, &TProbe::Mouse<kMove>>(),
        MessageEntry<LM_LBUTTONDOWN, &TProbe::Mouse<kDown>>(),
        MessageEntry<LM_LBUTTONUP, &TProbe::Mouse<kUp>>(),
        MessageEntry<LM_LBUTTONDBLCLK, &TProbe::Mouse<kDouble>>(),
        MessageEntry<LM_LBUTTONTRIPLECLK, &TProbe::Mouse<kTriple>>(),
        MessageEntry<LM_LBUTTONQUADCLK, &TProbe::Mouse<kQuad>>(),
        MessageEntry<CM_MOUSEENTER, &TProbe::Enter>(),
        MessageEntry<CM_MOUSELEAVE, &TProbe::Leave>(),
        MessageEntry<CM_PROBE, &TProbe::Probe>(),
    };
    return c;
  }();
  return info;
}

// Binds CM_PROBE again and hands it to the inherited handling.
class TDerivedProbe : public TProbe {
  DECLARE_CLASS_INFO()
 public:
  using TProbe::TProbe;

 private:
  void Probe(TLMessage& m) {
    Note("derived probe");
    Inherited<TProbe>(m);
    m.Result *= 2;
  }
};

const TClassInfo& TDerivedProbe::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TDerivedProbe", .Parent = &TProbe::StaticClassInfo()};
    c.Messages = {MessageEntry<CM_PROBE, &TDerivedProbe::Probe>()};
    return c;
  }();
  return info;
}

std::vector<std::string> Without(const std::vector<std::string>& log, const std::string& what) {
  std::vector<std::string> out;
  for (const std::string& s : log)
    if (s.find(what) == std::string::npos) out.push_back(s);
  return out;
}

// A shown 320 x 240 form at (0, 0) on the headless backend, freed after the test.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hp = &Headless();
    hp->SetKeyboardState({});
    form.reset(new TForm(nullptr));
    form->HandleNeeded();
    form->Show();
    Flush();
    gLog.clear();
  }
  void TearDown() override {
    form.reset();
    Flush();  // nothing of this test stays queued for the next one
    gLog.clear();
  }

  THeadlessWindow& Win() { return *static_cast<THeadlessWindow*>(form->Window()); }
  void Flush() { Application->ProcessMessages(); }

  template <class T>
  T* Make(TWinControl* parent, const char* name, int x, int y, int w, int h) {
    T* c = new T(form.get());
    c->SetName(name);
    c->SetBounds(x, y, w, h);
    c->SetParent(parent ? parent : form.get());
    return c;
  }
  TProbe* Probe(const char* name, int x, int y, int w, int h, TWinControl* parent = nullptr) {
    return Make<TProbe>(parent, name, x, y, w, h);
  }

  std::vector<uint32_t> Pixels(const TRect& r) {
    std::vector<uint32_t> out;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        out.push_back(Win().PixelColor(x, y));
    return out;
  }

  THeadlessPlatform* hp = nullptr;
  TOwned<TForm> form;
};

// ---- Painting requests -----------------------------------------------------------------------

using PaintingTest = FormTest;

TEST_F(PaintingTest, RepaintPaintsBeforeItReturns) {
  TProbe* a = Probe("A", 10, 10, 50, 30);
  Flush();
  gLog.clear();
  const int presents = Win().PresentCount();
  a->Repaint();
  EXPECT_EQ(gLog, std::vector<std::string>{"A:paint"});
  EXPECT_GT(Win().PresentCount(), presents);
  EXPECT_EQ(Win().LastPresented(), TRect::FromBounds(10, 10, 50, 30));
}

TEST_F(PaintingTest, RepaintDoesNothingWithoutAWindow) {
  TOwned<TForm> windowless(new TForm(nullptr));
  TProbe* onWindowless = new TProbe(windowless.get());
  onWindowless->SetName("W");
  onWindowless->SetParent(windowless.get());
  TOwned<TProbe> loose(new TProbe(nullptr));
  loose->SetName("L");
  onWindowless->Repaint();
  loose->Repaint();
  onWindowless->Invalidate();
  EXPECT_TRUE(gLog.empty());
}

TEST_F(PaintingTest, RepaintDoesNothingWhileDestroyed) {
  TProbe* a = Probe("A", 10, 10, 50, 30);
  TProbe* b = Probe("B", 70, 10, 50, 30);
  b->RepaintWhenDestroyed = true;
  Flush();
  gLog.clear();
  b->Free();
  EXPECT_TRUE(gLog.empty());

  // A form's OnDestroy handler runs while its controls are already being destroyed.
  TSink sink;
  sink.Notify = [&](TObject*) { a->Repaint(); };
  form->OnDestroy = sink.NotifyEvent();
  form.reset();
  EXPECT_TRUE(gLog.empty());
}

TEST_F(PaintingTest, InvalidatePaintsOnlyInTheMessageLoop) {
  TProbe* a = Probe("A", 10, 10, 50, 30);
  Flush();
  gLog.clear();
  a->Invalidate();
  EXPECT_TRUE(gLog.empty());
  EXPECT_TRUE(form->HasDamage());
  Flush();
  EXPECT_EQ(gLog, std::vector<std::string>{"A:paint"});
  EXPECT_FALSE(form->HasDamage());
}

// ---- Colour, font, caption, parent -----------------------------------------------------------

using PropertyTest = FormTest;

TEST_F(PropertyTest, ColorWriteOfTheValueHeldDoesNothing) {
  TProbe* a = Probe("A", 10, 10, 50, 30);
  Flush();
  ASSERT_TRUE(a->ParentColor());
  a->SetColor(form->Color());
  EXPECT_TRUE(a->ParentColor());
  EXPECT_FALSE(form->HasDamage());
}

TEST_F(PropertyTest, ColorWriteStoresInvalidatesAndReachesFollowingChildren) {
  TProbe* a = Probe("A", 10, 10, 100, 60);
  TProbe* child = Probe("C", 10, 10, 20, 20, a);
  TProbe* own = Probe("O", 40, 10, 20, 20, a);
  own->SetColor(clYellow);
  Flush();
  gLog.clear();

  a->SetColor(clRed);
  EXPECT_EQ(a->Color(), clRed);
  EXPECT_FALSE(a->ParentColor());
  EXPECT_EQ(child->Color(), clRed);
  EXPECT_TRUE(child->ParentColor());
  EXPECT_EQ(own->Color(), clYellow);
  EXPECT_TRUE(form->HasDamage());
  EXPECT_TRUE(gLog.empty()) << "painted inside the write";

  Flush();
  EXPECT_EQ(Win().PixelColor(12, 12), clRed);     // a
  EXPECT_EQ(Win().PixelColor(22, 22), clRed);     // child
  EXPECT_EQ(Win().PixelColor(52, 22), clYellow);  // own
}

TEST_F(PropertyTest, ParentColorFollowsTheParentWhenPlacedAndLater) {
  TProbe* a = Probe("A", 10, 10, 100, 60);
  a->SetColor(clBlue);
  TOwned<TProbe> b(new TProbe(nullptr));
  ASSERT_TRUE(b->ParentColor());
  b->SetParent(a);
  EXPECT_EQ(b->Color(), clBlue);
  a->SetColor(clGreen);
  EXPECT_EQ(b->Color(), clGreen);
  b->SetParent(nullptr);
}

TEST_F(PropertyTest, ChildrenOfAPlacedControlFollowTheNewParent) {
  // A container built off the form, then placed: what follows it must follow through it.
  TOwned<TProbe> box(new TProbe(nullptr));
  TProbe* inner = new TProbe(box.get());
  inner->SetParent(box.get());
  form->SetColor(clMaroon);
  form->Font().SetColor(clTeal);
  box->SetParent(form.get());
  EXPECT_EQ(box->Color(), clMaroon);
  EXPECT_EQ(inner->Color(), clMaroon);
  EXPECT_EQ(box->Font().Color(), clTeal);
  EXPECT_EQ(inner->Font().Color(), clTeal);
  box->SetParent(nullptr);
}

TEST_F(PropertyTest, FontColorWriteLeavesParentFontAndInvalidates) {
  TProbe* a = Probe("A", 10, 10, 100, 60);
  TProbe* child = Probe("C", 10, 10, 20, 20, a);
  Flush();
  gLog.clear();
  ASSERT_TRUE(a->ParentFont());
  a->Font().SetColor(clRed);
  EXPECT_FALSE(a->ParentFont());
  EXPECT_EQ(child->Font().Color(), clRed);
  EXPECT_TRUE(child->ParentFont());
  EXPECT_TRUE(form->HasDamage());
  EXPECT_TRUE(gLog.empty());

  Flush();
  gLog.clear();
  a->Font().SetColor(clRed);
  EXPECT_FALSE(form->HasDamage());
}

TEST_F(PropertyTest, CaptionWriteOfTheValueHeldDoesNothing) {
  TProbe* a = Probe("A", 10, 10, 100, 60);
  a->SetCaption("Text");
  Flush();
  a->SetCaption("Text");
  EXPECT_FALSE(form->HasDamage());
  a->SetCaption("Other");
  EXPECT_EQ(a->Caption(), "Other");
  EXPECT_TRUE(form->HasDamage());
}

TEST_F(PropertyTest, ParentAppendsAfterExistingControls) {
  TProbe* a = Probe("A", 0, 0, 10, 10);
  TProbe* b = Probe("B", 0, 0, 10, 10);
  TProbe* c = Probe("C", 0, 0, 10, 10);
  EXPECT_EQ(form->Controls(), (std::vector<TControl*>{a, b, c}));
  a->SetParent(b);
  a->SetParent(form.get());
  EXPECT_EQ(form->Controls(), (std::vector<TControl*>{b, c, a}));
  EXPECT_EQ(a->Parent(), form.get());
  EXPECT_TRUE(b->Controls().empty());
}

TEST_F(PropertyTest, BorderWidthInsetsTheClientAreaForChildren) {
  TProbe* a = Probe("A", 10, 10, 100, 60);
  Flush();
  a->SetBorderWidth(0);
  EXPECT_FALSE(form->HasDamage());
  a->SetBorderWidth(5);
  EXPECT_EQ(a->BorderWidth(), 5);
  EXPECT_EQ(a->AdjustClientRect(), (TRect{5, 5, 95, 55}));
  EXPECT_TRUE(form->HasDamage());
}

struct TPanelInsetCase {
  const char* Name;
  TBevelCut Outer;
  TBevelCut Inner;
  int BevelWidth;
  int BorderWidth;
  int Inset;
};

class PanelInsetTest : public FormTest, public ::testing::WithParamInterface<TPanelInsetCase> {};

TEST_P(PanelInsetTest, AddsTheBevelWidthPerBevel) {
  const TPanelInsetCase& c = GetParam();
  TPanel* p = Make<TPanel>(nullptr, "P", 0, 0, 170, 50);
  p->SetBevelOuter(c.Outer);
  p->SetBevelInner(c.Inner);
  p->SetBevelWidth(c.BevelWidth);
  p->SetBorderWidth(c.BorderWidth);
  EXPECT_EQ(p->AdjustClientRect(), (TRect{c.Inset, c.Inset, 170 - c.Inset, 50 - c.Inset}));
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PanelInsetTest,
    ::testing::Values(TPanelInsetCase{"Default", bvRaised, bvNone, 1, 0, 1},
                      TPanelInsetCase{"NoBevels", bvNone, bvNone, 3, 0, 0},
                      TPanelInsetCase{"NoBevelsBorder", bvNone, bvNone, 3, 4, 4},
                      TPanelInsetCase{"Both", bvRaised, bvLowered, 2, 3, 7},
                      TPanelInsetCase{"InnerOnly", bvNone, bvLowered, 2, 1, 3},
                      TPanelInsetCase{"SpaceCounts", bvSpace, bvNone, 2, 0, 2}),
    CaseName<TPanelInsetCase>);

TEST_F(PropertyTest, BevelOuterWrite) {
  TPanel* p = Make<TPanel>(nullptr, "P", 10, 10, 170, 50);
  Flush();
  p->SetBevelOuter(bvRaised);
  EXPECT_FALSE(form->HasDamage());
  p->SetBevelOuter(bvLowered);
  EXPECT_EQ(p->BevelOuter(), bvLowered);
  EXPECT_TRUE(form->HasDamage());
  Flush();
  p->SetBevelOuter(bvNone);
  EXPECT_EQ(p->AdjustClientRect(), (TRect{0, 0, 170, 50}));
  EXPECT_TRUE(form->HasDamage());
}

// ---- Panels ----------------------------------------------------------------------------------

TEST(PanelDefaults, SizeUnlessTheOwnerIsLoading) {
  TOwned<TComponent> owner(new TComponent(nullptr));
  TPanel* plain = new TPanel(owner.get());
  EXPECT_EQ(plain->Width(), 170);
  EXPECT_EQ(plain->Height(), 50);
  TOwned<TPanel> ownerless(new TPanel(nullptr));
  EXPECT_EQ(ownerless->Width(), 170);
  EXPECT_EQ(ownerless->Height(), 50);
  owner->SetLoading(true);
  TPanel* loaded = new TPanel(owner.get());
  EXPECT_EQ(loaded->Width(), 0);
  EXPECT_EQ(loaded->Height(), 0);
}

class PanelCaptionTest : public FormTest {
 protected:
  static constexpr int kX = 20, kY = 30, kW = 170, kH = 50;

  void SetUp() override {
    FormTest::SetUp();
    panel = Make<TPanel>(nullptr, "P", kX, kY, kW, kH);
    panel->SetColor(clSilver);
    panel->SetBevelOuter(bvNone);
    panel->SetCaption("HIH ill");
    panel->Font().SetColor(clRed);
    TCanvas measure;
    measure.Font().Assign(panel->Font());
    const TSize e = measure.TextExtent(panel->Caption());
    box = TRect::FromBounds(kX + (kW - e.Width) / 2, kY + (kH - e.Height) / 2, e.Width, e.Height);
    Flush();
  }

  TPanel* panel = nullptr;
  TRect box;  // where the centred caption's line box lies, in the window
};

TEST_F(PanelCaptionTest, CentredInTheFontColourOverTheFaceColour) {
  int inked = 0;
  for (int y = kY; y < kY + kH; ++y)
    for (int x = kX; x < kX + kW; ++x) {
      const uint32_t p = Win().PixelColor(x, y);
      if (!box.Contains(x, y)) {
        ASSERT_EQ(p, clSilver) << "outside the caption at " << x << ", " << y;
        continue;
      }
      // Nothing is filled behind the text: every pixel is the font colour over the face.
      ASSERT_TRUE(IsBlendOf(p, clRed, clSilver))
          << "at " << x << ", " << y << ": " << std::hex << p;
      inked += p != clSilver;
    }
  EXPECT_GT(inked, 20);
}

uint32_t Blend(uint32_t src, uint32_t dst, uint32_t a) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

TEST_F(PanelCaptionTest, DisabledIsEmbossed) {
  // White on black, an enabled caption's pixels are its glyph coverage.
  panel->SetColor(clBlack);
  panel->Font().SetColor(clWhite);
  Flush();
  std::vector<uint32_t> coverage(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      coverage[y * kW + x] = Win().PixelColor(kX + x, kY + y) & 0xFF;
  auto cover = [&](int x, int y) -> uint32_t {
    return x < 0 || y < 0 || x >= kW || y >= kH ? 0 : coverage[y * kW + x];
  };
  ASSERT_GT(std::count_if(coverage.begin(), coverage.end(), [](uint32_t a) { return a > 0; }), 20);

  panel->SetEnabled(false);
  Flush();
  const uint32_t highlight = ColorToRGB(clBtnHighlight);
  const uint32_t shadow = ColorToRGB(clBtnShadow);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t want =
          Blend(shadow, Blend(highlight, clBlack, cover(x - 1, y - 1)), cover(x, y));
      ASSERT_EQ(Win().PixelColor(kX + x, kY + y), want) << "at " << x << ", " << y;
    }
}

// ---- Pointer ---------------------------------------------------------------------------------

using PointerTest = FormTest;

TEST_F(PointerTest, LeaveThenEnterReachControlsBeforeTheMessage) {
  Probe("A", 10, 10, 100, 50);
  Probe("B", 150, 10, 100, 50);
  struct TStep {
    std::function<void()> Inject;
    std::vector<std::string> Log;
  };
  THeadlessWindow& w = Win();
  const std::vector<TStep> steps = {
      {[&] { hp->MoveTo(w, 20, 20); }, {"A:enter", "A:move"}},
      {[&] { hp->MoveTo(w, 160, 20); }, {"A:leave", "B:enter", "B:move"}},
      {[&] { hp->Press(w, 30, 30); }, {"B:leave", "A:enter", "A:down"}},
      {[&] { hp->Release(w, 30, 30); }, {"A:up"}},
      {[&] { hp->MoveTo(w, 200, 200); }, {"A:leave"}},
      {[&] { hp->MoveTo(w, 170, 30); }, {"B:enter", "B:move"}},
      {[&] { hp->MoveTo(w, 500, 30); }, {"B:leave"}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    gLog.clear();
    steps[i].Inject();
    Flush();
    EXPECT_EQ(Without(gLog, "paint"), steps[i].Log);
  }
}

TEST_F(PointerTest, EnterAndLeaveActForThemselvesAndPassUpWithTheOrigin) {
  TProbe* box = Probe("Box", 10, 10, 200, 100);
  TProbe* a = Probe("A", 10, 10, 50, 30, box);
  TSink sink;
  int enters = 0, leaves = 0;
  sink.Notify = [&](TObject*) { ++enters; };
  a->OnPointerEnter = sink.NotifyEvent();
  TSink leaveSink;
  leaveSink.Notify = [&](TObject*) { ++leaves; };
  a->OnPointerLeave = leaveSink.NotifyEvent();

  hp->MoveTo(Win(), 25, 25);
  Flush();
  EXPECT_EQ(Without(gLog, "paint"),
            (std::vector<std::string>{"A:enter", "Box:enter<-A", "A:move"}));
  EXPECT_TRUE(a->MouseEntered());
  EXPECT_FALSE(box->MouseEntered());
  EXPECT_EQ(enters, 1);

  gLog.clear();
  hp->MoveTo(Win(), 150, 80);
  Flush();
  EXPECT_EQ(Without(gLog, "paint"),
            (std::vector<std::string>{"A:leave", "Box:leave<-A", "Box:enter", "Box:move"}));
  EXPECT_EQ(leaves, 1);

  // A notification that carries an origin is a child's; the control itself does not act.
  gLog.clear();
  a->Perform(CM_MOUSEENTER, 0, reinterpret_cast<intptr_t>(box));
  a->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<intptr_t>(box));
  EXPECT_EQ(gLog, (std::vector<std::string>{"A:enter<-Box", "A:leave<-Box"}));
  EXPECT_FALSE(a->MouseEntered());
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);
}

TEST_F(PointerTest, PressCapturesUntilTheRelease) {
  TProbe* a = Probe("A", 10, 10, 100, 50);
  hp->MoveTo(Win(), 20, 20);
  hp->Press(Win(), 20, 20);
  Flush();
  EXPECT_TRUE(a->MouseCapture());
  gLog.clear();
  hp->MoveTo(Win(), 200, 200);
  hp->MoveTo(Win(), 600, 600);  // outside the window too
  Flush();
  EXPECT_EQ(Without(gLog, "paint"), (std::vector<std::string>{"A:leave", "A:move", "A:move"}));
  hp->Release(Win(), 600, 600);
  Flush();
  EXPECT_FALSE(a->MouseCapture());
  EXPECT_EQ(form->CaptureControl(), nullptr);
  gLog.clear();
  hp->MoveTo(Win(), 200, 200);
  Flush();
  EXPECT_TRUE(Without(gLog, "paint").empty());
}

TEST_F(PointerTest, LeavingTheWindowLeavesTheControlUnderThePointerAtOnce) {
  TProbe* box = Probe("Box", 10, 10, 200, 100);
  Probe("A", 10, 10, 50, 30, box);
  hp->MoveTo(Win(), 25, 25);
  Flush();
  gLog.clear();
  hp->LeaveWindow(Win());
  Flush();
  EXPECT_EQ(Without(gLog, "paint"), (std::vector<std::string>{"A:leave", "Box:leave<-A"}));
  EXPECT_EQ(form->MouseControl(), nullptr);
  // Nothing is left to leave; coming back enters again.
  gLog.clear();
  hp->LeaveWindow(Win());
  hp->MoveTo(Win(), 25, 25);
  Flush();
  EXPECT_EQ(Without(gLog, "paint"),
            (std::vector<std::string>{"A:enter", "Box:enter<-A", "A:move"}));
}

TEST_F(PointerTest, LeavingTheWindowWhilePressedKeepsTheCapture) {
  TProbe* a = Probe("A", 10, 10, 100, 50);
  hp->MoveTo(Win(), 20, 20);
  hp->Press(Win(), 20, 20);
  hp->LeaveWindow(Win());
  Flush();
  EXPECT_TRUE(a->MouseCapture());
  EXPECT_FALSE(a->MouseEntered());
  gLog.clear();
  hp->Release(Win(), -40, -40);
  Flush();
  EXPECT_EQ(Without(gLog, "paint"), std::vector<std::string>{"A:up"});
  EXPECT_FALSE(a->MouseCapture());
}

// Handles presses and releases without handing them on.
class TStubbornProbe : public TProbe {
  DECLARE_CLASS_INFO()
 public:
  using TProbe::TProbe;
  bool CapturedAtPress = false;
  bool CapturedAtRelease = true;

 private:
  void Down(TLMMouse&) { CapturedAtPress = MouseCapture(); }
  void Up(TLMMouse&) { CapturedAtRelease = MouseCapture(); }
};

const TClassInfo& TStubbornProbe::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TStubbornProbe", .Parent = &TProbe::StaticClassInfo()};
    c.Messages = {MessageEntry<LM_LBUTTONDOWN, &TStubbornProbe::Down>(),
                  MessageEntry<LM_LBUTTONUP, &TStubbornProbe::Up>()};
    return c;
  }();
  return info;
}

TEST_F(PointerTest, TheFormTakesTheCaptureBeforeThePressAndDropsItBeforeTheRelease) {
  auto* a = Make<TStubbornProbe>(nullptr, "A", 10, 10, 100, 50);
  hp->MoveTo(Win(), 20, 20);
  hp->Press(Win(), 20, 20);
  Flush();
  EXPECT_TRUE(a->CapturedAtPress);
  EXPECT_TRUE(a->MouseCapture());
  hp->Release(Win(), 20, 20);
  Flush();
  EXPECT_FALSE(a->CapturedAtRelease);
  EXPECT_EQ(form->CaptureControl(), nullptr);
}

struct TCaptureCase {
  const char* Name;
  TMouseButton Button;
  bool CaptureStyle;
  bool Captured;
};

class CaptureTest : public FormTest, public ::testing::WithParamInterface<TCaptureCase> {};

TEST_P(CaptureTest, OnlyTheLeftButtonOfACapturingControl) {
  TProbe* a = Probe("A", 10, 10, 100, 50);
  if (!GetParam().CaptureStyle) a->SetControlStyle(a->ControlStyle() & ~csCaptureMouse);
  hp->MoveTo(Win(), 20, 20);
  hp->Press(Win(), 20, 20, GetParam().Button);
  Flush();
  EXPECT_EQ(form->CaptureControl(), GetParam().Captured ? a : nullptr);
  hp->Release(Win(), 20, 20, GetParam().Button);
  Flush();
  EXPECT_EQ(form->CaptureControl(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Pointer, CaptureTest,
                         ::testing::Values(TCaptureCase{"Left", mbLeft, true, true},
                                           TCaptureCase{"Right", mbRight, true, false},
                                           TCaptureCase{"Middle", mbMiddle, true, false},
                                           TCaptureCase{"NotCapturing", mbLeft, false, false}),
                         CaseName<TCaptureCase>);

TEST_F(PointerTest, ClickComesBeforeMouseUpAndAfterTheCaptureIsGone) {
  TProbe* a = Probe("A", 10, 10, 100, 50);
  std::vector<std::string> seen;
  TSink clickSink, upSink;
  clickSink.Notify = [&](TObject*) {
    seen.push_back(std::string("click, captured ") + (a->MouseCapture() ? "yes" : "no"));
  };
  upSink.Mouse = [&](TObject*, TMouseButton, TShiftState, int, int) { seen.push_back("up"); };
  a->OnClick = clickSink.NotifyEvent();
  a->OnMouseUp = upSink.MouseEvent();
  hp->Click(Win(), 20, 20);
  Flush();
  EXPECT_EQ(seen, (std::vector<std::string>{"click, captured no", "up"}));
}

struct TClickCase {
  const char* Name;
  std::vector<TPoint> Path;  // press at the first point, move along, release at the last
  int Clicks;
};

class ClickMarkTest : public FormTest, public ::testing::WithParamInterface<TClickCase> {};

TEST_P(ClickMarkTest, ClicksOnlyWhenReleasedInside) {
  TProbe* a = Probe("A", 10, 10, 100, 50);
  int clicks = 0;
  TSink sink;
  sink.Notify = [&](TObject*) { ++clicks; };
  a->OnClick = sink.NotifyEvent();
  const auto& path = GetParam().Path;
  hp->MoveTo(Win(), path.front().X, path.front().Y);
  hp->Press(Win(), path.front().X, path.front().Y);
  for (const TPoint& p : path)
    hp->MoveTo(Win(), p.X, p.Y);
  hp->Release(Win(), path.back().X, path.back().Y);
  Flush();
  EXPECT_EQ(clicks, GetParam().Clicks);
}

INSTANTIATE_TEST_SUITE_P(Pointer, ClickMarkTest,
                         ::testing::Values(TClickCase{"Inside", {{20, 20}}, 1},
                                           TClickCase{"MovedWithin", {{20, 20}, {100, 50}}, 1},
                                           TClickCase{"ReleasedOutside", {{20, 20}, {200, 200}}, 0},
                                           TClickCase{
                                               "OutAndBack", {{20, 20}, {200, 200}, {30, 30}}, 1},
                                           TClickCase{"PressedOutside", {{200, 200}, {30, 30}}, 0}),
                         CaseName<TClickCase>);

TEST_F(PointerTest, QuickPressSeriesCountsUpToFourThenStartsAgain) {
  TProbe* a = Probe("A", 10, 10, 100, 50);
  int clicks = 0, doubles = 0;
  TSink clickSink, dblSink;
  clickSink.Notify = [&](TObject*) { ++clicks; };
  dblSink.Notify = [&](TObject*) { ++doubles; };
  a->OnClick = clickSink.NotifyEvent();
  a->OnDblClick = dblSink.NotifyEvent();
  hp->MoveTo(Win(), 20, 20);
  for (int i = 0; i < 5; ++i) {
    hp->Press(Win(), 20, 20);
    hp->Release(Win(), 20, 20);
    hp->Elapse(100);
  }
  Flush();
  EXPECT_EQ(Without(Without(gLog, "paint"), "up"),
            (std::vector<std::string>{"A:enter", "A:move", "A:down", "A:double", "A:triple",
                                      "A:quad", "A:down"}));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(doubles, 1);
}

struct TSeriesCase {
  const char* Name;
  uint32_t Gap;  // ms between the presses
  int Dx, Dy;
  bool RightPressBetween;
  const char* Second;
};

class PressSeriesTest : public FormTest, public ::testing::WithParamInterface<TSeriesCase> {};

TEST_P(PressSeriesTest, SecondPress) {
  const TSeriesCase& c = GetParam();
  Probe("A", 10, 10, 100, 50);
  hp->Press(Win(), 50, 30);
  hp->Release(Win(), 50, 30);
  if (c.RightPressBetween) {
    hp->Press(Win(), 50, 30, mbRight);
    hp->Release(Win(), 50, 30, mbRight);
  }
  hp->Elapse(c.Gap);
  hp->Press(Win(), 50 + c.Dx, 30 + c.Dy);
  Flush();
  EXPECT_EQ(Without(gLog, "paint").back(), std::string("A:") + c.Second);
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, PressSeriesTest,
    ::testing::Values(TSeriesCase{"AtTheTimeLimit", 500, 0, 0, false, "double"},
                      TSeriesCase{"TooLate", 501, 0, 0, false, "down"},
                      TSeriesCase{"AtTheDistance", 0, 4, -4, false, "double"},
                      TSeriesCase{"TooFarAcross", 0, 5, 0, false, "down"},
                      TSeriesCase{"TooFarDown", 0, 0, -5, false, "down"},
                      TSeriesCase{"OtherButtonBetween", 0, 0, 0, true, "down"}),
    CaseName<TSeriesCase>);

// ---- Hover and capture references ------------------------------------------------------------

enum class TRemoval { Hide, Disable, Free };

struct TRemovalCase {
  const char* Name;
  TRemoval How;
  bool Captured;  // pressed (captured) rather than only hovered
};

class RemovalTest : public FormTest, public ::testing::WithParamInterface<TRemovalCase> {};

TEST_P(RemovalTest, DropsTheReferences) {
  const TRemovalCase& c = GetParam();
  TProbe* a = Probe("A", 10, 10, 100, 50);
  int enters = 0, clicks = 0;
  TSink sink, clickSink;
  sink.Notify = [&](TObject*) { ++enters; };
  clickSink.Notify = [&](TObject*) { ++clicks; };
  a->OnPointerEnter = sink.NotifyEvent();
  a->OnClick = clickSink.NotifyEvent();
  hp->MoveTo(Win(), 20, 20);
  if (c.Captured) hp->Press(Win(), 20, 20);
  Flush();
  ASSERT_EQ(form->MouseControl(), a);
  ASSERT_EQ(form->CaptureControl(), c.Captured ? a : nullptr);

  switch (c.How) {
    case TRemoval::Hide:
      a->SetVisible(false);
      break;
    case TRemoval::Disable:
      a->SetEnabled(false);
      break;
    case TRemoval::Free:
      a->Free();
      break;
  }
  EXPECT_EQ(form->MouseControl(), nullptr);
  EXPECT_EQ(form->CaptureControl(), nullptr);
  hp->MoveTo(Win(), 25, 25);
  hp->Release(Win(), 25, 25);
  Flush();
  if (c.How == TRemoval::Free) {
    EXPECT_EQ(form->ControlCount(), 0);
    return;
  }
  EXPECT_FALSE(a->MouseEntered());

  // Back in service, the control is entered afresh when the pointer comes back.
  a->SetVisible(true);
  a->SetEnabled(true);
  hp->MoveTo(Win(), 200, 200);
  hp->MoveTo(Win(), 30, 30);
  Flush();
  EXPECT_EQ(form->MouseControl(), a);
  EXPECT_TRUE(a->MouseEntered());
  EXPECT_EQ(enters, 2);
  EXPECT_EQ(clicks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, RemovalTest,
    ::testing::Values(TRemovalCase{"HiddenWhileHovered", TRemoval::Hide, false},
                      TRemovalCase{"HiddenWhilePressed", TRemoval::Hide, true},
                      TRemovalCase{"DisabledWhileHovered", TRemoval::Disable, false},
                      TRemovalCase{"DisabledWhilePressed", TRemoval::Disable, true},
                      TRemovalCase{"FreedWhileHovered", TRemoval::Free, false},
                      TRemovalCase{"FreedWhilePressed", TRemoval::Free, true}),
    CaseName<TRemovalCase>);

enum class TKind { Probe, Panel, Button };
enum class THandler { Click, MouseDown, MouseDownOfADoublePress, PointerEnter, PointerLeave };

struct TSelfFreeCase {
  const char* Name;
  TKind Kind;
  THandler Handler;
};

class SelfFreeTest : public FormTest, public ::testing::WithParamInterface<TSelfFreeCase> {};

TEST_P(SelfFreeTest, FreedFromItsOwnHandlerWhileEventsGoOn) {
  const TSelfFreeCase& c = GetParam();
  TControl* victim = nullptr;
  switch (c.Kind) {
    case TKind::Probe:
      victim = Probe("V", 10, 10, 100, 50);
      break;
    case TKind::Panel:
      victim = Make<TPanel>(nullptr, "V", 10, 10, 100, 50);
      break;
    case TKind::Button:
      victim = Make<TButton>(nullptr, "V", 10, 10, 100, 50);
      break;
  }
  TSink sink;
  sink.Notify = [&](TObject* s) { static_cast<TComponent*>(s)->Free(); };
  sink.Mouse = [&](TObject* s, TMouseButton, TShiftState shift, int, int) {
    if (c.Handler == THandler::MouseDown || shift.Has(ssDouble))
      static_cast<TComponent*>(s)->Free();
  };
  switch (c.Handler) {
    case THandler::Click:
      victim->OnClick = sink.NotifyEvent();
      break;
    case THandler::MouseDown:
    case THandler::MouseDownOfADoublePress:
      victim->OnMouseDown = sink.MouseEvent();
      break;
    case THandler::PointerEnter:
      victim->OnPointerEnter = sink.NotifyEvent();
      break;
    case THandler::PointerLeave:
      victim->OnPointerLeave = sink.NotifyEvent();
      break;
  }
  THeadlessWindow& w = Win();
  for (int round = 0; round < 2; ++round) {
    hp->MoveTo(w, 20, 20);
    hp->Press(w, 20, 20);
    hp->MoveTo(w, 22, 22);
    hp->Release(w, 22, 22);
    hp->Press(w, 22, 22);
    hp->Release(w, 22, 22);
    hp->MoveTo(w, 200, 200);
    hp->Key(w, VK_SPACE, true);
    hp->Key(w, VK_SPACE, false);
    hp->MoveTo(w, 20, 20);
    Flush();
  }
  EXPECT_EQ(form->ControlCount(), 0);
  EXPECT_EQ(form->CaptureControl(), nullptr);
  EXPECT_EQ(form->ActiveControl(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, SelfFreeTest,
    ::testing::Values(TSelfFreeCase{"ProbeOnClick", TKind::Probe, THandler::Click},
                      TSelfFreeCase{"PanelOnClick", TKind::Panel, THandler::Click},
                      TSelfFreeCase{"ButtonOnClick", TKind::Button, THandler::Click},
                      TSelfFreeCase{"PanelOnMouseDown", TKind::Panel, THandler::MouseDown},
                      TSelfFreeCase{"ButtonOnMouseDown", TKind::Button, THandler::MouseDown},
                      TSelfFreeCase{"PanelOnMouseDownOfADoublePress", TKind::Panel,
                                    THandler::MouseDownOfADoublePress},
                      TSelfFreeCase{"PanelOnPointerEnter", TKind::Panel, THandler::PointerEnter},
                      TSelfFreeCase{"ButtonOnPointerEnter", TKind::Button, THandler::PointerEnter},
                      TSelfFreeCase{"ButtonOnPointerLeave", TKind::Button, THandler::PointerLeave}),
    CaseName<TSelfFreeCase>);

// ---- Focus and keys --------------------------------------------------------------------------

struct TFocusCase {
  const char* Name;
  std::function<void(TForm&, TPanel&, TButton&)> Change;
  bool CanFocus;
};

class CanFocusTest : public FormTest, public ::testing::WithParamInterface<TFocusCase> {};

TEST_P(CanFocusTest, NeedsAFormAndAVisibleEnabledChain) {
  TPanel* panel = Make<TPanel>(nullptr, "P", 10, 10, 200, 100);
  TButton* button = Make<TButton>(panel, "B", 10, 10, 75, 25);
  GetParam().Change(*form, *panel, *button);
  EXPECT_EQ(button->CanFocus(), GetParam().CanFocus);
  panel->SetParent(form.get());
}

INSTANTIATE_TEST_SUITE_P(
    Focus, CanFocusTest,
    ::testing::Values(
        TFocusCase{"OnTheForm", [](TForm&, TPanel&, TButton&) {}, true},
        TFocusCase{"Hidden", [](TForm&, TPanel&, TButton& b) { b.SetVisible(false); }, false},
        TFocusCase{"Disabled", [](TForm&, TPanel&, TButton& b) { b.SetEnabled(false); }, false},
        TFocusCase{"ParentHidden", [](TForm&, TPanel& p, TButton&) { p.SetVisible(false); }, false},
        TFocusCase{"ParentDisabled", [](TForm&, TPanel& p, TButton&) { p.SetEnabled(false); },
                   false},
        TFocusCase{"FormHidden", [](TForm& f, TPanel&, TButton&) { f.SetVisible(false); }, true},
        TFocusCase{"FormDisabled", [](TForm& f, TPanel&, TButton&) { f.SetEnabled(false); }, true},
        TFocusCase{"NoFormAtTheTop", [](TForm&, TPanel& p, TButton&) { p.SetParent(nullptr); },
                   false}),
    CaseName<TFocusCase>);

struct TShiftCase {
  const char* Name;
  uint32_t Keyboard;
  int32_t KeyData;
  uint32_t Shift;
};

class KeyDataTest : public ::testing::TestWithParam<TShiftCase> {};

TEST_P(KeyDataTest, ModifiersFromTheKeyboardAltFromTheKeyData) {
  THeadlessPlatform& p = Headless();
  p.SetKeyboardState(GetParam().Keyboard);
  EXPECT_EQ(TWinControl::KeyDataToShiftState(GetParam().KeyData).Bits(), GetParam().Shift);
  p.SetKeyboardState({});
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDataTest,
    ::testing::Values(TShiftCase{"Nothing", 0, 0, 0}, TShiftCase{"Shift", ssShift, 0, ssShift},
                      TShiftCase{"CtrlMeta", ssCtrl | ssMeta, 0, ssCtrl | ssMeta},
                      TShiftCase{"AltBit", 0, KF_ALTDOWN_BIT, ssAlt},
                      TShiftCase{"AltOnTheKeyboardOnly", ssAlt, 0, 0},
                      TShiftCase{"ButtonsAreNoModifiers", ssLeft | ssRight | ssDouble, 0, 0},
                      TShiftCase{"OtherKeyDataBits", ssCtrl, ~KF_ALTDOWN_BIT, ssCtrl},
                      TShiftCase{"All", ssShift | ssCtrl | ssMeta, KF_ALTDOWN_BIT | 1,
                                 ssShift | ssCtrl | ssMeta | ssAlt}),
    CaseName<TShiftCase>);

// Takes the dialog keys it is told to, and logs every one offered.
class TKeyProbe : public TCustomControl {
  DECLARE_CLASS_INFO()
 public:
  using TCustomControl::TCustomControl;
  uint16_t Takes = 0;
  uint16_t Uses = 0;  // as the focused control

 protected:
  void KeyDown(uint16_t& key, TShiftState) override {
    if (key == Uses) key = 0;
  }

 private:
  void DialogKey(TCMDialogKey& m) {
    gLog.push_back(Name() + ":" + std::to_string(m.CharCode));
    if (m.CharCode == Takes) m.Result = 1;
  }
};

const TClassInfo& TKeyProbe::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TKeyProbe", .Parent = &TCustomControl::StaticClassInfo()};
    c.Messages = {MessageEntry<CM_DIALOGKEY, &TKeyProbe::DialogKey>()};
    return c;
  }();
  return info;
}

using KeyPathTest = FormTest;

TEST_F(KeyPathTest, AnUnusedKeyIsOfferedInTabOrderUntilOneTakesIt) {
  auto* box = Make<TPanel>(nullptr, "Box", 10, 10, 200, 100);
  auto* c = Make<TKeyProbe>(nullptr, "C", 250, 10, 20, 20);
  auto* a = Make<TKeyProbe>(box, "A", 10, 10, 20, 20);
  auto* b = Make<TKeyProbe>(nullptr, "B", 250, 50, 20, 20);
  box->SetTabOrder(1);
  c->SetTabOrder(2);
  b->SetTabOrder(0);
  c->Takes = VK_ESCAPE;
  b->SetTabStop(true);
  b->Uses = VK_RETURN;
  form->SetActiveControl(b);
  (void)a;
  struct TCase {
    uint16_t Key;
    std::vector<std::string> Offered;
  };
  const std::vector<TCase> cases = {
      {VK_ESCAPE, {"B:27", "A:27", "C:27"}},  // b, then the box's child, then c, which takes it
      {'Q', {"B:81", "A:81", "C:81"}},        // nobody takes it
      {VK_RETURN, {}},                        // the focused control used it
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Key);
    gLog.clear();
    hp->Key(Win(), k.Key, true);
    hp->Key(Win(), k.Key, false);  // releases are never offered
    Flush();
    EXPECT_EQ(Without(gLog, "paint"), k.Offered);
  }
  EXPECT_EQ(form->OfferDialogKey(VK_ESCAPE, 0), 1);
}

TEST_F(KeyPathTest, AControlThatHandsTheKeyOnLeavesResultZero) {
  TPanel* p = Make<TPanel>(nullptr, "P", 10, 10, 50, 50);
  TCMDialogKey m;
  m.CharCode = VK_ESCAPE;
  p->WindowProc(&m);
  EXPECT_EQ(m.Result, 0);
  EXPECT_EQ(form->OfferDialogKey(VK_ESCAPE, 0), 0);
}

TEST_F(KeyPathTest, AFocusedControlThatIsHiddenLosesTheFocus) {
  TPanel* p = Make<TPanel>(nullptr, "P", 10, 10, 50, 50);
  p->SetTabStop(true);
  p->SetFocus();
  ASSERT_TRUE(p->Focused());
  p->SetVisible(false);
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_FALSE(p->Focused());
}

// ---- Messages --------------------------------------------------------------------------------

TEST(Messages, PerformReturnsTheResult) {
  TOwned<TProbe> p(new TProbe(nullptr));
  p->SetName("P");
  gLog.clear();
  EXPECT_EQ(p->Perform(TProbe::CM_PROBE, 3), 45);
  EXPECT_EQ(gLog, std::vector<std::string>{"P:probe"});
}

TEST(Messages, UnboundNumberReachesDefaultHandler) {
  TOwned<TProbe> p(new TProbe(nullptr));
  p->SetName("P");
  gLog.clear();
  EXPECT_EQ(p->Perform(TProbe::CM_UNBOUND, 3), 0);
  EXPECT_EQ(gLog, std::vector<std::string>{"P:default " + std::to_string(TProbe::CM_UNBOUND)});
}

TEST(Messages, InheritedReachesTheBaseHandler) {
  TOwned<TDerivedProbe> p(new TDerivedProbe(nullptr));
  p->SetName("P");
  gLog.clear();
  EXPECT_EQ(p->Perform(TProbe::CM_PROBE, 1), 86);
  EXPECT_EQ(gLog, (std::vector<std::string>{"P:derived probe", "P:probe"}));
}

// ---- Buttons ---------------------------------------------------------------------------------

enum class TAct { Enter, Leave, Press, Release, SpaceDown, SpaceUp, Return, Focus, Disable };

struct TButtonCase {
  const char* Name;
  std::vector<TAct> Acts;
  bool Hot, Pressed, Focused;
  int Clicks;
};

class ButtonTest : public FormTest {
 protected:
  static constexpr TRect kBounds = TRect::FromBounds(20, 20, 75, 25);

  void SetUp() override {
    FormTest::SetUp();
    button =
        Make<TButton>(nullptr, "B", kBounds.Left, kBounds.Top, kBounds.Width(), kBounds.Height());
    sink.Notify = [&](TObject*) { ++clicks; };
    button->OnClick = sink.NotifyEvent();
    Flush();
  }

  void Act(TAct a) {
    THeadlessWindow& w = Win();
    switch (a) {
      case TAct::Enter:
        pos = {50, 30};
        hp->MoveTo(w, pos.X, pos.Y);
        break;
      case TAct::Leave:
        pos = {200, 150};
        hp->MoveTo(w, pos.X, pos.Y);
        break;
      case TAct::Press:
        hp->Press(w, pos.X, pos.Y);
        break;
      case TAct::Release:
        hp->Release(w, pos.X, pos.Y);
        break;
      case TAct::SpaceDown:
        hp->Key(w, VK_SPACE, true);
        break;
      case TAct::SpaceUp:
        hp->Key(w, VK_SPACE, false);
        break;
      case TAct::Return:
        hp->Key(w, VK_RETURN, true);
        break;
      case TAct::Focus:
        button->SetFocus();
        break;
      case TAct::Disable:
        button->SetEnabled(false);
        break;
    }
    Flush();
  }

  TButton* button = nullptr;
  TSink sink;
  int clicks = 0;
  TPoint pos{200, 150};
};

class ButtonStateTest : public ButtonTest, public ::testing::WithParamInterface<TButtonCase> {};

TEST_P(ButtonStateTest, LookAndClicks) {
  const TButtonCase& c = GetParam();
  for (TAct a : c.Acts)
    Act(a);
  const TButtonLook look = button->Look();
  EXPECT_EQ(look.Hot, c.Hot);
  EXPECT_EQ(look.Pressed, c.Pressed);
  EXPECT_EQ(look.Focused, c.Focused);
  EXPECT_EQ(clicks, c.Clicks);
}

using A = TAct;
INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonStateTest,
    ::testing::Values(
        TButtonCase{"Enter", {A::Enter}, true, false, false, 0},
        TButtonCase{"Leave", {A::Enter, A::Leave}, false, false, false, 0},
        TButtonCase{"Press", {A::Enter, A::Press}, true, true, true, 0},
        TButtonCase{"DragOut", {A::Enter, A::Press, A::Leave}, false, false, true, 0},
        TButtonCase{"DragBack", {A::Enter, A::Press, A::Leave, A::Enter}, true, true, true, 0},
        TButtonCase{"ReleaseInside", {A::Enter, A::Press, A::Release}, true, false, true, 1},
        TButtonCase{
            "ReleaseOutside", {A::Enter, A::Press, A::Leave, A::Release}, false, false, true, 0},
        TButtonCase{"SpaceDown", {A::Focus, A::SpaceDown}, false, true, true, 0},
        TButtonCase{"SpaceUp", {A::Focus, A::SpaceDown, A::SpaceUp}, false, false, true, 1},
        TButtonCase{"SpaceUnfocused", {A::SpaceDown, A::SpaceUp}, false, false, false, 0},
        TButtonCase{"Return", {A::Focus, A::Return}, false, false, true, 1},
        TButtonCase{"DisabledIgnoresPointer",
                    {A::Disable, A::Enter, A::Press, A::Release},
                    false,
                    false,
                    false,
                    0},
        TButtonCase{"DisabledWhilePressed",
                    {A::Enter, A::Press, A::Disable, A::Release},
                    false,
                    false,
                    false,
                    0},
        // A button takes no double clicks: a quick second press is a press of its own.
        TButtonCase{"TwoQuickClicks",
                    {A::Enter, A::Press, A::Release, A::Press, A::Release},
                    true,
                    false,
                    true,
                    2},
        TButtonCase{
            "QuickSecondPress", {A::Enter, A::Press, A::Release, A::Press}, true, true, true, 1}),
    CaseName<TButtonCase>);

TEST_F(ButtonTest, LookChangesRepaint) {
  std::vector<std::vector<uint32_t>> looks{Pixels(kBounds)};
  for (TAct a : {A::Enter, A::Press, A::Leave, A::Enter, A::Release}) {
    Act(a);
    looks.push_back(Pixels(kBounds));
    EXPECT_NE(looks[looks.size() - 2], looks.back()) << "after act " << static_cast<int>(a);
  }
}

}  // namespace

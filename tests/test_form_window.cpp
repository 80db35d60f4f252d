// SPDX-License-Identifier: MIT
// A form following its window: moves, resizes and show-state changes made by the window system
// (injected through the headless backend, which coalesces them as a real one does), the bounds,
// client size and buffer that follow, what is painted and presented for them, and OnResize.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/forms.h"
#include "framework/panels.h"
#include "framework/streaming.h"
#include "platform/headless/headless.h"
#include "tests/case_names.h"
#include "tests/headless_support.h"

using namespace bp;

namespace {

constexpr uint32_t kFace = 0xF0F0F0;  // clBtnFace, the form's colour
constexpr uint32_t kRed = 0x0000FF;   // the panel's, $00BBGGRR
// Four numbers in braces are edges (left, top, right, bottom), so the panel is 50 wide and 30
// high. It is measured in the form's client area.
constexpr TRect kPanel{10, 10, 60, 40};
// FromBounds takes left, top, width and height instead: the form is 200 x 100 at (30, 40) on the
// screen.
constexpr TRect kStart = TRect::FromBounds(30, 40, 200, 100);

// A plain form with one flat red panel at kPanel, shown at kStart, its OnResize counted.
class FormWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Headless();
    form.reset(new TForm(nullptr));
    form->SetBounds(kStart.Left, kStart.Top, kStart.Width(), kStart.Height());
    panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBevelOuter(bvNone);
    panel->SetBounds(kPanel.Left, kPanel.Top, kPanel.Width(), kPanel.Height());
    panel->SetColor(clRed);
    // The handler reads the client size while it runs, so sizes also shows that the form had taken
    // its new size before OnResize fired. Neither counter is cleared after Show, so the exact
    // counts in the tests hold only if showing the form fires no OnResize.
    sink.Notify = [this](TObject*) {
      ++resizes;
      sizes.push_back({form->ClientWidth(), form->ClientHeight()});
    };
    form->OnResize = sink.NotifyEvent();
    form->Show();
    Application->ProcessMessages();
    // The baseline is taken after the first batch of messages, so what the first showing presents
    // is left out of NewPresents.
    presents = Window().PresentCount();
  }
  // Members are destroyed in reverse order, which would take sink away before the form whose
  // OnResize was made from it. Freeing the form here keeps the handler's target alive for as long
  // as the form is.
  void TearDown() override { form.reset(); }

  THeadlessWindow& Window() { return WindowOf(*form); }
  // Every pixel of the buffer is the panel's colour inside it and the form's elsewhere.
  void ExpectPicture() {
    // The sizes are asserted first so that the loops run only over a surface that matches the
    // form. A failed ASSERT leaves this helper alone; the test that called it goes on.
    const TPixelBuffer& s = Window().Surface();
    ASSERT_EQ(s.Width, form->ClientWidth());
    ASSERT_EQ(s.Height, form->ClientHeight());
    // Wrong pixels are counted and reported once, not one failure for each. Only pixels of the
    // surface are visited, so the check also holds when the form is smaller than the panel's far
    // edges.
    int wrong = 0;
    for (int y = 0; y < s.Height; ++y)
      for (int x = 0; x < s.Width; ++x)
        if (Window().PixelColor(x, y) != (kPanel.Contains(x, y) ? kRed : kFace)) ++wrong;
    EXPECT_EQ(wrong, 0) << "pixels of another colour at " << s.Width << " x " << s.Height;
  }
  // Counts from the end of SetUp, not from the last call, so a test with several batches sees
  // their sum.
  int NewPresents() const { return WindowOf(*form).PresentCount() - presents; }

  TOwned<TForm> form;
  TPanel* panel = nullptr;
  TSink sink;
  int resizes = 0;
  std::vector<TSize> sizes;
  int presents = 0;
};

TEST_F(FormWindowTest, AResizeGivesTheNewSizePaintsTheNewAreaAndFiresOnResizeOnce) {
  Headless().ResizeWindow(Window(), 320, 180);
  Application->ProcessMessages();
  EXPECT_EQ(form->BoundsRect(), TRect::FromBounds(30, 40, 320, 180));
  EXPECT_EQ(form->ClientWidth(), 320);
  EXPECT_EQ(form->ClientHeight(), 180);
  EXPECT_EQ(resizes, 1);
  ExpectPicture();
  // What became visible, the strip at the right and the one below, and nothing else.
  EXPECT_EQ(NewPresents(), 2);
  // The lower strip stops at x = 200, the old width, which leaves the corner from 200 to 320 to
  // the strip at the right. The two do not overlap.
  EXPECT_EQ(Window().LastPresented(), (TRect{0, 100, 200, 180}));
  EXPECT_FALSE(form->HasDamage());
}

// Position and size arrive from the window system alike, but with the size unchanged the pixels
// stay valid: no OnResize and no present.
TEST_F(FormWindowTest, AMoveUpdatesLeftAndTopAndPaintsNothing) {
  Headless().MoveWindow(Window(), 300, 250);
  Application->ProcessMessages();
  EXPECT_EQ(form->BoundsRect(), TRect::FromBounds(300, 250, 200, 100));
  EXPECT_EQ(Window().Bounds(), form->BoundsRect());
  EXPECT_EQ(resizes, 0);
  EXPECT_EQ(NewPresents(), 0);
}

TEST_F(FormWindowTest, AShrinkPaintsNothingAndGrowingBackGivesTheStartPicture) {
  // 40 x 25 cuts through the panel, leaving 30 x 15 of it. The rest of the picture has to be made
  // again on growing back, which the second ExpectPicture checks.
  Headless().ResizeWindow(Window(), 40, 25);
  Application->ProcessMessages();
  EXPECT_EQ(form->ClientWidth(), 40);
  EXPECT_EQ(form->ClientHeight(), 25);
  EXPECT_EQ(NewPresents(), 0);
  ExpectPicture();
  Headless().ResizeWindow(Window(), 200, 100);
  Application->ProcessMessages();
  ExpectPicture();
  EXPECT_EQ(sizes, (std::vector<TSize>{{40, 25}, {200, 100}}));
}

// The last step, i = 1000, gives 200 + 100 by 100 + 0, so the form must end at 300 x 100. The move
// queued after the resizes must not displace that size, nor the size the move.
TEST_F(FormWindowTest, AStormOfResizesIsHandledAsItsLast) {
  for (int i = 1; i <= 1000; ++i)
    Headless().ResizeWindow(Window(), 200 + i % 300, 100 + i % 200);
  Headless().MoveWindow(Window(), 5, 6);
  // Read after the events are queued but before they are handled: the difference of one below
  // means a single new surface for the whole batch, not one for each of the thousand sizes.
  const int surfaces = Window().SurfaceCount();
  Application->ProcessMessages();
  EXPECT_EQ(form->BoundsRect(), TRect::FromBounds(5, 6, 200 + 1000 % 300, 100 + 1000 % 200));
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(Window().SurfaceCount() - surfaces, 1);
  EXPECT_LE(NewPresents(), 2);
  ExpectPicture();
}

TEST_F(FormWindowTest, ResizesInSeparateBatchesEachFireOnResize) {
  const std::vector<TSize> wanted{{250, 120}, {250, 120}, {180, 90}, {300, 300}};
  for (const TSize& s : wanted) {
    Headless().ResizeWindow(Window(), s.Width, s.Height);
    Application->ProcessMessages();
  }
  // The same size twice is one resize.
  EXPECT_EQ(sizes, (std::vector<TSize>{{250, 120}, {180, 90}, {300, 300}}));
  ExpectPicture();
}

TEST_F(FormWindowTest, AnOnResizeThatRaisesIsReportedAndTheNewAreaIsPaintedAllTheSame) {
  // Replacing Notify changes what the form already calls, since OnResize was bound to sink in
  // SetUp. The exception must end inside ProcessMessages, or the painting checked below would not
  // be reached.
  sink.Notify = [](TObject*) { throw Exception("resize handler failed"); };
  testing::internal::CaptureStderr();
  Headless().ResizeWindow(Window(), 260, 130);
  Application->ProcessMessages();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("resize handler failed"), std::string::npos) << err;
  EXPECT_EQ(form->ClientWidth(), 260);
  ExpectPicture();
}

TEST_F(FormWindowTest, MaximiseAndRestoreFollowTheWindowSystem) {
  // The headless platform is shared by the tests, and later ones expect a maximised form to fill
  // 1024 x 768. The size is therefore put back at the end; the EXPECT checks in between do not
  // stop the test before that.
  Headless().SetScreenSize({800, 600});
  form->SetWindowState(wsMaximized);
  Application->ProcessMessages();
  EXPECT_EQ(Window().ShowState(), TWindowShow::Maximized);
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_EQ(form->BoundsRect(), (TRect{0, 0, 800, 600}));
  ExpectPicture();
  form->SetWindowState(wsNormal);
  Application->ProcessMessages();
  EXPECT_EQ(form->WindowState(), wsNormal);
  // Restoring brings back the position as well as the size from before the maximising, although
  // the form's bounds were the whole screen in between.
  EXPECT_EQ(form->BoundsRect(), kStart);
  ExpectPicture();
  EXPECT_EQ(sizes, (std::vector<TSize>{{800, 600}, {200, 100}}));
  Headless().SetScreenSize({1024, 768});
}

TEST_F(FormWindowTest, TheWindowSystemMinimisingOrMaximisingIsTheFormsState) {
  Headless().ChangeShowState(Window(), TWindowShow::Minimized);
  Application->ProcessMessages();
  EXPECT_EQ(form->WindowState(), wsMinimized);
  // Minimising changes the state but is no resize.
  EXPECT_EQ(resizes, 0);
  Headless().ChangeShowState(Window(), TWindowShow::Maximized);
  Application->ProcessMessages();
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_EQ(form->BoundsRect(), (TRect{0, 0, 1024, 768}));
}

TEST(FormWindowState, AFormShownMaximisedAsksBeforeItIsMapped) {
  Headless();
  TOwned<TForm> f(new TForm(nullptr));
  f->SetWindowState(wsMaximized);
  // Makes the window without showing it. The form keeps wsMaximized as its own state meanwhile,
  // and the window is still Normal until Show passes the wish on.
  f->HandleNeeded();
  EXPECT_EQ(WindowOf(*f).ShowState(), TWindowShow::Normal);
  f->Show();
  Application->ProcessMessages();
  EXPECT_EQ(f->WindowState(), wsMaximized);
  EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 1024, 768}));
}

// ---- Exposes: presented again from the surface, painted only where damage waits --------------

struct TExposeCase {
  const char* Name;
  bool Recolour;  // the panel turned blue before the exposes: its rectangle is damage
  std::vector<TRect> Exposed;
  int Paints;  // of the form (its OnPaint)
  // Counted over the whole test, so the second, empty batch must leave it as it was.
  int Presents;
  TRect LastPresented;
};

class ExposeTest : public FormWindowTest, public ::testing::WithParamInterface<TExposeCase> {};

TEST_P(ExposeTest, PresentsWhatItNamesAndPaintsOnlyTheDamage) {
  const TExposeCase& c = GetParam();
  int paints = 0;
  TSink painted;
  painted.Notify = [&](TObject*) { ++paints; };
  form->OnPaint = painted.NotifyEvent();
  // Setting the colour only records damage; the painting waits for ProcessMessages. The exposes
  // queued next are thus handled in the same batch as the damage.
  if (c.Recolour) panel->SetColor(clBlue);
  for (const TRect& r : c.Exposed)
    Headless().ExposeRect(Window(), r);
  Application->ProcessMessages();
  EXPECT_EQ(paints, c.Paints);
  EXPECT_EQ(NewPresents(), c.Presents);
  EXPECT_EQ(Window().LastPresented(), c.LastPresented);
  EXPECT_FALSE(form->HasDamage());
  // Blue is the high byte in this order of colours, $00BBGGRR.
  const uint32_t face = c.Recolour ? 0xFF0000 : kRed;
  int wrong = 0;
  for (int y = 0; y < kStart.Height(); ++y)
    for (int x = 0; x < kStart.Width(); ++x)
      if (Window().PixelColor(x, y) != (kPanel.Contains(x, y) ? face : kFace)) ++wrong;
  EXPECT_EQ(wrong, 0);
  // Nothing is left to present: the next batch presents nothing.
  Application->ProcessMessages();
  EXPECT_EQ(NewPresents(), c.Presents);
}

constexpr TRect kAll{0, 0, 200, 100};
// Rectangles are edges in client coordinates. In ManyInOneBatch the furthest right edge is 120 and
// the furthest bottom 90, giving {0, 0, 120, 90}. In OverlappingTheDamage the panel's {10, 10, 60,
// 40} and the exposed {40, 20, 90, 40} join as {10, 10, 90, 40}. Without damage, Paints is 0: the
// surface still holds the picture and is only presented again.
INSTANTIATE_TEST_SUITE_P(
    Forms, ExposeTest,
    ::testing::Values(
        TExposeCase{"WholeWindowAfterShow", false, {kAll}, 0, 1, kAll},
        TExposeCase{"PartWithoutDamage", false, {{100, 50, 150, 90}}, 0, 1, {100, 50, 150, 90}},
        TExposeCase{
            "BeyondTheSurfaceIsCut", false, {{180, 80, 400, 300}}, 0, 1, {180, 80, 200, 100}},
        // A flood read in one batch is presented once, as the rectangle around it.
        TExposeCase{"ManyInOneBatch",
                    false,
                    {{0, 0, 5, 5}, {100, 20, 120, 30}, {50, 60, 70, 90}, {0, 0, 5, 5}},
                    0,
                    1,
                    {0, 0, 120, 90}},
        // Damage inside or overlapping what was exposed: painted, and one present for both.
        TExposeCase{"InsideTheDamage", true, {{20, 20, 30, 30}}, 1, 1, kPanel},
        TExposeCase{"OverlappingTheDamage", true, {{40, 20, 90, 40}}, 1, 1, {10, 10, 90, 40}},
        TExposeCase{"AroundTheDamage", true, {kAll}, 1, 1, kAll},
        // Far from the damage: the two presented apart, the damage first.
        TExposeCase{"FarFromTheDamage", true, {{150, 60, 200, 100}}, 1, 2, {150, 60, 200, 100}}),
    CaseName<TExposeCase>);

// A change of the whole look (the system's colours) paints everything once.
TEST_F(FormWindowTest, ARepaintEventPaintsAndPresentsTheWholeForm) {
  int paints = 0;
  TSink painted;
  painted.Notify = [&](TObject*) { ++paints; };
  form->OnPaint = painted.NotifyEvent();
  // Called directly on the window's event receiver, not queued through the platform. The damage is
  // therefore there at once, while the painting still waits for the next batch.
  Window().Events().RepaintEvent();
  EXPECT_TRUE(form->HasDamage());
  Application->ProcessMessages();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(NewPresents(), 1);
  EXPECT_EQ(Window().LastPresented(), kAll);
  ExpectPicture();
}

}  // namespace

namespace {

// ---- The window style of the form's properties -----------------------------------------------

struct TStyleCase {
  const char* Name;
  TFormBorderStyle Border;
  uint32_t Icons;
  TSize Min;
  // Zero in either direction means no limit, for the maximum too.
  TSize Max;
  // In order: the frame, then whether there is a system menu, a minimise button and a maximise
  // button, then the smallest and largest sizes.
  TWindowStyle Expected;
};

// Needs neither a form nor the headless platform, because FormWindowStyle works from the values it
// is handed.
class StyleTest : public ::testing::TestWithParam<TStyleCase> {};

TEST_P(StyleTest, MadeOfTheFormsProperties) {
  const TStyleCase& c = GetParam();
  TSizeConstraints k;
  k.SetMinWidth(c.Min.Width);
  k.SetMinHeight(c.Min.Height);
  k.SetMaxWidth(c.Max.Width);
  k.SetMaxHeight(c.Max.Height);
  EXPECT_EQ(FormWindowStyle(c.Border, c.Icons, k), c.Expected);
}

using enum TWindowFrame;
constexpr uint32_t kIcons = kDefaultBorderIcons;
// The border style can overrule the icons: dialogs and tool windows lose both buttons though
// kIcons asks for them, and bsNone loses the system menu too. Without a system menu the buttons go
// as well. In MinimumAboveMaximum the width limits 300 and 200 become 300 and 300, while the
// heights -4 and 10 become 0 and 10.
INSTANTIATE_TEST_SUITE_P(
    Forms, StyleTest,
    ::testing::Values(
        TStyleCase{"Sizeable", bsSizeable, kIcons, {}, {}, {Sizeable, true, true, true, {}, {}}},
        TStyleCase{"Single", bsSingle, kIcons, {}, {}, {Fixed, true, true, true, {}, {}}},
        TStyleCase{"Dialog", bsDialog, kIcons, {}, {}, {Dialog, true, false, false, {}, {}}},
        TStyleCase{"Tool", bsToolWindow, kIcons, {}, {}, {Tool, true, false, false, {}, {}}},
        TStyleCase{"SizeableTool",
                   bsSizeToolWin,
                   kIcons,
                   {},
                   {},
                   {SizeableTool, true, false, false, {}, {}}},
        TStyleCase{"NoFrame", bsNone, kIcons, {}, {}, {NoFrame, false, false, false, {}, {}}},
        TStyleCase{"NoSystemMenuNoButtons",
                   bsSizeable,
                   biMinimize | biMaximize,
                   {},
                   {},
                   {Sizeable, false, false, false, {}, {}}},
        TStyleCase{"MinimiseOnly",
                   bsSingle,
                   biSystemMenu | biMinimize,
                   {},
                   {},
                   {Fixed, true, true, false, {}, {}}},
        TStyleCase{"Limits",
                   bsSizeable,
                   kIcons,
                   {100, 50},
                   {400, 0},
                   {Sizeable, true, true, true, {100, 50}, {400, 0}}},
        // A maximum below the minimum is raised to it; a negative limit is none.
        TStyleCase{"MinimumAboveMaximum",
                   bsSizeable,
                   kIcons,
                   {300, -4},
                   {200, 10},
                   {Sizeable, true, true, true, {300, 0}, {300, 10}}}),
    CaseName<TStyleCase>);

TEST(FormStyle, ToldBeforeTheFirstShowAndOnEveryChange) {
  Headless();
  TOwned<TForm> f(new TForm(nullptr));
  f->SetBorderStyle(bsDialog);
  f->HandleNeeded();
  THeadlessWindow& w = WindowOf(*f);
  // Creating the window tells it the style once, with the border style set beforehand already in
  // it; showing it must not tell it again.
  EXPECT_EQ(w.StyleCount(), 1);
  EXPECT_EQ(w.Style().Frame, TWindowFrame::Dialog);
  f->Show();
  EXPECT_EQ(w.StyleCount(), 1);
  f->SetBorderStyle(bsDialog);
  f->SetBorderIcons(kDefaultBorderIcons | biHelp);  // the same style
  EXPECT_EQ(w.StyleCount(), 1);
  f->SetBorderStyle(bsSizeable);
  f->SetBorderIcons(biSystemMenu);
  f->Constraints().SetMaxWidth(500);
  // Three real changes (border style, icons, widest size) on top of the first telling make four.
  // Each reaches the window at once, without a batch of messages.
  EXPECT_EQ(w.StyleCount(), 4);
  EXPECT_EQ(w.Style(), (TWindowStyle{TWindowFrame::Sizeable, true, false, false, {}, {500, 0}}));
  // A fixed frame is not resized by a person.
  f->SetBorderStyle(bsSingle);
  // Taken after the change to the fixed frame, so that only the resize attempted next could make a
  // difference.
  const TRect before = f->BoundsRect();
  Headless().ResizeWindow(w, 400, 400);
  Application->ProcessMessages();
  EXPECT_EQ(f->BoundsRect(), before);
}

TEST(FormStyle, PropertiesAreStreamedWithTheirClassicDefaults) {
  Headless();
  TOwned<TForm> f(new TForm(nullptr));
  f->SetName("Plain");
  // The binary form is turned into text so that property names can be looked for. The search is
  // for a part of the text, so the form's own name must not contain any of them.
  const std::string plain = ObjectBinaryToText(WriteRootComponent(*f));
  for (const char* name : {"BorderStyle", "BorderIcons", "WindowState", "Constraints", "Align"})
    EXPECT_EQ(plain.find(name), std::string::npos) << name << " written at its default:\n" << plain;
  // Each property is moved off its default, as only then is it expected in the stream.
  f->SetBorderStyle(bsSizeToolWin);
  f->SetBorderIcons(biSystemMenu | biMaximize);
  f->SetWindowState(wsMaximized);
  f->Constraints().SetMinWidth(120);
  f->Constraints().SetMaxHeight(400);
  const std::string bytes = WriteRootComponent(*f);
  const std::string text = ObjectBinaryToText(bytes);
  EXPECT_NE(text.find("BorderStyle = bsSizeToolWin"), std::string::npos) << text;
  // A set is written as the names of its members, leaving out biMinimize, which the default icons
  // include.
  EXPECT_NE(text.find("BorderIcons = [biSystemMenu, biMaximize]"), std::string::npos) << text;
  EXPECT_NE(text.find("WindowState = wsMaximized"), std::string::npos) << text;
  // A fresh form starts from the defaults, so the values checked below can have come only from the
  // stream. It is read from the binary bytes, not from the text.
  TOwned<TForm> back(new TForm(nullptr));
  ReadRootComponent(*back, bytes);
  EXPECT_EQ(back->BorderStyle(), bsSizeToolWin);
  EXPECT_EQ(back->BorderIcons(), biSystemMenu | biMaximize);
  EXPECT_EQ(back->WindowState(), wsMaximized);
  EXPECT_EQ(back->Constraints().MinWidth(), 120);
  EXPECT_EQ(back->Constraints().MaxHeight(), 400);
}

}  // namespace

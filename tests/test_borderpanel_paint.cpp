// The border panel's two colour steps, and its painted border checked pixel by pixel on the
// headless backend.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "component/borderpanel.h"
#include "component/borderpanel_rows.h"
#include "framework/forms.h"
#include "framework/panels.h"
#include "platform/headless/headless.h"
#include "tests/border_picture.h"
#include "tests/borderpanel_fixture.h"
#include "tests/headless_support.h"

namespace {

// ---- Colour steps -----------------------------------------------------------------------------

TEST(ColourSteps, DarkerStepFromAmountAndWidth) {
  struct Case {
    int32_t Amount, Width;
    TGraphicsColor Result;
  };
  const Case cases[] = {
      {9, 6, 0xB7B7B7},    {20, 6, 0xACACAC},
      {2, 12, 0xBABABA},   {6, 12, 0xBABABA},
      {1, 6, 0xBABABA},    {3, 12, 0xBCBCBC},
      {300, 6, 0x000000},  {-1, 6, 0xC0C0C0},
      {-300, 0, 0xC0C0C0}, {20, 419, 0xACACAC},
      {20, 420, 0xABABAB}, {0, 6, 0xC0C0C0},  // no quotient: darkens by nothing
      {0, 0, 0xC0C0C0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DarkenColor(0xC0C0C0, c.Amount, c.Width), c.Result)
        << "amount " << c.Amount << " width " << c.Width;
}

TEST(ColourSteps, ChannelEdges) {
  struct Case {
    const char* What;
    TGraphicsColor Got, Expected;
  };
  const Case cases[] = {
      {"lighten 0/251/252", LightenColor(0xFCFBFA, 9), 0xFFFEFD},
      {"lighten black", LightenColor(clBlack, 9), 0x030303},
      {"lighten white", LightenColor(clWhite, 9), 0xFFFFFF},
      {"lighten 253 254 255", LightenColor(0xFFFEFD, 9), 0xFFFFFF},
      {"lighten drops the top byte", LightenColor(0x01C0C0C0, 9), 0xC3C3C3},
      {"darken equal to and one above the step", DarkenColor(0x0A0B09, 9, 6), 0x010200},
      {"darken drops the top byte", DarkenColor(0x7FC0C0C0, -1, 6), 0xC0C0C0},
      {"darken per channel", DarkenColor(0x102030, 0x10, 0), 0x001020},
      {"lighten a system colour", LightenColor(clBtnFace, 9), 0xF3F3F3},
      {"darken a system colour", DarkenColor(cl3DLight, 9, 6), 0xDADADA},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.Got, c.Expected) << c.What;
}

TEST(ColourSteps, LighterStepIgnoresItsAmount) {
  for (int32_t amount : {0, -1, 1, 3, 9, 10, 1000, INT32_MIN, INT32_MAX})
    EXPECT_EQ(LightenColor(0x00102030, amount), 0x00132333u) << amount;
}

TEST(ColourSteps, RepeatedStepsResolveASystemColourOnlyOnce) {
  // A second step starts from the plain result of the first.
  TGraphicsColor c = clBtnFace;
  for (int k = 1; k <= 6; ++k) {
    c = LightenColor(c, 9);
    const uint32_t channel = std::min(255, 0xF0 + 3 * k);
    EXPECT_EQ(c, channel | channel << 8 | channel << 16) << k;
  }
  TGraphicsColor d = clBtnFace;
  for (int k = 1; k <= 30; ++k) {
    d = DarkenColor(d, 9, 6);
    const uint32_t channel = std::max(0, 0xF0 - 9 * k);
    EXPECT_EQ(d, channel | channel << 8 | channel << 16) << k;
  }
}

// ---- Painting ---------------------------------------------------------------------------------

class BorderPaintTest : public BorderPanelTest {
 protected:
  // A panel at (10, 10) on a form whose face is $C0C0C0, painted through Repaint.
  TBorderPanel* Panel(int w, int h, int borderWidth) {
    TBorderPanel* p = NewPanel(w, h, kX, kY);
    p->SetColor(0xC0C0C0);
    p->SetBorderWidthNew(borderWidth);
    Application->ProcessMessages();
    return p;
  }

  // Compares the panel's rectangle with the expected picture and checks that nothing around it
  // was touched.
  void ExpectPicture(const TExpectedBorder& e) {
    int wrong = 0;
    for (int y = 0; y < Form->Height(); ++y)
      for (int x = 0; x < Form->Width(); ++x) {
        const bool inside = x >= kX && x < kX + e.W && y >= kY && y < kY + e.H;
        const TGraphicsColor expected = inside ? e.At(x - kX, y - kY) : 0xF0F0F0;
        const TGraphicsColor got = Window().PixelColor(x, y);
        if (got != expected && ++wrong <= 10)
          ADD_FAILURE() << "pixel (" << x - kX << ", " << y - kY << ") of the panel is " << std::hex
                        << got << ", expected " << expected;
      }
    EXPECT_EQ(wrong, 0);
  }

  static constexpr int kX = 10;
  static constexpr int kY = 10;
};

TEST_F(BorderPaintTest, RaisedBorderOfSixRings) {
  TBorderPanel* p = Panel(100, 60, 6);
  p->Repaint();
  TExpectedBorder e;
  // Ring 0 first: the outermost ring has taken the most steps.
  e.First = Grey({0xD2, 0xCF, 0xCC, 0xC9, 0xC6, 0xC3});
  e.Second = Grey({0x8A, 0x93, 0x9C, 0xA5, 0xAE, 0xB7});
  ExpectPicture(e);
}

TEST_F(BorderPaintTest, SunkenBorderSwapsTheSides) {
  TBorderPanel* p = Panel(100, 60, 6);
  p->SetBorderDirection(bdDown);
  TExpectedBorder e;
  e.First = Grey({0x8A, 0x93, 0x9C, 0xA5, 0xAE, 0xB7});
  e.Second = Grey({0xD2, 0xCF, 0xCC, 0xC9, 0xC6, 0xC3});
  ExpectPicture(e);
}

TEST_F(BorderPaintTest, LampIsDarkerOnAllSidesInEitherDirection) {
  for (TBorderDirection d : {bdUp, bdDown}) {
    TBorderPanel* p = Panel(100, 60, 6);
    p->SetMode(MLed);
    p->SetBorderDirection(d);
    TExpectedBorder e;
    e.First = e.Second = Grey({0x8A, 0x93, 0x9C, 0xA5, 0xAE, 0xB7});
    ExpectPicture(e);
    p->Free();
    Application->ProcessMessages();
  }
}

TEST_F(BorderPaintTest, FramesTakeTheOuterAndInnerRings) {
  TBorderPanel* p = Panel(100, 60, 6);
  p->SetBorderFrameShow(true);
  p->SetBorderInnerFrameShow(true);
  TExpectedBorder e;
  e.OuterFrame = clBlack;
  e.InnerFrame = clBlack;
  e.FirstGraded = 1;
  e.First = Grey({0xCC, 0xC9, 0xC6, 0xC3});
  e.Second = Grey({0x9C, 0xA5, 0xAE, 0xB7});
  ExpectPicture(e);
  EXPECT_EQ(Window().PixelColor(kX + 99, kY + 1), clBlack) << "ring 1's top row ends at x = 98";
}

TEST_F(BorderPaintTest, LitLampOfTheDemonstration) {
  TBorderPanel* p = Panel(100, 60, 12);
  p->SetMode(MLed);
  p->SetColor(clYellow);
  p->SetBorderDark(6);
  Application->ProcessMessages();
  TExpectedBorder e;
  e.B = 12;
  e.Face = clYellow;
  for (int steps = 12; steps >= 1; --steps) {
    const uint32_t v = 255 - 6 * steps;
    e.First.push_back(v | v << 8);
  }
  e.Second = e.First;
  ExpectPicture(e);
  EXPECT_EQ(e.First.front(), 0x0000B7B7u);
  EXPECT_EQ(e.First.back(), 0x0000F9F9u);
}

// Small border widths with and without each frame: the ring model decides every pixel.
TEST_F(BorderPaintTest, NarrowBordersWithFrames) {
  struct Case {
    int B;
    bool Outer, Inner;
  };
  const Case cases[] = {{0, false, false}, {0, true, false}, {0, false, true}, {0, true, true},
                        {1, false, false}, {1, true, false}, {1, false, true}, {1, true, true},
                        {2, false, false}, {2, true, false}, {2, false, true}, {2, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "B " << c.B << " outer " << c.Outer << " inner " << c.Inner);
    TBorderPanel* p = Panel(40, 30, c.B);
    p->SetColBorderFrame(clRed);
    p->SetColInnerFrame(clBlue);
    p->SetBorderFrameShow(c.Outer);
    p->SetBorderInnerFrameShow(c.Inner);
    TExpectedBorder e;
    e.W = 40;
    e.H = 30;
    e.B = c.B;
    if (c.Outer) e.OuterFrame = clRed;
    if (c.Inner) e.InnerFrame = clBlue;
    e.FirstGraded = c.Outer ? 1 : 0;
    const int innermost = c.B - 1 - (c.Inner ? 1 : 0);
    for (int k = e.FirstGraded; k <= innermost; ++k) {
      const int steps = c.B - (c.Inner ? 1 : 0) - k;
      const uint32_t l = std::min(255, 0xC0 + 3 * steps), d = std::max(0, 0xC0 - 9 * steps);
      e.First.push_back(l | l << 8 | l << 16);
      e.Second.push_back(d | d << 8 | d << 16);
    }
    ExpectPicture(e);
    p->Free();
    Application->ProcessMessages();
  }
}

TEST_F(BorderPaintTest, StepsSaturateAtWhiteAndBlack) {
  struct Case {
    uint32_t Face;
    int32_t Dark;
    std::vector<TGraphicsColor> Lighter, Darker;  // ring 0 first
  };
  const Case cases[] = {
      {0xF0, 100, Grey({255, 255, 252, 249, 246, 243}), Grey({0, 0, 0, 0, 40, 140})},
      {0xC0, 100, Grey({0xD2, 0xCF, 0xCC, 0xC9, 0xC6, 0xC3}), Grey({0, 0, 0, 0, 0, 92})},
  };
  for (const Case& c : cases) {
    TBorderPanel* p = Panel(100, 60, 6);
    p->SetColor(c.Face | c.Face << 8 | c.Face << 16);
    p->SetBorderDark(c.Dark);
    Application->ProcessMessages();
    TExpectedBorder e;
    e.Face = c.Face | c.Face << 8 | c.Face << 16;
    e.First = c.Lighter;
    e.Second = c.Darker;
    ExpectPicture(e);
    p->Free();
    Application->ProcessMessages();
  }
}

TEST_F(BorderPaintTest, NegativeOrZeroDarkAmountLeavesTheDarkerSideUngraded) {
  for (int32_t dark : {-1, -100, 0}) {
    TBorderPanel* p = Panel(100, 60, 6);
    p->SetBorderDark(dark);
    TExpectedBorder e;
    e.First = Grey({0xD2, 0xCF, 0xCC, 0xC9, 0xC6, 0xC3});
    e.Second = Grey({0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0});
    ExpectPicture(e);
    p->Free();
    Application->ProcessMessages();
  }
}

TEST_F(BorderPaintTest, AnyLightAmountPaintsTheSamePicture) {
  TBorderPanel* p = Panel(100, 60, 6);
  std::vector<uint32_t> reference(Window().Surface().Data, Window().Surface().Data + 400 * 300);
  for (int32_t light : {0, 100, -5, INT32_MAX}) {
    p->SetBorderLight(light);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), Window().Surface().Data)) << light;
  }
}

TEST_F(BorderPaintTest, SystemColourFaceIsResolvedForTheRingsAndTheInterior) {
  TBorderPanel* p = NewPanel(100, 60, kX, kY);
  p->SetColor(cl3DLight);  // $E3E3E3 in the default scheme
  Application->ProcessMessages();
  TExpectedBorder e;
  e.Face = 0xE3E3E3;
  for (int steps = 6; steps >= 1; --steps) {
    const uint32_t l = std::min(255, 0xE3 + 3 * steps), d = 0xE3 - 9 * steps;
    e.First.push_back(l | l << 8 | l << 16);
    e.Second.push_back(d | d << 8 | d << 16);
  }
  ExpectPicture(e);
}

TEST_F(BorderPaintTest, PanelShrunkBelowItsBorderStaysInsideItsRectangle) {
  TBorderPanel* p = Panel(100, 60, 25);
  p->SetBounds(kX, kY, 30, 20);
  Application->ProcessMessages();
  p->Repaint();
  for (int y = 0; y < Form->Height(); ++y)
    for (int x = 0; x < Form->Width(); ++x) {
      const bool inside = x >= kX && x < kX + 30 && y >= kY && y < kY + 20;
      if (!inside) {
        ASSERT_EQ(Window().PixelColor(x, y), 0xF0F0F0u) << x << "," << y;
      }
    }
  // Rings cross; ring 0's second pass is drawn last and owns the right column: 25 darker steps
  // of 9 from $C0.
  EXPECT_EQ(Window().PixelColor(kX + 29, kY + 10), 0u);
  EXPECT_EQ(Window().PixelColor(kX + 0, kY + 10), 0xFFFFFFu) << "25 lighter steps saturate";
}

TEST_F(BorderPaintTest, HugeBorderOnAHugeThenTinyPanelPaintsQuickly) {
  TBorderPanel* p = NewPanel(100, 60, kX, kY);
  p->SetBounds(kX, kY, 2000000000, 2000000000);
  p->SetBorderWidthNew(1000000000);
  p->SetBounds(kX, kY, 20, 20);
  p->Repaint();  // a hang here is the fault
  EXPECT_EQ(p->GetBorderWidthNew(), 1000000000);
}

// A huge panel with a huge border, left huge: only the rings that cross the form are drawn, each
// in the colour its steps from the face give. A hang here is the fault.
TEST_F(BorderPaintTest, HugeBorderOnAHugePanelPaintsOnlyWhatIsVisible) {
  TBorderPanel* p = Panel(100, 60, 6);
  p->SetBounds(kX, kY, 2000000000, 2000000000);
  p->SetBorderWidthNew(999999999);
  ASSERT_EQ(p->GetBorderWidthNew(), 999999999);
  p->Repaint();
  // Ring k (0 outermost) has taken 999999999 - k steps: the lighter side is white, the darker
  // black, all the way across the form.
  for (int k : {0, 1, 50, 200}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Window().PixelColor(kX + k, kY + 250), 0xFFFFFFu);  // left column of ring k
    EXPECT_EQ(Window().PixelColor(kX + 250, kY + k), 0xFFFFFFu);  // top row of ring k
  }
  // Sunken, the left side takes the darker steps: black.
  p->SetBorderDirection(bdDown);
  EXPECT_EQ(Window().PixelColor(kX + 3, kY + 250), 0u);
}

// Geometry at the limits of int saturates: no overflow (UBSan watches), nothing drawn where
// nothing can be seen, and painting costs at most the pixels in reach.
TEST_F(BorderPaintTest, BoundsAndBevelsAtTheLimits) {
  auto* far = new TPanel(Form.get());
  far->SetParent(Form.get());
  far->SetBounds(2147483600, 10, 1000, 1000);
  EXPECT_EQ(far->BoundsRect().Right, std::numeric_limits<int>::max());
  auto* bevels = new TPanel(Form.get());
  bevels->SetParent(Form.get());
  bevels->SetBounds(20, 20, 100, 60);
  bevels->SetBevelWidth(1500000000);
  bevels->SetBevelInner(bvRaised);
  Application->ProcessMessages();
  bevels->Repaint();
  // Every pixel of the panel is a bevel pixel: the outer bevel fills it from both sides.
  EXPECT_EQ(Window().PixelColor(20, 20), 0xFFFFFFu);
  EXPECT_EQ(Window().PixelColor(20 + 99, 20 + 59), 0xA0A0A0u);
  bevels->SetBevelWidth(2147483647);
  bevels->SetBevelInner(bvNone);
  Application->ProcessMessages();
  bevels->Repaint();
  EXPECT_EQ(Window().PixelColor(20, 20), 0xFFFFFFu);
}

TEST_F(BorderPaintTest, CaptionIsDrawnOverTheFaceInsideTheBorder) {
  TBorderPanel* p = Panel(100, 60, 6);
  p->SetCaption("BorderPanel1");
  Application->ProcessMessages();
  int text = 0;
  for (int y = 6; y < 54; ++y)
    for (int x = 6; x < 94; ++x)
      if (Window().PixelColor(kX + x, kY + y) != 0xC0C0C0) ++text;
  EXPECT_GT(text, 40) << "the caption shows in the interior";
  // The rings are unchanged by the caption.
  EXPECT_EQ(Window().PixelColor(kX + 0, kY + 30), 0xD2D2D2u);
  EXPECT_EQ(Window().PixelColor(kX + 99, kY + 30), 0x8A8A8Au);
}

// A panel whose look is painted row by row leaves the pixels the general way leaves: drawing the
// caption over an erased background, then the frames and the rings over it. An OnPaint handler
// that draws nothing sends a paint the general way. Each paint starts from a buffer of noise, so
// a pixel the row painter forgot shows.
class RowPaintTest : public BorderPanelTest {
 protected:
  std::string Dump(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, TControl& c) {
    std::string out = "\n";
    const int stride = Form->Surface().Width;
    for (int y = std::max(0, c.Top()); y < std::min(c.Top() + c.Height(), 300); ++y) {
      for (int x = std::max(0, c.Left()); x < std::min(c.Left() + c.Width(), 400); ++x) {
        const size_t k = static_cast<size_t>(y * stride + x);
        out += a[k] == b[k] ? "." : "X";
      }
      out += "\n";
    }
    return out;
  }
  void Noise(uint32_t seed) {
    const TPixelBuffer& b = Form->Surface();
    for (int y = 0; y < b.Height; ++y)
      for (int x = 0; x < b.Width; ++x)
        b.At(x, y) = (seed + static_cast<uint32_t>(y * 7919 + x) * 2654435761u) & 0xFFFFFF;
  }
  std::vector<uint32_t> Picture() {
    const TPixelBuffer& b = Form->Surface();
    std::vector<uint32_t> out;
    for (int y = 0; y < b.Height; ++y)
      out.insert(out.end(), b.Row(y), b.Row(y) + b.Width);
    return out;
  }
};

class RowPaintBothStoresTest : public RowPaintTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RowPaintTest::SetUp();
    SetWidePixelStores(GetParam());
  }
  void TearDown() override { SetWidePixelStores(true); }
};

TEST_P(RowPaintBothStoresTest, RowsGiveThePixelsOfTheGeneralWay) {
  std::mt19937 rng(77);
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  auto colour = [&]() -> TGraphicsColor {
    switch (rng() % 5) {
      case 0:
        return SYS_COLOR_BASE + static_cast<TGraphicsColor>(pick(0, 30));
      case 1:
        return rng() % 2 ? 0xFFFFFF : 0x000000;
      case 2:
        return 0x010203 * static_cast<TGraphicsColor>(pick(0, 85));
      default:
        return rng() & 0xFFFFFF;
    }
  };
  const std::vector<std::string> captions = {"",       "BorderPanel1", "W",
                                             "gÄy ?!", "Hi there",     std::string(300, 'x')};
  TBorderPanel* p = NewPanel();
  TSink sink;  // draws nothing
  const TNotifyEvent nothing = sink.NotifyEvent();
  int rowPainted = 0;
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    p->OnPaint = {};
    const int w = pick(0, 10) == 0 ? pick(1, 12) : pick(12, 140);
    const int h = pick(0, 10) == 0 ? pick(1, 12) : pick(12, 100);
    const int border = pick(0, 12) == 0 ? pick(13, 70) : pick(0, 12);
    p->SetBounds(pick(-40, 380), pick(-40, 280), w, h);
    p->SetBorderWidthNew(border);
    if (rng() % 8 == 0) p->SetBounds(p->Left(), p->Top(), pick(1, 30), pick(1, 30));
    p->SetMode(static_cast<TComponentMode>(pick(0, 2)));
    p->SetBorderDirection(rng() % 2 ? bdUp : bdDown);
    p->SetBorderFrameShow(rng() % 3 == 0);
    p->SetBorderInnerFrameShow(rng() % 3 == 0);
    p->SetShowFocusFrame(rng() % 2 == 0);
    p->SetColBorderFrame(colour());
    p->SetColInnerFrame(colour());
    p->SetColFocusFrame(colour());
    p->SetBorderDark(pick(-3, 40));
    p->SetBorderLight(pick(-3, 40));
    p->SetColor(colour());
    p->Font().SetColor(colour());
    p->SetCaption(captions[rng() % captions.size()]);
    p->SetAlignment(static_cast<TAlignment>(pick(0, 2)));
    p->SetEnabled(rng() % 10 != 0);
    if (rng() % 3 == 0)
      p->SetFocus();
    else
      Form->SetActiveControl(nullptr);
    if (rng() % 20 == 0) p->SetBevelOuter(bvRaised);
    const bool partial = rng() % 2 == 0;
    const TRect damage =
        TRect::FromBounds(pick(-10, 390), pick(-10, 290), pick(1, 120), pick(1, 90));
    auto paint = [&] {
      Application->ProcessMessages();
      Noise(static_cast<uint32_t>(i));
      if (partial) {
        Form->InvalidateRect(damage);
        Form->PaintDamage();
      } else {
        p->Repaint();
      }
      return Picture();
    };
    const std::vector<uint32_t> rows = paint();
    p->OnPaint = nothing;
    const std::vector<uint32_t> general = paint();
    if (rows != general) {
      size_t k = 0;
      while (rows[k] == general[k])
        ++k;
      const int stride = Form->Surface().Width;
      FAIL() << p->Width() << " x " << p->Height() << " at " << p->Left() << ", " << p->Top()
             << ", border " << p->GetBorderWidthNew() << ", caption '" << p->Caption()
             << "': first difference at (" << static_cast<int>(k) % stride - p->Left() << ", "
             << static_cast<int>(k) / stride - p->Top() << ") of the panel, " << std::hex << rows[k]
             << " where the general way gives " << general[k] << Dump(rows, general, *p);
    }
    p->SetBevelOuter(bvNone);
    const int b = p->GetBorderWidthNew();
    rowPainted += b >= 1 && p->Width() > 2 * b && p->Height() > 2 * b;
  }
  EXPECT_GT(rowPainted, 1000);  // the row painter's cases are well covered
}

// A caption whose pixels are too many to be had in a box (a huge font) leaves the rows to the
// general way, which draws it glyph by glyph: the same pixels either way, the caption among them.
TEST_F(RowPaintTest, ACaptionTooLargeForABoxIsPaintedTheGeneralWay) {
  TBorderPanel* p = NewPanel();
  p->SetBounds(20, 30, 300, 200);
  p->SetBorderWidthNew(6);
  p->SetCaption("BorderPanel1");
  p->Font().SetHeight(-400);
  TSink sink;
  auto paint = [&](TNotifyEvent onPaint) {
    p->OnPaint = onPaint;
    Application->ProcessMessages();
    Noise(5);
    p->Repaint();
    return Picture();
  };
  const std::vector<uint32_t> first = paint({});
  const std::vector<uint32_t> general = paint(sink.NotifyEvent());
  EXPECT_EQ(first, general) << Dump(first, general, *p);
  int text = 0;
  for (int y = 40; y < 220; ++y)
    for (int x = 30; x < 310; ++x)
      text += Window().PixelColor(x, y) == 0;  // the caption's full coverage, in clWindowText
  EXPECT_GT(text, 100);
}

// Wide: the widest stores the processor has (the plain ones where it has no others); plain: the
// stores of every processor.
INSTANTIATE_TEST_SUITE_P(Stores, RowPaintBothStoresTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& stores) {
                           return stores.param ? "Wide" : "Plain";
                         });

}  // namespace

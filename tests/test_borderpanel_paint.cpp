// SPDX-License-Identifier: MIT
// The border panel's two colour steps, and its painted border checked pixel by pixel on the
// headless backend.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "component/borderpanel.h"
#include "framework/forms.h"
#include "framework/panels.h"
#include "platform/headless/headless.h"
#include "tests/border_picture.h"
#include "tests/borderpanel_fixture.h"
#include "tests/headless_support.h"

using namespace bp;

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

// A border of a thousand million rings left on a panel of 20 x 20: the rings that can reach its
// 400 pixels are drawn, clipped to them, and no others.
TEST_F(BorderPaintTest, HugeBorderOnAHugeThenTinyPanelCostsOnlyItsPixels) {
  TBorderPanel* p = NewPanel(100, 60, kX, kY);
  p->SetBounds(kX, kY, 2000000000, 2000000000);
  p->SetBorderWidthNew(1000000000);
  p->SetBounds(kX, kY, 20, 20);
  ASSERT_EQ(p->GetBorderWidthNew(), 1000000000);
  Application->ProcessMessages();
  const uint64_t before = TCanvas::Work();
  p->Repaint();
  // The erase, and on each of the two passes 20 rings of two lines of at most 20 pixels.
  EXPECT_LE(TCanvas::Work() - before, 401u + 2 * 20 * 2 * 21);
  // Every step saturates: the top-left sides are white, the bottom-right ones (drawn last, and
  // owning the right column) black; nothing around the panel is touched.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool inside = x >= kX && x < kX + 20 && y >= kY && y < kY + 20;
      const TGraphicsColor got = Window().PixelColor(x, y);
      if (!inside)
        ASSERT_EQ(got, 0xF0F0F0u) << x << "," << y;
      else
        ASSERT_TRUE(got == 0xFFFFFF || got == 0) << std::hex << got << " at " << x << "," << y;
    }
  for (int y = 0; y < 20; ++y)
    EXPECT_EQ(Window().PixelColor(kX + 19, kY + y), 0u) << y;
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

// ---- The lines the rings are drawn with ---------------------------------------------------------

// The lines a panel of W x H asks its canvas for: frames as four lines from the top-left corner
// round, a ring's top and left sides from its bottom-left corner up and along, its bottom and
// right sides from its top-right corner down and back.
struct TExpectedLines {
  int W, H;
  std::vector<TCanvasLine> Lines{};

  TExpectedLines& Frame(TGraphicsColor c, int width, const TRect& r) {
    const TPoint corners[] = {{r.Left, r.Top},
                              {r.Right - 1, r.Top},
                              {r.Right - 1, r.Bottom - 1},
                              {r.Left, r.Bottom - 1},
                              {r.Left, r.Top}};
    for (int i = 0; i < 4; ++i)
      Lines.push_back({c, width, corners[i], corners[i + 1]});
    return *this;
  }
  // Rings from first down to last, each in its colour of colours.
  TExpectedLines& TopLeft(int first, int last, std::vector<TGraphicsColor> colours) {
    for (int k = first, i = 0; k >= last; --k, ++i) {
      Lines.push_back({colours[i], 1, {k, H - 1 - k}, {k, k}});
      Lines.push_back({colours[i], 1, {k, k}, {W - k, k}});
    }
    return *this;
  }
  TExpectedLines& BottomRight(int first, int last, std::vector<TGraphicsColor> colours) {
    for (int k = first, i = 0; k >= last; --k, ++i) {
      Lines.push_back({colours[i], 1, {W - 1 - k, k}, {W - 1 - k, H - 1 - k}});
      Lines.push_back({colours[i], 1, {W - 1 - k, H - 1 - k}, {k, H - 1 - k}});
    }
    return *this;
  }
};

std::string Describe(const std::vector<TCanvasLine>& lines) {
  std::ostringstream out;
  out << std::hex;
  for (const TCanvasLine& l : lines)
    out << "\n  " << l.Color << " w" << l.Width << " (" << std::dec << l.From.X << ", " << l.From.Y
        << ") -> (" << l.To.X << ", " << l.To.Y << ")" << std::hex;
  return out.str();
}

// The canvas is asked for each frame, then ring by ring, innermost first, for the pen colour of
// the ring's side and its two lines: all top-left sides, then all bottom-right ones. Rings that
// lie wholly outside the clip are not asked for.
TEST_F(BorderPaintTest, RingsAreDrawnAsPenColourAndLinesRingByRing) {
  const auto light = Grey({0xC3, 0xC6, 0xC9}), dark = Grey({0xB7, 0xAE, 0xA5});
  auto wide = [](TBorderPanel& p) {
    p.SetBounds(kX, kY, 40, 30);
    p.SetBorderWidthNew(6);
  };
  struct Case {
    const char* Name;
    std::function<void(TBorderPanel&)> Set;
    std::optional<TRect> Damage;  // form coordinates; the whole panel without
    TExpectedLines Expected;
  };
  Case cases[] = {
      {"raised",
       [](TBorderPanel&) {},
       {},
       TExpectedLines{16, 12}.TopLeft(2, 0, light).BottomRight(2, 0, dark)},
      {"sunk",
       [](TBorderPanel& p) { p.SetBorderDirection(bdDown); },
       {},
       TExpectedLines{16, 12}.TopLeft(2, 0, dark).BottomRight(2, 0, light)},
      {"lamp",
       [](TBorderPanel& p) { p.SetMode(MLed); },
       {},
       TExpectedLines{16, 12}.TopLeft(2, 0, dark).BottomRight(2, 0, dark)},
      {"focus frame",
       [](TBorderPanel& p) {
         p.SetMode(MButton);
         p.SetShowFocusFrame(true);
         p.SetColFocusFrame(clYellow);
         p.SetFocus();
       },
       {},
       TExpectedLines{16, 12}
           .Frame(clYellow, 3, {0, 0, 16, 12})
           .TopLeft(2, 1, light)
           .BottomRight(2, 1, dark)},
      {"border frame",
       [](TBorderPanel& p) {
         p.SetColBorderFrame(clRed);
         p.SetBorderFrameShow(true);
       },
       {},
       TExpectedLines{16, 12}
           .Frame(clRed, 1, {0, 0, 16, 12})
           .TopLeft(2, 1, light)
           .BottomRight(2, 1, dark)},
      {"inner frame",
       [](TBorderPanel& p) {
         p.SetColInnerFrame(clBlue);
         p.SetBorderInnerFrameShow(true);
       },
       {},
       TExpectedLines{16, 12}
           .Frame(clBlue, 1, {2, 2, 14, 10})
           .TopLeft(1, 0, light)
           .BottomRight(1, 0, dark)},
      // A border of six on 40 x 30. The top rows of the middle: only rings 0 to 2 cross them.
      {"clip across the top rows", wide, TRect::FromBounds(kX + 15, kY, 10, 3),
       TExpectedLines{40, 30}
           .TopLeft(2, 0, Grey({0xCC, 0xCF, 0xD2}))
           .BottomRight(2, 0, Grey({0x9C, 0x93, 0x8A}))},
      // The right-hand columns 37 and 38: rings 2 and 1.
      {"clip across two right columns", wide, TRect::FromBounds(kX + 37, kY + 10, 2, 5),
       TExpectedLines{40, 30}
           .TopLeft(2, 1, Grey({0xCC, 0xCF}))
           .BottomRight(2, 1, Grey({0x9C, 0x93}))},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBorderPanel* p = Panel(16, 12, 3);
    c.Set(*p);
    Application->ProcessMessages();
    std::vector<TCanvasLine> lines;
    p->Canvas().SetTrace(&lines);
    if (c.Damage) {
      Form->InvalidateRect(*c.Damage);
      Form->PaintDamage();
    } else {
      p->Repaint();
    }
    p->Canvas().SetTrace(nullptr);
    EXPECT_EQ(lines, c.Expected.Lines)
        << "asked for" << Describe(lines) << "\nexpected" << Describe(c.Expected.Lines);
    p->Free();
    Application->ProcessMessages();
  }
}

// ---- Every pixel written
// --------------------------------------------------------------------------

// Whatever the buffer held before, a paint leaves the same pixels: the erase, the panel's own
// painting and the rings together write every pixel of the clip, whichever of them the erase
// leaves to the rings. Each case is painted whole and through damage at each edge, over two
// kinds of noise and over a plain buffer.
class PaintOverNoiseTest : public BorderPanelTest {
 protected:
  void Noise(uint32_t seed) {
    const TPixelBuffer& b = Form->Surface();
    for (int y = 0; y < b.Height; ++y)
      for (int x = 0; x < b.Width; ++x)
        b.At(x, y) =
            seed == 0 ? 0 : (seed + static_cast<uint32_t>(y * 7919 + x) * 2654435761u) & 0xFFFFFF;
  }
  std::vector<uint32_t> Picture() {
    const TPixelBuffer& b = Form->Surface();
    std::vector<uint32_t> out;
    for (int y = 0; y < b.Height; ++y)
      out.insert(out.end(), b.Row(y), b.Row(y) + b.Width);
    return out;
  }
};

TEST_F(PaintOverNoiseTest, EveryPixelOfTheClipIsWrittenWhateverWasThere) {
  TSink sink;  // an OnPaint that draws nothing
  struct Case {
    const char* Name;
    int W, H, B;
    std::function<void(TBorderPanel&)> Set;
  };
  const Case cases[] = {
      {"rings alone", 60, 40, 6, [](TBorderPanel&) {}},
      {"caption", 100, 60, 6, [](TBorderPanel& p) { p.SetCaption("BorderPanel1"); }},
      {"caption wider than the inside", 40, 30, 8,
       [](TBorderPanel& p) { p.SetCaption("BorderPanel1 BorderPanel1"); }},
      {"disabled caption", 100, 60, 6,
       [](TBorderPanel& p) {
         p.SetCaption("BorderPanel1");
         p.SetEnabled(false);
       }},
      {"frames", 60, 40, 4,
       [](TBorderPanel& p) {
         p.SetBorderFrameShow(true);
         p.SetBorderInnerFrameShow(true);
       }},
      {"focus frame on a border of one", 60, 40, 1,
       [](TBorderPanel& p) {
         p.SetMode(MButton);
         p.SetShowFocusFrame(true);
         p.SetFocus();
       }},
      {"outer bevel", 60, 40, 3, [](TBorderPanel& p) { p.SetBevelOuter(bvRaised); }},
      {"inner bevel, caption", 80, 40, 3,
       [](TBorderPanel& p) {
         p.SetBevelInner(bvLowered);
         p.SetCaption("W");
       }},
      {"OnPaint", 60, 40, 6,
       [&](TBorderPanel& p) {
         p.OnPaint = sink.NotifyEvent();
         p.SetCaption("Hi");
       }},
      {"rings that cross", 30, 12, 6,
       [](TBorderPanel& p) { p.SetBounds(p.Left(), p.Top(), 30, 10); }},
      {"no border", 30, 20, 0, [](TBorderPanel& p) { p.SetCaption("Hi"); }},
      {"a clear pen", 60, 40, 6, [](TBorderPanel& p) { p.Canvas().Pen().SetStyle(psClear); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBorderPanel* p = NewPanel(c.W, c.H, 30, 20);
    p->SetColor(0x406080);
    p->SetBorderWidthNew(c.B);
    c.Set(*p);
    const TRect bounds = p->BoundsRect();
    const std::optional<TRect> damages[] = {
        std::nullopt,
        TRect{bounds.Left - 5, bounds.Top - 5, bounds.Left + 3, bounds.Bottom + 5},
        TRect{bounds.Left + 2, bounds.Top - 5, bounds.Right - 7, bounds.Top + 4},
        TRect{bounds.Right - 3, bounds.Top + 1, bounds.Right + 5, bounds.Bottom - 1},
        TRect{bounds.Left + 5, bounds.Bottom - 2, bounds.Right + 5, bounds.Bottom + 5},
        TRect{bounds.Left + 9, bounds.Top + 7, bounds.Left + 31, bounds.Top + 19},
    };
    for (const std::optional<TRect>& damage : damages) {
      SCOPED_TRACE(damage ? "damage" : "whole");
      std::vector<uint32_t> pictures[3];
      for (uint32_t seed : {0u, 1u, 2u}) {
        Application->ProcessMessages();
        Noise(seed);
        if (damage) {
          Form->InvalidateRect(*damage);
          Form->PaintDamage();
        } else {
          p->Repaint();
        }
        pictures[seed] = Picture();
      }
      // Outside the clip the noise stays; compare only what was painted.
      const TRect painted = damage ? damage->Intersect(bounds) : bounds;
      const int stride = Form->Surface().Width;
      int wrong = 0;
      for (int y = painted.Top; y < painted.Bottom; ++y)
        for (int x = painted.Left; x < painted.Right; ++x) {
          const size_t k = static_cast<size_t>(y * stride + x);
          if ((pictures[0][k] != pictures[1][k] || pictures[0][k] != pictures[2][k]) &&
              ++wrong <= 5)
            ADD_FAILURE() << "pixel (" << x - bounds.Left << ", " << y - bounds.Top
                          << ") of the panel keeps what was there: " << std::hex << pictures[1][k]
                          << " and " << pictures[2][k];
        }
    }
    p->Free();
    Application->ProcessMessages();
  }
}

// A caption whose pixels are too many to be had in a box (a huge font) is drawn glyph by glyph:
// the caption shows, the rings stay whole.
TEST_F(BorderPaintTest, ACaptionInAHugeFontIsDrawnWithTheRingsWhole) {
  TBorderPanel* p = Panel(300, 200, 6);
  p->SetCaption("BorderPanel1");
  p->Font().SetHeight(-400);
  Application->ProcessMessages();
  p->Repaint();
  int text = 0;
  for (int y = 6; y < 194; ++y)
    for (int x = 6; x < 294; ++x)
      text += Window().PixelColor(kX + x, kY + y) == 0;  // full coverage, in clWindowText
  EXPECT_GT(text, 100);
  EXPECT_EQ(Window().PixelColor(kX + 0, kY + 100), 0xD2D2D2u);
  EXPECT_EQ(Window().PixelColor(kX + 150, kY + 199), 0x8A8A8Au);
  EXPECT_EQ(Window().PixelColor(kX + 299, kY + 100), 0x8A8A8Au);
}

}  // namespace

// SPDX-License-Identifier: MIT
// Panels: the inset client area, bevels, the default size, the caption.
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
#include "tests/control_probe.h"
#include "tests/headless_support.h"

using namespace bp;

namespace {

using PropertyTest = FormTest;

// Inset is the distance expected on each of the four sides: BorderWidth plus BevelWidth once for
// each bevel that is not bvNone. "Both" gives 3 + 2 + 2 = 7, so a 170 by 50 panel leaves {7, 7,
// 163, 43}.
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

// The BevelWidth of 3 in the two bvNone cases shows that a width without a bevel adds nothing,
// while bvSpace takes up room like a drawn bevel.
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
  // The panel already has this value, so writing it again must not cause a repaint.
  p->SetBevelOuter(bvRaised);
  EXPECT_FALSE(form->HasDamage());
  p->SetBevelOuter(bvLowered);
  EXPECT_EQ(p->BevelOuter(), bvLowered);
  EXPECT_TRUE(form->HasDamage());
  // Clears the damage left by bvLowered, so the last check can only be met by the write of bvNone.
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
  // Set before the next panel is constructed, since the default size is already there when the
  // constructor returns.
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
    // Measured on a separate canvas with the panel's own font, so the expected box does not depend
    // on where the panel drew its text.
    TCanvas measure;
    measure.Font().Assign(panel->Font());
    const TSize e = measure.TextExtent(panel->Caption());
    // The halves are integer divisions: a text 41 wide would start at 20 + (170 - 41) / 2 = 84.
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
  // Pixels left in the face colour pass the loop too, so without this count a caption that was
  // never drawn would go unnoticed.
  EXPECT_GT(inked, 20);
}

// Mixes each 8-bit channel by a, from 0 (all dst) to 255 (all src). Adding 127 rounds to the
// nearest: 128 over 0 at 127 gives 16383 / 255 = 64, where plain truncation would give 63.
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
  // Outside the panel the coverage is 0, so the lookup up and to the left from the first row or
  // column stays within the vector.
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
      // The highlight copy lies one pixel right and down, hence the lookup at x - 1, y - 1. The
      // shadow copy goes over it and wins where both cover fully.
      const uint32_t want =
          Blend(shadow, Blend(highlight, clBlack, cover(x - 1, y - 1)), cover(x, y));
      ASSERT_EQ(Win().PixelColor(kX + x, kY + y), want) << "at " << x << ", " << y;
    }
}

}  // namespace

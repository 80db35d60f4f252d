// SPDX-License-Identifier: MIT
// A form description with captions in many scripts (tests/forms/scripts/captions.lfm), read and
// painted as a program shows it: every caption has all its glyphs, in the face that has them, and
// its ink lies where its measured width, centred on its panel, puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "component/borderpanel.h"
#include "framework/canvas.h"
#include "framework/forms.h"
#include "framework/streaming.h"
#include "framework/textrender.h"
#include "tests/headless_support.h"
#include "tests/test_fonts.h"

using namespace bp;

namespace {

std::string Description() {
  std::ifstream in(BP_SOURCE_DIR "/tests/forms/scripts/captions.lfm", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CaptionsForm, EveryCaptionIsWholeAndCentredOnItsPanel) {
  ASSERT_TRUE(FontsInstalled());
  const std::string text = Description();
  ASSERT_FALSE(text.empty());
  TOwned<TForm> form{new TForm(nullptr)};
  ReadRootComponent(*form, ObjectTextToBinary(text));
  form->HandleNeeded();
  form->Show();
  Application->ProcessMessages();
  auto& window = *static_cast<THeadlessWindow*>(form->Window());

  int panels = 0;
  for (TControl* control : form->Controls()) {
    auto* panel = dynamic_cast<TBorderPanel*>(control);
    if (panel == nullptr) continue;
    ++panels;
    const std::string& caption = panel->Caption();
    SCOPED_TRACE(caption);
    TCanvas canvas;
    canvas.Font().Assign(panel->Font());
    const TSize e = canvas.TextExtent(caption);
    TFontSpec font;
    font.Name = panel->Font().Name();
    font.PixelHeight = panel->Font().PixelHeight();
    for (const TPlacedGlyph& g : TextRenderer().Glyphs(font, caption))
      EXPECT_NE(g.Index, 0u) << "missing glyph at byte " << g.Byte << " in " << g.Face;
    // The caption's ink is where the renderer puts it alone, the line box centred on the panel.
    const TRect r = panel->BoundsRect();
    const uint32_t face = window.PixelColor(r.Left + 12, r.Top + r.Height() / 2);
    const TRect ink = canvas.TextBox(caption, ColorToPixel(face)).Bounds;
    ASSERT_FALSE(ink.IsEmpty());
    int left = r.Right, right = r.Left, top = r.Bottom, bottom = r.Top;
    for (int y = r.Top + 12; y < r.Bottom - 12; ++y)
      for (int x = r.Left + 12; x < r.Right - 12; ++x)
        if (window.PixelColor(x, y) != face) {
          left = std::min(left, x);
          right = std::max(right, x + 1);
          top = std::min(top, y);
          bottom = std::max(bottom, y + 1);
        }
    const int x0 = r.Left + (r.Width() - e.Width) / 2, y0 = r.Top + (r.Height() - e.Height) / 2;
    EXPECT_EQ(TRect(left, top, right, bottom), ink.Offset(x0, y0));
  }
  EXPECT_EQ(panels, 10);
}

}  // namespace

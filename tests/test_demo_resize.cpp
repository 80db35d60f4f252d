// The demonstration window resized, maximised and moved by the window system (through the
// headless backend): its panels stay where they are, the new area has the form's colour, hover
// goes on working, and back at its designed size it is the start picture exactly.
#include <gtest/gtest.h>

#include <vector>

#include "demo/testunit.h"
#include "platform/headless/headless.h"
#include "tests/headless_support.h"

namespace {

constexpr uint32_t kFace = 0xF0F0F0;
constexpr TSize kDesigned{372, 227};

class DemoResize : public ::testing::Test {
 protected:
  void SetUp() override {
    Headless();
    form.reset(CreateFormInstance<TForm1>(nullptr));
    form->Show();
    Application->ProcessMessages();
    start = Picture();
    panels = Panels();
  }
  THeadlessWindow& Window() { return WindowOf(*form); }
  std::vector<uint32_t> Picture() {
    const TPixelBuffer& s = Window().Surface();
    std::vector<uint32_t> out;
    for (int y = 0; y < s.Height; ++y)
      for (int x = 0; x < s.Width; ++x)
        out.push_back(Window().PixelColor(x, y));
    return out;
  }
  std::vector<TRect> Panels() const {
    return {form->BorderPanel1->BoundsRect(), form->BorderPanel2->BoundsRect(),
            form->BorderPanel3->BoundsRect(), form->Button1->BoundsRect()};
  }
  void Resize(int w, int h) {
    Headless().ResizeWindow(Window(), w, h);
    Application->ProcessMessages();
    ASSERT_EQ(form->ClientWidth(), w);
    ASSERT_EQ(form->ClientHeight(), h);
  }
  // The designed area as at the start, the rest of the window the form's colour.
  void ExpectStartWithin() {
    const TPixelBuffer& s = Window().Surface();
    int wrong = 0;
    for (int y = 0; y < s.Height; ++y)
      for (int x = 0; x < s.Width; ++x) {
        const bool designed = x < kDesigned.Width && y < kDesigned.Height;
        const uint32_t want =
            designed ? start[static_cast<size_t>(y) * kDesigned.Width + x] : kFace;
        if (Window().PixelColor(x, y) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }

  TOwned<TForm1> form;
  std::vector<uint32_t> start;
  std::vector<TRect> panels;
};

TEST_F(DemoResize, IsSizeableAndMaximisable) {
  const TWindowStyle& style = Window().Style();
  EXPECT_EQ(style.Frame, TWindowFrame::Sizeable);
  EXPECT_TRUE(style.Maximize);
  EXPECT_TRUE(style.Minimize);
}

TEST_F(DemoResize, LargerKeepsThePanelsAndPaintsTheNewAreaInTheFormsColour) {
  Resize(600, 400);
  EXPECT_EQ(Panels(), panels);
  ExpectStartWithin();
  // Hover goes on: the pointer over the second panel enters it.
  const TRect r = form->BorderPanel2->BoundsRect();
  Headless().MoveTo(Window(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  Application->ProcessMessages();
  EXPECT_EQ(form->MouseControl(), form->BorderPanel2);
}

TEST_F(DemoResize, ShrunkAndBackGivesTheStartPictureExactly) {
  Resize(200, 120);
  EXPECT_EQ(Panels(), panels);
  Resize(kDesigned.Width, kDesigned.Height);
  EXPECT_EQ(Picture(), start);
}

TEST_F(DemoResize, MaximisedAndRestored) {
  Headless().ChangeShowState(Window(), TWindowShow::Maximized);
  Application->ProcessMessages();
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_EQ(form->ClientWidth(), Screen->Width());
  ExpectStartWithin();
  Headless().ChangeShowState(Window(), TWindowShow::Normal);
  Application->ProcessMessages();
  EXPECT_EQ(form->WindowState(), wsNormal);
  EXPECT_EQ(Picture(), start);
}

TEST_F(DemoResize, AMoveReadsBackWhereTheWindowWasPut) {
  Headless().MoveWindow(Window(), 17, 23);
  Application->ProcessMessages();
  EXPECT_EQ(form->Left(), 17);
  EXPECT_EQ(form->Top(), 23);
  EXPECT_EQ(Picture(), start);
}

}  // namespace

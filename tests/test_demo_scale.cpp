// SPDX-License-Identifier: MIT
// The demonstration window at the scales a high-density screen asks for, on the headless
// backend: its surface in device pixels, every control's pixels as at 1x each made a block of
// whole device pixels by the ring rule (captions aside), the captions drawn at the device size,
// and the pointer's device positions hitting what lies there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "demo/testunit.h"
#include "platform/headless/headless.h"
#include "tests/headless_support.h"

using namespace bp;

namespace {

constexpr uint32_t kFace = 0xF0F0F0;
constexpr double kScales[] = {1, 1.25, 1.5, 2, 3};

// floor(v * s), s a multiple of 0.25.
int Floor(int v, double s) {
  return static_cast<int>(std::floor(v * s));
}

// The logical pixel of each device pixel across a control from lo to hi (logical edges). The
// control's edges lie at floor(edge * s); an edge inside it k logical pixels from the nearer
// of them lies floor(k * s) device pixels from that one, so that pixel k from an edge covers
// device pixels floor(k * s) to floor((k + 1) * s) - 1 from it; the middle pixel takes up what
// is left between the two halves.
std::vector<int> LogicalOf(int lo, int hi, double s) {
  const int width = Floor(hi, s) - Floor(lo, s), n = hi - lo;
  auto edge = [&](int k) { return k <= n - k ? Floor(k, s) : width - Floor(n - k, s); };
  std::vector<int> out;
  for (int k = 0; k < n; ++k)
    for (int d = edge(k); d < edge(k + 1); ++d)
      out.push_back(lo + k);
  EXPECT_EQ(static_cast<int>(out.size()), width);
  return out;
}

struct TPicture {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

class DemoAtScale : public ::testing::TestWithParam<double> {
 protected:
  static TOwned<TForm1> Open(double scale) {
    Headless().SetScreenSize({1024, 768});
    Headless().SetScale(scale);
    TOwned<TForm1> form(CreateFormInstance<TForm1>(nullptr));
    form->Show();
    Application->ProcessMessages();
    Headless().SetScale(1);
    return form;
  }
  static TPicture Picture(TForm1& form) {
    THeadlessWindow& w = WindowOf(form);
    TPicture p{w.Surface().Width, w.Surface().Height, {}};
    for (int y = 0; y < p.Height; ++y)
      for (int x = 0; x < p.Width; ++x)
        p.Pixels.push_back(w.PixelColor(x, y));
    return p;
  }
  // The controls of the form, topmost last, and the part of each that holds a caption.
  static std::vector<std::pair<TControl*, TRect>> Controls(TForm1& f) {
    auto inside = [](TControl* c, int by) { return c->BoundsRect().Inflate(-by); };
    return {{&f, {}},
            {f.Button1, inside(f.Button1, 5)},
            {f.BorderPanel1, inside(f.BorderPanel1, 6)},
            {f.BorderPanel2, inside(f.BorderPanel2, 6)},
            {f.BorderPanel3, {}}};
  }
  void SetUp() override { one = Picture(*Open(1)); }
  TPicture one;
};

// Every device pixel outside the captions is the 1x pixel of the logical one it belongs to in
// the topmost control there: each ring at its device rows and columns in its exact colour, no
// blended pixel and no gap, the focus frame's dots whole blocks.
TEST_P(DemoAtScale, EveryPixelOutsideTheCaptionsIsItsLogicalPixelsColour) {
  const double s = GetParam();
  TOwned<TForm1> form = Open(s);
  THeadlessWindow& w = WindowOf(*form);
  EXPECT_DOUBLE_EQ(w.WindowScale(), s);
  EXPECT_EQ(w.Bounds(), TRect::FromBounds(326, 270, 372, 227));
  ASSERT_EQ(w.Surface().Width, Floor(372, s));
  ASSERT_EQ(w.Surface().Height, Floor(227, s));
  EXPECT_TRUE(form->Button1->Focused());
  const TPicture p = Picture(*form);

  std::vector<int> ownerOf(static_cast<size_t>(p.Width) * p.Height, -1);
  const auto controls = Controls(*form);
  std::vector<std::pair<std::vector<int>, std::vector<int>>> maps;
  for (size_t i = 0; i < controls.size(); ++i) {
    const TRect r = controls[i].first->FormRect();
    maps.emplace_back(LogicalOf(r.Left, r.Right, s), LogicalOf(r.Top, r.Bottom, s));
    for (int y = Floor(r.Top, s); y < Floor(r.Bottom, s); ++y)
      for (int x = Floor(r.Left, s); x < Floor(r.Right, s); ++x)
        ownerOf[static_cast<size_t>(y) * p.Width + x] = static_cast<int>(i);
  }
  int wrong = 0, checked = 0;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      const int i = ownerOf[static_cast<size_t>(y) * p.Width + x];
      ASSERT_GE(i, 0);
      const TRect r = controls[static_cast<size_t>(i)].first->FormRect();
      const int lx = maps[static_cast<size_t>(i)].first[static_cast<size_t>(x - Floor(r.Left, s))];
      const int ly = maps[static_cast<size_t>(i)].second[static_cast<size_t>(y - Floor(r.Top, s))];
      if (controls[static_cast<size_t>(i)].second.Contains(lx, ly)) continue;
      ++checked;
      // The form itself draws only its face, also where a logical pixel of a control's edge
      // maps beyond the device pixels of that control.
      const uint32_t want = i == 0 ? kFace : one.At(lx, ly);
      if (p.At(x, y) != want && ++wrong <= 5)
        ADD_FAILURE() << "device (" << x << ", " << y << ") of logical (" << lx << ", " << ly
                      << ") is " << std::hex << p.At(x, y) << ", expected " << want;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(checked, p.Width * p.Height / 2);
}

// At 2x the picture is the 1x one scaled by two, nearest neighbour, outside the captions.
TEST(DemoAtTwice, IsTheSinglePictureScaledByTwoOutsideTheCaptions) {
  const TPicture one = [] {
    Headless().SetScale(1);
    TOwned<TForm1> f(CreateFormInstance<TForm1>(nullptr));
    f->Show();
    Application->ProcessMessages();
    TPicture p{WindowOf(*f).Surface().Width, WindowOf(*f).Surface().Height, {}};
    for (int y = 0; y < p.Height; ++y)
      for (int x = 0; x < p.Width; ++x)
        p.Pixels.push_back(WindowOf(*f).PixelColor(x, y));
    return p;
  }();
  Headless().SetScale(2);
  TOwned<TForm1> form(CreateFormInstance<TForm1>(nullptr));
  form->Show();
  Application->ProcessMessages();
  Headless().SetScale(1);
  const std::vector<TRect> captions = {form->Button1->BoundsRect().Inflate(-5),
                                       form->BorderPanel1->BoundsRect().Inflate(-6),
                                       form->BorderPanel2->BoundsRect().Inflate(-6)};
  THeadlessWindow& w = WindowOf(*form);
  ASSERT_EQ(w.Surface().Width, 744);
  ASSERT_EQ(w.Surface().Height, 454);
  int wrong = 0;
  for (int y = 0; y < 454; ++y)
    for (int x = 0; x < 744; ++x) {
      if (std::any_of(captions.begin(), captions.end(),
                      [&](const TRect& c) { return c.Contains(x / 2, y / 2); }))
        continue;
      if (w.PixelColor(x, y) != one.At(x / 2, y / 2)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

// A caption is drawn at the device size and centred in device pixels: its ink is about s times
// as wide and as high as at 1x, and its middle where the panel's is.
TEST_P(DemoAtScale, CaptionsAreDrawnAtTheDeviceSize) {
  const double s = GetParam();
  TOwned<TForm1> form = Open(s);
  const TPicture p = Picture(*form);
  auto ink = [](const TPicture& pic, const TRect& area) {
    TRect box{area.Right, area.Bottom, area.Left, area.Top};
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x)
        if (pic.At(x, y) != kFace)
          box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                 std::max(box.Bottom, y + 1)};
    return box;
  };
  const TRect inside = form->BorderPanel2->BoundsRect().Inflate(-6);
  const TRect at1 = ink(one, inside);
  const TRect device{Floor(inside.Left, s), Floor(inside.Top, s), Floor(inside.Right, s),
                     Floor(inside.Bottom, s)};
  const TRect atS = ink(p, device);
  ASSERT_FALSE(at1.IsEmpty());
  ASSERT_FALSE(atS.IsEmpty());
  EXPECT_NEAR(atS.Width(), at1.Width() * s, 2 + s) << s;
  EXPECT_NEAR(atS.Height(), at1.Height() * s, 2 + s) << s;
  const double middle = (Floor(140, s) + Floor(240, s)) / 2.0;
  EXPECT_NEAR((atS.Left + atS.Right) / 2.0, middle, 1 + s) << s;
}

// The pointer's device positions are turned into logical ones: the first and last device
// pixels of the button panel hover it, those just outside do not, and a press there sinks it.
TEST_P(DemoAtScale, HoverAndPressAtDevicePositions) {
  const double s = GetParam();
  TOwned<TForm1> form = Open(s);
  THeadlessWindow& w = WindowOf(*form);
  TBorderPanel* panel = form->BorderPanel2;
  const int left = Floor(140, s), right = Floor(240, s), middle = Floor(50, s);
  struct TCase {
    int X;
    bool Over;
  };
  for (const TCase& c :
       {TCase{left - 1, false}, TCase{left, true}, TCase{right - 1, true}, TCase{right, false}}) {
    Headless().MoveTo(w, c.X, Floor(20, s) + middle);
    Application->ProcessMessages();
    EXPECT_EQ(form->MouseControl() == panel, c.Over) << s << " at " << c.X;
  }
  Headless().MoveTo(w, left + middle, Floor(20, s) + middle);
  Headless().Press(w, left + middle, Floor(20, s) + middle);
  Application->ProcessMessages();
  EXPECT_EQ(panel->BorderDirection(), bdDown);
  // The outer ring's top-left is now the darker colour, at its device pixels.
  const uint32_t sunk = w.PixelColor(left, Floor(20, s));
  EXPECT_NE(sunk, one.At(140, 20));
  EXPECT_EQ(w.PixelColor(left + Floor(1, s) - 1, Floor(20, s) + Floor(1, s) - 1), sunk);
  Headless().Release(w, left + middle, Floor(20, s) + middle);
  Application->ProcessMessages();
  EXPECT_EQ(panel->BorderDirection(), bdUp);
  // The lamp switch at the button's device middle.
  const TRect b = form->Button1->BoundsRect();
  Headless().Elapse(1000);
  Headless().Click(w, Floor((b.Left + b.Right) / 2, s), Floor((b.Top + b.Bottom) / 2, s));
  Application->ProcessMessages();
  EXPECT_FALSE(form->BorderPanel3->LEDstatus());
  EXPECT_EQ(w.PixelColor(Floor(310, s), Floor(50, s)), 0xE3E3E3u);
}

// A window gone to a screen of another density is painted again at the new scale: the same
// picture as one opened there.
TEST_P(DemoAtScale, AScaleChangeRepaintsAsAWindowOpenedAtIt) {
  const double s = GetParam();
  const TPicture there = Picture(*Open(s));
  TOwned<TForm1> form = Open(s == 1 ? 2 : 1);
  Headless().ChangeScale(WindowOf(*form), s);
  Application->ProcessMessages();
  const TPicture now = Picture(*form);
  EXPECT_EQ(now.Width, there.Width);
  EXPECT_EQ(now.Height, there.Height);
  EXPECT_TRUE(now.Pixels == there.Pixels) << s;
}

INSTANTIATE_TEST_SUITE_P(Scales, DemoAtScale, ::testing::ValuesIn(kScales));

}  // namespace

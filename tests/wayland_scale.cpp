// SPDX-License-Identifier: MIT
// The scale a Wayland window draws at and how its surface is shown at it, as no compositor here
// offers the fractional scale: the compositor's 120ths taken where there is a viewport and
// rounded to a quarter, the outputs' integer scales otherwise; a buffer of the device pixels the
// logical sides end at, shown at the logical size through the viewport or by the buffer scale.
#include "platform/wayland/wlscale.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tests/case_names.h"

using namespace bp;

namespace {

struct TScaleCase {
  const char* Name;
  bool Viewport;
  uint32_t Preferred120;  // 0: not told
  std::vector<int> OnOutputs;
  int Largest;
  double Scale;
};

const TScaleCase kScaleCases[] = {
    {"Fractional_1_5", true, 180, {1}, 1, 1.5},
    {"Fractional_1_25", true, 150, {1}, 1, 1.25},
    {"Fractional_whole_2", true, 240, {1}, 1, 2},
    {"Fractional_a_third_rounded_to_a_quarter", true, 160, {1}, 1, 1.25},
    {"Fractional_beyond_the_largest_scale", true, 600, {1}, 1, 4},
    {"Fractional_below_1", true, 90, {1}, 1, 1},
    {"Fractional_not_told_yet_takes_the_outputs", true, 0, {2}, 2, 2},
    {"Fractional_without_a_viewport_left_aside", false, 180, {1}, 1, 1},
    {"The_largest_output_the_surface_is_on", false, 0, {1, 2}, 3, 2},
    {"On_no_output_yet_the_largest_of_all", false, 0, {}, 3, 3},
    {"On_no_output_of_a_scale_it_knows", false, 0, {}, 1, 1},
};

class WaylandScaleTest : public testing::TestWithParam<TScaleCase> {};

TEST_P(WaylandScaleTest, TakesTheCompositorsScale) {
  const TScaleCase& c = GetParam();
  EXPECT_EQ(WaylandWindowScale(c.Viewport, c.Preferred120, c.OnOutputs, c.Largest), c.Scale);
}

INSTANTIATE_TEST_SUITE_P(Wayland, WaylandScaleTest, testing::ValuesIn(kScaleCases),
                         CaseName<TScaleCase>);

struct TGeometryCase {
  const char* Name;
  int Width, Height;
  double Scale;
  bool Viewport;
  TSurfaceGeometry Geometry;
};

const TGeometryCase kGeometryCases[] = {
    {"Form1_at_1", 372, 227, 1, false, {372, 227, false, 0, 0, 1}},
    {"Form1_at_2_by_the_buffer_scale", 372, 227, 2, false, {744, 454, false, 0, 0, 2}},
    {"Form1_at_1_5_through_the_viewport", 372, 227, 1.5, true, {558, 340, true, 372, 227, 1}},
    {"Form1_at_1_25_through_the_viewport", 372, 227, 1.25, true, {465, 283, true, 372, 227, 1}},
    {"Form1_at_2_through_the_viewport", 372, 227, 2, true, {744, 454, true, 372, 227, 1}},
    {"An_odd_side_at_1_5_ends_where_its_last_pixel_does", 3, 1, 1.5, true, {4, 1, true, 3, 1, 1}},
    {"Empty_shown_at_one_pixel", 0, 0, 1.5, true, {0, 0, true, 1, 1, 1}},
    {"Beyond_the_largest_side", 40000, 10, 2, false, {kMaxWindowSide, 20, false, 0, 0, 2}},
};

class WaylandGeometryTest : public testing::TestWithParam<TGeometryCase> {};

TEST_P(WaylandGeometryTest, ShowsTheBufferAtTheLogicalSize) {
  const TGeometryCase& c = GetParam();
  const TSurfaceGeometry g = WaylandSurfaceGeometry(c.Width, c.Height, c.Scale, c.Viewport);
  EXPECT_EQ(g, c.Geometry) << g.BufferWidth << "x" << g.BufferHeight << (g.Viewport ? " to " : " ")
                           << g.DestinationWidth << "x" << g.DestinationHeight << " scale "
                           << g.BufferScale;
}

INSTANTIATE_TEST_SUITE_P(Wayland, WaylandGeometryTest, testing::ValuesIn(kGeometryCases),
                         CaseName<TGeometryCase>);

// The crisp-ring rule at the scales a compositor's fractions round to: each logical pixel of a
// side takes a run of whole device pixels, the runs tiling the buffer with no gap or overlap, so
// a ring of one colour at scale 1 stays one colour, its edges on device pixels.
TEST(WaylandGeometry, LogicalPixelsTileTheBufferAtEveryQuarter) {
  for (double scale = 1; scale <= kMaxWindowScale; scale += 0.25) {
    const TSurfaceGeometry g = WaylandSurfaceGeometry(372, 227, scale, true);
    int end = 0;
    for (int x = 0; x < 372; ++x) {
      ASSERT_EQ(ToDevice(x, scale), end) << "scale " << scale << ", logical pixel " << x;
      end = ToDevice(x + 1, scale);
      ASSERT_GE(end - ToDevice(x, scale), static_cast<int>(scale)) << "scale " << scale;
    }
    EXPECT_EQ(end, g.BufferWidth) << "scale " << scale;
  }
}

}  // namespace

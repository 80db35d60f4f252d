// SPDX-License-Identifier: MIT
// The scale an X11 window is drawn at, from the resource string the desktop leaves on the root
// window and from BP_SCALE: what is read, what is rounded, what is refused and told of, and the
// device pixels a logical client area and its limits take.
#include "platform/x11/x11scale.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/case_names.h"

using namespace bp;

namespace {

// One call of ScreenScale and what it must give. Scale is expected even where Complains is true: a
// refused value still leaves a scale to draw at.
struct TScaleCase {
  const char* Name;
  const char* Setting;  // BP_SCALE, null when unset
  const char* Resources;
  double Scale;
  bool Complains;
};

// A 1 and 400 zeros, past the largest double (about 1.8e308). It must stand before kScaleCases,
// which keeps a pointer into it: globals of one file are initialised from top to bottom.
const std::string kBeyondADouble = "Xft.dpi:\t1" + std::string(400, '0') + "\n";

// The scale is dpi / 96 to the nearest quarter, from 1 to 4: 130.5 / 96 is 1.36, so 1.25. Below 96
// dpi it is 1 without complaint; 100000 is cut to 4 with one; what is no positive finite number
// gives 1 with one. A bad BP_SCALE does not fall back to the resources ("big" with 192 dpi gives
// 1), but an empty one does.
const TScaleCase kScaleCases[] = {
    {"No_resources", nullptr, "", 1, false},
    {"Resources_without_Xft_dpi", nullptr, "Xft.antialias:\t1\nXft.hinting:\t1\n", 1, false},
    {"96_dpi", nullptr, "Xft.dpi:\t96\n", 1, false},
    {"192_dpi_as_xrdb_writes_it", nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.rgba:\tnone\n", 2,
     false},
    {"144_dpi", nullptr, "Xft.dpi:\t144\n", 1.5, false},
    {"120_dpi", nullptr, "Xft.dpi:\t120\n", 1.25, false},
    {"288_dpi", nullptr, "Xft.dpi:\t288\n", 3, false},
    {"A_fraction_rounded_to_a_quarter", nullptr, "Xft.dpi: 130.5\n", 1.25, false},
    {"Below_96_drawn_at_1", nullptr, "Xft.dpi:\t72\n", 1, false},
    {"Spaces_about_name_and_value_no_last_newline", nullptr, "  Xft.dpi  :  192  ", 2, false},
    {"Carriage_returns", nullptr, "Xft.dpi:\t192\r\n", 2, false},
    {"The_last_line_wins", nullptr, "Xft.dpi:\t96\nXft.dpi:\t192\n", 2, false},
    {"Another_resource_s_dpi", nullptr, "Gtk.dpi:\t192\nXft.dpiX:\t192\n", 1, false},
    {"A_comment_is_no_resource", nullptr, "! Xft.dpi:\t192\n", 1, false},
    {"The_largest_scale", nullptr, "Xft.dpi:\t384\n", 4, false},
    {"Not_a_number", nullptr, "Xft.dpi:\tlarge\n", 1, true},
    {"A_number_and_more", nullptr, "Xft.dpi:\t192dpi\n", 1, true},
    {"Empty", nullptr, "Xft.dpi:\n", 1, true},
    {"Zero", nullptr, "Xft.dpi:\t0\n", 1, true},
    {"Negative", nullptr, "Xft.dpi:\t-192\n", 1, true},
    {"Infinite", nullptr, "Xft.dpi:\tinf\n", 1, true},
    {"Not_a_number_at_all", nullptr, "Xft.dpi:\tnan\n", 1, true},
    {"Absurd", nullptr, "Xft.dpi:\t100000\n", 4, true},
    {"Beyond_a_double", nullptr, kBeyondADouble.c_str(), 1, true},
    {"BP_SCALE_overrides", "1.5", "Xft.dpi:\t192\n", 1.5, false},
    {"BP_SCALE_2_without_resources", "2", "", 2, false},
    {"BP_SCALE_rounded_to_a_quarter", "1.3", "", 1.25, false},
    {"BP_SCALE_with_spaces", " 3 ", "", 3, false},
    {"BP_SCALE_empty_is_unset", "", "Xft.dpi:\t192\n", 2, false},
    {"BP_SCALE_not_a_number", "big", "Xft.dpi:\t192\n", 1, true},
    {"BP_SCALE_zero", "0", "", 1, true},
    {"BP_SCALE_negative", "-2", "", 1, true},
    {"BP_SCALE_absurd", "100000", "", 4, true},
};

class ScreenScaleTest : public testing::TestWithParam<TScaleCase> {};

TEST_P(ScreenScaleTest, ReadsTheScaleAndTellsOfABadValue) {
  const TScaleCase& c = GetParam();
  const TScaleReading r = ScreenScale(c.Setting, c.Resources ? c.Resources : "");
  // Exact comparison is sound here, as quarters have exact binary values.
  EXPECT_EQ(r.Scale, c.Scale);
  EXPECT_EQ(!r.Complaint.empty(), c.Complains) << r.Complaint;
  EXPECT_EQ(r.Complaint.find('\n'), std::string::npos) << "one line: " << r.Complaint;
}

INSTANTIATE_TEST_SUITE_P(X11, ScreenScaleTest, testing::ValuesIn(kScaleCases),
                         CaseName<TScaleCase>);

TEST(ScreenScale, AComplaintNamesTheValueShortAndWithoutControlCharacters) {
  const TScaleReading r = ScaleOfDpi(std::string(1000, 'x') + "\x1b[2J");
  EXPECT_NE(r.Complaint.find("Xft.dpi \"xxxx"), std::string::npos) << r.Complaint;
  EXPECT_LT(r.Complaint.size(), 200u);
  // A call of its own, because in the long value above the escape character comes after 1000
  // others, where shortening alone would remove it.
  EXPECT_EQ(ScaleOfDpi("\x1b").Complaint.find('\x1b'), std::string::npos);
}

struct TAreaCase {
  double Scale;
  TRect Logical, Device;
};

// Device values round down, not towards zero: at 1.25, -3 becomes -3.75 and so -4, and 7 becomes
// 8.75 and so 8. The way back rounds up: 8 / 1.25 is 6.4, which gives 7 again.
TEST(DeviceArea, TheWindowIsTheLogicalAreaTimesTheScaleAndGivesItBack) {
  const TAreaCase cases[] = {
      {1, TRect::FromBounds(326, 270, 372, 227), TRect::FromBounds(326, 270, 372, 227)},
      {2, TRect::FromBounds(294, 156, 372, 227), TRect::FromBounds(588, 312, 744, 454)},
      {1.5, TRect::FromBounds(454, 246, 372, 227), TRect::FromBounds(681, 369, 558, 340)},
      {1.25, TRect::FromBounds(-3, 7, 1, 0), TRect::FromBounds(-4, 8, 1, 0)},
      {4, TRect::FromBounds(0, 0, 20000, 9000), TRect::FromBounds(0, 0, kMaxWindowSide, 32767)},
  };
  for (const TAreaCase& c : cases) {
    SCOPED_TRACE(c.Scale);
    EXPECT_EQ(DeviceRect(c.Logical, c.Scale), c.Device);
    // A side cut to the limit has lost its logical length (20000 * 4 is 80000), so only uncut
    // areas are turned back.
    if (c.Device.Width() < kMaxWindowSide) {
      EXPECT_EQ(LogicalRect(c.Device, c.Scale), c.Logical);
    }
  }
}

// Limits round down and are cut as areas are: 51 * 1.5 is 76.5, so 76, and 30000 * 1.5 is 45000,
// so kMaxWindowSide. A 0 stays 0, and the frame passes through unchanged.
TEST(DeviceArea, TheStylesLimitsAreInDevicePixels) {
  TWindowStyle style;
  style.MinClient = {100, 51};
  style.MaxClient = {0, 30000};
  const TWindowStyle device = DeviceStyle(style, 1.5);
  EXPECT_EQ(device.MinClient, (TSize{150, 76}));
  EXPECT_EQ(device.MaxClient, (TSize{0, kMaxWindowSide}));
  EXPECT_EQ(device.Frame, style.Frame);
}

}  // namespace

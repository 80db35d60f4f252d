// SPDX-License-Identifier: MIT
// The window icon property cut into requests for a server that takes none long enough for all of
// it: the pieces cover it in order, none is longer than the server takes, and each ends where an
// image begins when one does within it, so that a window manager reading a property still being
// made finds whole images (it gives the window an icon of its own when it finds none).
#include "platform/x11/x11icon.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

using namespace bp;

namespace {

struct TCase {
  const char* Name;
  std::vector<size_t> Sides;  // of the square images, in order
  size_t Most;
  std::vector<TIconPiece> Want;
};

// The application icon: 256, 128, 64, 48, 32 and 16 pixels a side, 89,612 units in all.
const std::vector<size_t> kIcon = {256, 128, 64, 48, 32, 16};

const TCase kCases[] = {
    {"all at once with BIG-REQUESTS", kIcon, (16u << 20) / 4 - 7, {{0, 89612}}},
    {"without BIG-REQUESTS the first image is cut, the rest follows at once",
     kIcon,
     65535 - 7,
     {{0, 65528}, {65528, 89612}}},
    {"whole images while they fit", {4, 4, 4}, 40, {{0, 36}, {36, 54}}},
    {"a piece ends at the last image beginning in it", {2, 2, 2, 2}, 14, {{0, 12}, {12, 24}}},
    {"an image larger than a piece goes in pieces of its own",
     {1, 5, 1},
     10,
     {{0, 3}, {3, 13}, {13, 23}, {23, 33}}},
    {"exactly one piece", {2, 2}, 12, {{0, 12}}},
    {"one unit a piece", {1}, 1, {{0, 1}, {1, 2}, {2, 3}}},
};

void PrintTo(const TCase& c, std::ostream* out) {
  *out << c.Name;
}

class X11IconPieces : public testing::TestWithParam<TCase> {};

TEST_P(X11IconPieces, CoverThePropertyInOrderWithinTheLimit) {
  const TCase& c = GetParam();
  std::vector<size_t> starts;
  size_t total = 0;
  for (const size_t side : c.Sides) {
    starts.push_back(total);
    total += 2 + side * side;
  }
  const std::vector<TIconPiece> pieces = IconPieces(starts, total, c.Most);
  size_t at = 0;
  for (const TIconPiece& p : pieces) {
    EXPECT_EQ(p.From, at);
    EXPECT_GT(p.To, p.From);
    EXPECT_LE(p.To - p.From, c.Most);
    at = p.To;
  }
  EXPECT_EQ(at, total);
  ASSERT_EQ(pieces.size(), c.Want.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].From, c.Want[i].From) << "piece " << i;
    EXPECT_EQ(pieces[i].To, c.Want[i].To) << "piece " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, X11IconPieces, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& param) {
                           std::string name;
                           for (const char* p = param.param.Name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(X11IconPiecesLimit, NoPieceWhenNothingFits) {
  const size_t starts[] = {0};
  EXPECT_TRUE(IconPieces(starts, 3, 0).empty());
}

}  // namespace

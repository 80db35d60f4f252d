// SPDX-License-Identifier: MIT
#include "platform/x11/x11scale.h"

#include <charconv>
#include <system_error>

namespace bp {

namespace {

// No newline here: XftDpiValue has already split on it, while a BP_SCALE value that ends in one is
// turned down by Number.
constexpr std::string_view kSpaces = " \t\r";

std::string_view Trim(std::string_view s) {
  const size_t from = s.find_first_not_of(kSpaces);
  // A blank string has to leave here, since substr throws when asked to start at npos.
  if (from == std::string_view::npos) return {};
  return s.substr(from, s.find_last_not_of(kSpaces) - from + 1);
}

// A plain decimal number, the whole of s; nothing for anything else (inf and nan included).
std::optional<double> Number(std::string_view s) {
  double v = 0;
  const char* end = s.data() + s.size();
  // from_chars ignores the locale, so the point is the decimal mark everywhere. It skips no
  // leading space and takes no plus sign, and in the fixed format "1e2" stops at the e, which the
  // test of at against end then refuses.
  const auto [at, error] = std::from_chars(s.data(), end, v, std::chars_format::fixed);
  if (s.empty() || error != std::errc() || at != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string Quoted(std::string_view s) {
  constexpr size_t kMostShown = 40;
  std::string q = "\"";
  // Control characters become '?', which keeps the complaint on one line. The cast matters where
  // char is signed: without it the bytes of UTF-8 text would be negative and be replaced too.
  for (const char c : s.substr(0, kMostShown))
    q += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  return q + (s.size() > kMostShown ? "...\"" : "\"");
}

TScaleReading Reading(std::optional<double> scale, std::string_view what, std::string_view value) {
  if (!scale || !(*scale > 0))
    return {1.0, std::string(what) + " " + Quoted(value) +
                     " is not a positive number: windows are drawn at scale 1"};
  if (*scale > kMaxWindowScale)
    return {kMaxWindowScale, std::string(what) + " " + Quoted(value) +
                                 " is beyond the largest scale: windows are drawn at scale " +
                                 std::to_string(static_cast<int>(kMaxWindowScale))};
  return {LimitWindowScale(*scale), {}};
}

}  // namespace

std::optional<std::string> XftDpiValue(std::string_view resources) {
  std::optional<std::string> value;
  while (!resources.empty()) {
    const size_t end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    // The last line may lack its newline. Without the test, npos + 1 would wrap to 0 and the same
    // text would be read forever.
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != "Xft.dpi") continue;
    // The loop goes on after a match, so a later line wins, even one whose value is empty.
    value = std::string(Trim(line.substr(colon + 1)));
  }
  return value;
}

TScaleReading ScaleOfDpi(std::string_view value) {
  std::optional<double> scale = Number(value);
  // 144 becomes 1.5 and 192 becomes 2; 0 or less keeps its sign and is refused in Reading.
  if (scale) *scale /= kBaseDpi;
  return Reading(scale, "Xft.dpi", value);
}

TScaleReading ScaleOfSetting(std::string_view value) {
  return Reading(Number(Trim(value)), kScaleVariable, value);
}

TScaleReading ScreenScale(const char* setting, std::string_view resources) {
  // A setting that cannot be read does not fall back to the resources: it yields scale 1 and its
  // complaint.
  if (setting && *setting) return ScaleOfSetting(setting);
  const std::optional<std::string> dpi = XftDpiValue(resources);
  return dpi ? ScaleOfDpi(*dpi) : TScaleReading{};
}

// Only the two size limits are converted, every other field being copied as it is. At scale 1.5 a
// minimum width of 301 becomes floor(451.5) = 451.
TWindowStyle DeviceStyle(const TWindowStyle& style, double scale) {
  TWindowStyle device = style;
  device.MinClient = {DeviceSide(style.MinClient.Width, scale),
                      DeviceSide(style.MinClient.Height, scale)};
  device.MaxClient = {DeviceSide(style.MaxClient.Width, scale),
                      DeviceSide(style.MaxClient.Height, scale)};
  return device;
}

}  // namespace bp

// SPDX-License-Identifier: MIT
#include "framework/graphics.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "framework/platform.h"

namespace bp {

namespace {
// Going through int32_t gives a colour with its top bit set a negative value: 0x80000005 becomes
// -2147483643. Table entries, property defaults and lookups all use this form, which keeps them
// inside the int32_t range that ColorType declares.
constexpr int64_t AsSigned(TGraphicsColor c) {
  return static_cast<int32_t>(c);
}

// Shared by ColorType and by the lookups in both directions. The searches run from the top, so if
// two names had the same value, the upper one would be the name reported for it.
constexpr TIdentMapEntry kColorIdents[] = {
    {AsSigned(clBlack), "clBlack"},
    {AsSigned(clMaroon), "clMaroon"},
    {AsSigned(clGreen), "clGreen"},
    {AsSigned(clOlive), "clOlive"},
    {AsSigned(clNavy), "clNavy"},
    {AsSigned(clPurple), "clPurple"},
    {AsSigned(clTeal), "clTeal"},
    {AsSigned(clGray), "clGray"},
    {AsSigned(clSilver), "clSilver"},
    {AsSigned(clRed), "clRed"},
    {AsSigned(clLime), "clLime"},
    {AsSigned(clYellow), "clYellow"},
    {AsSigned(clBlue), "clBlue"},
    {AsSigned(clFuchsia), "clFuchsia"},
    {AsSigned(clAqua), "clAqua"},
    {AsSigned(clWhite), "clWhite"},
    {AsSigned(clNone), "clNone"},
    {AsSigned(clDefault), "clDefault"},
    {AsSigned(clScrollBar), "clScrollBar"},
    {AsSigned(clBackground), "clBackground"},
    {AsSigned(clActiveCaption), "clActiveCaption"},
    {AsSigned(clInactiveCaption), "clInactiveCaption"},
    {AsSigned(clMenu), "clMenu"},
    {AsSigned(clWindow), "clWindow"},
    {AsSigned(clWindowFrame), "clWindowFrame"},
    {AsSigned(clMenuText), "clMenuText"},
    {AsSigned(clWindowText), "clWindowText"},
    {AsSigned(clCaptionText), "clCaptionText"},
    {AsSigned(clActiveBorder), "clActiveBorder"},
    {AsSigned(clInactiveBorder), "clInactiveBorder"},
    {AsSigned(clAppWorkspace), "clAppWorkspace"},
    {AsSigned(clHighlight), "clHighlight"},
    {AsSigned(clHighlightText), "clHighlightText"},
    {AsSigned(clBtnFace), "clBtnFace"},
    {AsSigned(clBtnShadow), "clBtnShadow"},
    {AsSigned(clGrayText), "clGrayText"},
    {AsSigned(clBtnText), "clBtnText"},
    {AsSigned(clInactiveCaptionText), "clInactiveCaptionText"},
    {AsSigned(clBtnHighlight), "clBtnHighlight"},
    {AsSigned(cl3DDkShadow), "cl3DDkShadow"},
    {AsSigned(cl3DLight), "cl3DLight"},
    {AsSigned(clInfoText), "clInfoText"},
    {AsSigned(clInfoBk), "clInfoBk"},
    {AsSigned(clHotLight), "clHotLight"},
    {AsSigned(clGradientActiveCaption), "clGradientActiveCaption"},
    {AsSigned(clGradientInactiveCaption), "clGradientInactiveCaption"},
    {AsSigned(clMenuHighlight), "clMenuHighlight"},
    {AsSigned(clMenuBar), "clMenuBar"},
};

constexpr std::string_view kFontStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// The set is held as a bit mask, and 15 is all four bits on. A further style name would need the
// maximum raised along with it.
const TTypeInfo& FontStylesType() {
  static const TTypeInfo info{.Name = "TFontStyles",
                              .Kind = TTypeKind::tkSet,
                              .MinValue = 0,
                              .MaxValue = 15,
                              .Names = kFontStyleNames,
                              .Idents = {}};
  return info;
}

// Points at 96 dots per inch to the negative (character height) pixel form, and back, rounded
// to the nearest, halves away from zero. In whole numbers: the maths library is then not needed
// by a program at all.
// Sizes beyond what a height can hold give the largest height of that sign.
int PointsToHeight(int points) {
  // Widened first, so that negating the lowest int and multiplying by 4 can't overflow.
  const int64_t p = points;
  // 9 points give (36 + 1) / 3 = 12, so height -12; 10 points give 41 / 3 = 13, so -13. A negative
  // size comes out as a positive height.
  const int64_t magnitude = ((p < 0 ? -p : p) * 4 + 1) / 3;  // 4p / 3 is never a half
  return SaturatedInt(p < 0 ? magnitude : -magnitude);
}
int HeightToPoints(int height) {
  const int64_t h = height;
  // The sign is dropped: 12 and -12 both give (36 + 2) / 4 = 9. The trip back isn't exact for
  // every height: -2 reads as 2 points, and 2 points make -3.
  return static_cast<int>(((h < 0 ? -h : h) * 3 + 2) / 4);
}
}  // namespace

// A colour without the SYS_COLOR_BASE bits keeps just its low 24 bits. Otherwise the low byte is
// an index, looked up at the time of the call, so a result that is stored doesn't follow a later
// change of the system colours.
TGraphicsColor ColorToRGB(TGraphicsColor c) {
  if ((c & SYS_COLOR_BASE) == 0) return c & 0x00FFFFFF;
  const int index = static_cast<int>(c & 0xFF);
  const TPlatform* source = ActivePlatform();
  // With no active platform the built-in defaults answer, so colours resolve before one is set up.
  const uint32_t rgb = source != nullptr ? source->SystemColor(index) : DefaultSystemColor(index);
  return rgb & 0x00FFFFFF;
}

const TTypeInfo& ColorType() {
  static const TTypeInfo info{.Name = "TGraphicsColor",
                              .Kind = TTypeKind::tkInteger,
                              .MinValue = std::numeric_limits<int32_t>::min(),
                              .MaxValue = std::numeric_limits<int32_t>::max(),
                              .Names = {},
                              .Idents = kColorIdents};
  return info;
}

// Matches the exact value only; on false, name is left untouched.
bool ColorToIdent(TGraphicsColor c, std::string_view& name) {
  for (const TIdentMapEntry& e : kColorIdents) {
    if (e.Value == AsSigned(c)) {
      name = e.Name;
      return true;
    }
  }
  return false;
}

bool IdentToColor(std::string_view name, TGraphicsColor& c) {
  for (const TIdentMapEntry& e : kColorIdents) {
    if (SameText(e.Name, name)) {
      // Reverses AsSigned, bringing a negative entry back to its original bit pattern. When no
      // name matches, c keeps its value.
      c = static_cast<TGraphicsColor>(static_cast<int32_t>(e.Value));
      return true;
    }
  }
  return false;
}

// ---- TPen, TBrush -----------------------------------------------------------------------------

void TPen::SetColor(TGraphicsColor c) {
  FColor = c;
  FPixel = ColorToPixel(ColorToRGB(c));
}

// Resolves the pixel at once, as TPen does, so painting needn't look the colour up.
void TBrush::SetColor(TGraphicsColor c) {
  FColor = c;
  FPixel = ColorToPixel(ColorToRGB(c));
}

// ---- TFont ------------------------------------------------------------------------------------

const TClassInfo& TFont::StaticClassInfo() {
  // Built once, on the first call; taking the parent's address makes sure the parent's info is
  // built before this one.
  static const TClassInfo info = [] {
    TClassInfo c;
    c.Name = "TFont";
    c.Parent = &TPersistent::StaticClassInfo();
    c.Properties = {
        props::Color<&TFont::Color, &TFont::SetColor>("Color", ColorType(), AsSigned(clWindowText)),
        props::Ord<&TFont::Height, &TFont::SetHeight>("Height", IntegerType(), 0),
        props::Str<&TFont::Name, &TFont::SetName>("Name").DefaultsTo("default"),
        // Height carries the size; writing both would let a reader apply them twice.
        props::Ord<&TFont::Size, &TFont::SetSize>("Size", IntegerType(), 0,
                                                  [](const TPersistent&) { return false; }),
        props::Ord<&TFont::Style, &TFont::SetStyle>("Style", FontStylesType(), 0),
    };
    return c;
  }();
  return info;
}

// Copies the fields directly, not through the setters, so OnChange doesn't run, and this font
// keeps its own handler.
void TFont::Assign(const TFont& other) {
  FColor = other.FColor;
  FName = other.FName;
  FHeight = other.FHeight;
  FStyle = other.FStyle;
}

// The setters call this after storing the new value, so a handler that reads the font sees the
// change.
void TFont::Changed() {
  if (OnChange) OnChange(this);
}

void TFont::SetColor(TGraphicsColor v) {
  if (v == FColor) return;
  FColor = v;
  Changed();
}

void TFont::SetName(std::string v) {
  // An equal value returns early here and in the other setters, so handlers run only for real
  // changes.
  if (v == FName) return;
  FName = std::move(v);
  Changed();
}

void TFont::SetHeight(int v) {
  if (v == FHeight) return;
  FHeight = v;
  Changed();
}

int TFont::Size() const {
  return HeightToPoints(FHeight);
}

void TFont::SetSize(int points) {
  // Only the height is stored. SetHeight does the notifying, so setting 9 points on a font of
  // height -12 changes nothing and stays silent.
  SetHeight(PointsToHeight(points));
}

// Replaces the whole set; to add one style, pass the current bits combined with the new one.
void TFont::SetStyle(uint32_t v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}

}  // namespace bp

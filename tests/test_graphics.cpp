// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics.h"
#include "framework/platform.h"

using namespace bp;

namespace {

// A backend whose button face differs from the default scheme; everything else inherited.
class TFakePlatform : public TPlatform {
 public:
  // The colour tests open no window, so a null result is enough to make the class concrete.
  std::unique_ptr<TPlatformWindow> OpenWindow(IWindowEvents&, const TRect&) override {
    return nullptr;
  }
  TSize ScreenSize() const override { return {800, 600}; }
  uint32_t SystemColor(int index) const override {
    // The top byte is set on purpose: ColorToRGB must drop it.
    return index == COLOR_BTNFACE ? 0xFF123456 : TPlatform::SystemColor(index);
  }
  TShiftState KeyboardState() const override { return {}; }
  bool ProcessEvents(bool) override { return false; }
};

// Restores the default scheme however a test ends.
struct TColorSourceGuard {
  // Sets a process-wide source, so the platform must outlive the guard. Declaring the platform
  // first ensures this, since locals are destroyed in reverse order.
  explicit TColorSourceGuard(const TPlatform* p) { SetActivePlatform(p); }
  ~TColorSourceGuard() { SetActivePlatform(nullptr); }
};

// Both values have blue in the high byte of the 24 bits and red in the low one, so clRed is
// 0x0000FF.
struct TColorCase {
  TGraphicsColor Color;
  TGraphicsColor Expected;
};

// Covers plain colours, the special values clNone and clDefault, and system colours, which are
// looked up by index. No platform is active, so the default scheme answers. In the last case the
// low byte of 0x100 is 0, the same slot as COLOR_SCROLLBAR, hence 0xC8C8C8.
TEST(ColorToRGB, ResolvesPlainAndSystemColors) {
  const TColorCase cases[] = {
      {clBlack, 0x000000},
      {clWhite, 0xFFFFFF},
      {clRed, 0x0000FF},
      {0x00123456, 0x123456},
      {0x01C0C0C0, 0xC0C0C0},  // top byte dropped
      {0x7F010203, 0x010203},
      {clNone, 0xFFFFFF},
      {clDefault, 0x000000},
      {clBtnFace, 0xF0F0F0},
      {cl3DLight, 0xE3E3E3},
      {clBtnHighlight, 0xFFFFFF},
      {clBtnShadow, 0xA0A0A0},
      {clWindowText, 0x000000},
      {clWindow, 0xFFFFFF},
      {clHighlight, 0xD77800},
      {clInfoBk, 0xE1FFFF},
      {clMenuBar, 0xF0F0F0},
      {SYS_COLOR_BASE + 25, 0x000000},     // the unnamed slot
      {SYS_COLOR_BASE + 31, 0x000000},     // past the last index
      {SYS_COLOR_BASE + 0x100, 0xC8C8C8},  // only the low byte is the index
  };
  for (const TColorCase& c : cases)
    EXPECT_EQ(ColorToRGB(c.Color), c.Expected) << std::hex << "colour 0x" << c.Color;
}

// Asks the scheme directly, without ColorToRGB reducing the index to a byte first. Both a negative
// index and 31, the first one past the end, must give black instead of reading outside the table.
TEST(ColorToRGB, DefaultSchemeOutOfRangeIsBlack) {
  EXPECT_EQ(DefaultSystemColor(-1), 0u);
  EXPECT_EQ(DefaultSystemColor(31), 0u);
  EXPECT_EQ(DefaultSystemColor(COLOR_SCROLLBAR), 0xC8C8C8u);
  EXPECT_EQ(DefaultSystemColor(COLOR_MENUHILIGHT), 0xFF9933u);
}

TEST(ColorToRGB, FollowsTheSystemColorSource) {
  TFakePlatform platform;
  {
    // The inner block ends the guard before the last check, which shows that the default scheme
    // answers again once the source is removed.
    TColorSourceGuard guard(&platform);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0x123456u);
    EXPECT_EQ(ColorToRGB(clBtnShadow), 0xA0A0A0u);  // the inherited default scheme
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);        // plain colours never ask the source
  }
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0u);
}

// Pixel must match the colour right after construction and after each SetColor. The pixel has red
// and blue swapped compared with the colour: clInfoBk is 0xE1FFFF and becomes 0xFFFFE1.
TEST(PenAndBrush, CacheTheResolvedPixel) {
  TPen pen;
  EXPECT_EQ(pen.Pixel(), ColorToPixel(ColorToRGB(pen.Color())));
  pen.SetColor(clBtnShadow);
  EXPECT_EQ(pen.Color(), clBtnShadow);
  EXPECT_EQ(pen.Pixel(), 0xA0A0A0u);
  pen.SetColor(clRed);
  EXPECT_EQ(pen.Pixel(), 0xFF0000u);  // 0x00RRGGBB in the buffer

  TBrush brush;
  EXPECT_EQ(brush.Pixel(), ColorToPixel(ColorToRGB(brush.Color())));
  brush.SetColor(clInfoBk);
  EXPECT_EQ(brush.Pixel(), 0xFFFFE1u);

  TFakePlatform platform;
  TColorSourceGuard guard(&platform);
  // The colour is set after the guard is in place, because the pixel is resolved when the colour
  // is set. The fake button face 0x123456 then becomes 0x563412 in the buffer.
  brush.SetColor(clBtnFace);
  EXPECT_EQ(brush.Pixel(), 0x563412u);
}

// The swap is its own inverse on the low 24 bits. The second check also shows that a filled top
// byte in a pixel does not get into the colour.
TEST(ColorToPixel, SwapsRedAndBlue) {
  EXPECT_EQ(ColorToPixel(0x00112233), 0x00332211u);
  EXPECT_EQ(PixelToColor(0xFF332211), 0x00112233u);
}

TEST(ColorIdents, EveryNamedColorRoundTrips) {
  const TTypeInfo& type = ColorType();
  EXPECT_EQ(type.Name, "TGraphicsColor");
  EXPECT_EQ(type.Kind, TTypeKind::tkInteger);
  // The type covers the whole signed 32-bit range because colours are unsigned 32-bit values
  // stored as signed ones, and a colour with its top bit set reads as negative.
  EXPECT_EQ(type.MinValue, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(type.MaxValue, std::numeric_limits<int32_t>::max());

  const std::vector<std::pair<TGraphicsColor, std::string_view>> named = {
      {clBlack, "clBlack"},
      {clMaroon, "clMaroon"},
      {clGreen, "clGreen"},
      {clOlive, "clOlive"},
      {clNavy, "clNavy"},
      {clPurple, "clPurple"},
      {clTeal, "clTeal"},
      {clGray, "clGray"},
      {clSilver, "clSilver"},
      {clRed, "clRed"},
      {clLime, "clLime"},
      {clYellow, "clYellow"},
      {clBlue, "clBlue"},
      {clFuchsia, "clFuchsia"},
      {clAqua, "clAqua"},
      {clWhite, "clWhite"},
      {clNone, "clNone"},
      {clDefault, "clDefault"},
      {clScrollBar, "clScrollBar"},
      {clBackground, "clBackground"},
      {clActiveCaption, "clActiveCaption"},
      {clInactiveCaption, "clInactiveCaption"},
      {clMenu, "clMenu"},
      {clWindow, "clWindow"},
      {clWindowFrame, "clWindowFrame"},
      {clMenuText, "clMenuText"},
      {clWindowText, "clWindowText"},
      {clCaptionText, "clCaptionText"},
      {clActiveBorder, "clActiveBorder"},
      {clInactiveBorder, "clInactiveBorder"},
      {clAppWorkspace, "clAppWorkspace"},
      {clHighlight, "clHighlight"},
      {clHighlightText, "clHighlightText"},
      {clBtnFace, "clBtnFace"},
      {clBtnShadow, "clBtnShadow"},
      {clGrayText, "clGrayText"},
      {clBtnText, "clBtnText"},
      {clInactiveCaptionText, "clInactiveCaptionText"},
      {clBtnHighlight, "clBtnHighlight"},
      {cl3DDkShadow, "cl3DDkShadow"},
      {cl3DLight, "cl3DLight"},
      {clInfoText, "clInfoText"},
      {clInfoBk, "clInfoBk"},
      {clHotLight, "clHotLight"},
      {clGradientActiveCaption, "clGradientActiveCaption"},
      {clGradientInactiveCaption, "clGradientInactiveCaption"},
      {clMenuHighlight, "clMenuHighlight"},
      {clMenuBar, "clMenuBar"},
  };
  // Equal sizes make this list complete: a name added to the type must be added here too. It is an
  // ASSERT because the loop below checks only the names listed here.
  ASSERT_EQ(type.Idents.size(), named.size());
  for (const auto& [color, name] : named) {
    SCOPED_TRACE(std::string(name));
    std::string_view ident;
    ASSERT_TRUE(ColorToIdent(color, ident));
    EXPECT_EQ(ident, name);
    // A filler that differs from the expected colours, so a lookup that reports success without
    // storing a result is noticed.
    TGraphicsColor back = 0x12345678;
    ASSERT_TRUE(IdentToColor(name, back));
    EXPECT_EQ(back, color);

    // The type table carries the same pair, as a signed 32-bit value.
    const auto it = std::find_if(type.Idents.begin(), type.Idents.end(),
                                 [&](const TIdentMapEntry& e) { return e.Name == name; });
    ASSERT_NE(it, type.Idents.end());
    EXPECT_EQ(it->Value, static_cast<int32_t>(color));
  }
}

// Lookup by name ignores case but needs the whole name, so one extra letter fails. In both
// directions a failed lookup returns false and leaves the output argument as it was.
TEST(ColorIdents, NamesIgnoreCaseAndUnknownsFail) {
  TGraphicsColor c = 0;
  EXPECT_TRUE(IdentToColor("CLBTNFACE", c));
  EXPECT_EQ(c, clBtnFace);
  EXPECT_TRUE(IdentToColor("clwindowtext", c));
  EXPECT_EQ(c, clWindowText);

  c = 0x42;
  EXPECT_FALSE(IdentToColor("clBtnFaces", c));
  EXPECT_FALSE(IdentToColor("", c));
  EXPECT_EQ(c, 0x42u);  // untouched on failure

  std::string_view name = "unchanged";
  // A plain colour without a name and the unnamed system slot both fail. Neither is turned into a
  // made-up identifier.
  EXPECT_FALSE(ColorToIdent(0x123456, name));
  EXPECT_FALSE(ColorToIdent(SYS_COLOR_BASE + 25, name));
  EXPECT_EQ(name, "unchanged");
}

// ---- TFont ------------------------------------------------------------------------------------

class TFontListener : public TObject {
 public:
  void FontChanged(TObject* sender) {
    ++Calls;
    LastSender = sender;
  }
  int Calls = 0;
  TObject* LastSender = nullptr;
};

struct TFontChangeCase {
  const char* Name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*Change)(TFont&);
  int ExpectedCalls;
};

// The cases with 0 calls write back the values of a new font: clWindowText, "default", height 0
// and no style. In "two changes" the second clBlue is ignored, so three setter calls give two
// notifications.
TEST(Font, NotifiesOncePerRealChange) {
  const TFontChangeCase cases[] = {
      {"colour", [](TFont& f) { f.SetColor(clRed); }, 1},
      {"same colour", [](TFont& f) { f.SetColor(clWindowText); }, 0},
      {"name", [](TFont& f) { f.SetName("DejaVu Serif"); }, 1},
      {"same name", [](TFont& f) { f.SetName("default"); }, 0},
      {"height", [](TFont& f) { f.SetHeight(-16); }, 1},
      {"same height", [](TFont& f) { f.SetHeight(0); }, 0},
      {"size", [](TFont& f) { f.SetSize(12); }, 1},
      {"size 0 keeps height 0", [](TFont& f) { f.SetSize(0); }, 0},
      {"style", [](TFont& f) { f.SetStyle(fsBold | fsItalic); }, 1},
      {"same style", [](TFont& f) { f.SetStyle(0); }, 0},
      {"two changes",
       [](TFont& f) {
         f.SetColor(clBlue);
         f.SetColor(clBlue);
         f.SetHeight(20);
       },
       2},
  };
  for (const TFontChangeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new font for each case, since the "same" cases depend on the default values being
    // untouched.
    TFont font;
    TFontListener listener;
    font.OnChange = TNotifyEvent::Bind<&TFontListener::FontChanged>(&listener);
    c.Change(font);
    EXPECT_EQ(listener.Calls, c.ExpectedCalls);
    // Without a notification the sender stays null, so it is compared only when a call is
    // expected.
    if (c.ExpectedCalls > 0) {
      EXPECT_EQ(listener.LastSender, &font);
    }
  }
}

// OnChange is left empty here, so the setters must check it before calling and still store the new
// values.
TEST(Font, ChangesWithoutListenerAreSafe) {
  TFont font;
  font.SetColor(clRed);
  font.SetName("x");
  EXPECT_EQ(font.Color(), clRed);
  EXPECT_EQ(font.Name(), "x");
}

// Assign copies colour, name, height and style without firing the target's OnChange, and it does
// not copy the source's empty handler over the target's own.
TEST(Font, AssignCopiesSilently) {
  TFont source;
  source.SetColor(clNavy);
  source.SetName("DejaVu Serif");
  source.SetHeight(-21);
  source.SetStyle(fsUnderline);

  TFont target;
  TFontListener listener;
  target.OnChange = TNotifyEvent::Bind<&TFontListener::FontChanged>(&listener);
  target.Assign(source);
  EXPECT_EQ(listener.Calls, 0);
  EXPECT_EQ(target.Color(), clNavy);
  EXPECT_EQ(target.Name(), "DejaVu Serif");
  EXPECT_EQ(target.Height(), -21);
  EXPECT_EQ(target.Style(), uint32_t{fsUnderline});
  EXPECT_TRUE(static_cast<bool>(target.OnChange));  // the listener stays

  // Proves that the height was really taken over: had it differed, this setter would have
  // notified.
  target.SetHeight(-21);  // equal now, so still silent
  EXPECT_EQ(listener.Calls, 0);
}

// Height is minus points * 96 / 72, rounded to nearest: 8 points give 10.67, so -11, and 10 points
// give 13.33, so -13. Reading back rounds as well, 11 * 72 / 96 = 8.25 giving 8, so each listed
// size survives the round trip.
TEST(Font, SizeAndHeightConvertAt96Dpi) {
  struct TCase {
    int Points;
    int Height;
  };
  const TCase cases[] = {{0, 0}, {8, -11}, {9, -12}, {10, -13}, {12, -16}, {20, -27}, {72, -96}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Points);
    TFont font;
    font.SetSize(c.Points);
    EXPECT_EQ(font.Height(), c.Height);
    EXPECT_EQ(font.Size(), c.Points);
  }
  TFont font;
  font.SetHeight(16);  // a positive (cell) height reads as the same size
  EXPECT_EQ(font.Size(), 12);
  EXPECT_EQ(font.PixelHeight(), 16);
  // Height 0 means the default size: Size reports 0, while PixelHeight still gives a usable 12 for
  // drawing.
  font.SetHeight(0);
  EXPECT_EQ(font.Size(), 0);
  EXPECT_EQ(font.PixelHeight(), 12);
}

// Checks the property table through which a font can be read and written without knowing its
// class. The accessors take the object and the property entry itself. The names are in
// alphabetical order, and the indexes 0 to 4 below follow that order.
TEST(Font, ClassInfoPublishesItsProperties) {
  const TClassInfo& info = TFont::StaticClassInfo();
  EXPECT_EQ(info.Name, "TFont");
  EXPECT_EQ(info.Parent, &TPersistent::StaticClassInfo());
  TFont font;
  EXPECT_EQ(&font.ClassInfo(), &info);

  std::vector<std::string_view> names;
  for (const TPropInfo& p : info.Properties)
    names.push_back(p.Name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"Color", "Height", "Name", "Size", "Style"}));

  const TPropInfo& color = info.Properties[0];
  EXPECT_EQ(color.Type, &ColorType());
  // Ordinal properties pass through a signed 32-bit value, so colours are cast on the way in and
  // out.
  EXPECT_EQ(color.Default, static_cast<int32_t>(clWindowText));
  EXPECT_EQ(color.GetOrd(font, color), static_cast<int32_t>(clWindowText));
  color.SetOrd(font, color, static_cast<int32_t>(clBtnFace));
  EXPECT_EQ(font.Color(), clBtnFace);

  const TPropInfo& height = info.Properties[1];
  EXPECT_EQ(height.Type, &IntegerType());
  EXPECT_EQ(height.Default, 0);
  height.SetOrd(font, height, -16);
  EXPECT_EQ(font.Height(), -16);

  const TPropInfo& name = info.Properties[2];
  // No Stored function is set here. The text default is kept in DefaultText, apart from the
  // ordinal Default used by the other entries.
  EXPECT_EQ(name.Stored, nullptr);
  EXPECT_EQ(name.DefaultText, "default");
  EXPECT_EQ(name.GetStr(font, name), "default");
  name.SetStr(font, name, "DejaVu Serif");
  EXPECT_EQ(name.GetStr(font, name), "DejaVu Serif");

  const TPropInfo& size = info.Properties[3];
  ASSERT_NE(size.Stored, nullptr);
  // Size is another view of Height, so it is marked as not stored and the value is kept once, as
  // Height. The height of -16 set above therefore reads as 12 here, and setting size 9 changes the
  // height to -12.
  EXPECT_FALSE(size.Stored(font));
  EXPECT_EQ(size.GetOrd(font, size), 12);
  size.SetOrd(font, size, 9);
  EXPECT_EQ(font.Height(), -12);

  const TPropInfo& style = info.Properties[4];
  EXPECT_EQ(style.Type->Name, "TFontStyles");
  EXPECT_EQ(style.Type->Kind, TTypeKind::tkSet);
  // The type's Names list the set members in order. The value itself is a bit mask, so fsBold and
  // fsStrikeOut combined must come back from Style unchanged.
  EXPECT_EQ(std::vector<std::string_view>(style.Type->Names.begin(), style.Type->Names.end()),
            (std::vector<std::string_view>{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}));
  EXPECT_EQ(style.Default, 0);
  style.SetOrd(font, style, fsBold | fsStrikeOut);
  EXPECT_EQ(font.Style(), uint32_t{fsBold | fsStrikeOut});
}

}  // namespace

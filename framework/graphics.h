// SPDX-License-Identifier: MIT
// Colours, fonts, pens and brushes. A colour is a 32-bit TGraphicsColor: $00BBGGRR for a plain
// colour, $80000000 + n for system colour n, which ColorToRGB turns into the current plain colour
// of that display element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/components.h"
#include "framework/export.h"
#include "framework/types.h"

namespace bp {

using TGraphicsColor = uint32_t;

inline constexpr TGraphicsColor clBlack = 0x000000;
inline constexpr TGraphicsColor clMaroon = 0x000080;
inline constexpr TGraphicsColor clGreen = 0x008000;
inline constexpr TGraphicsColor clOlive = 0x008080;
inline constexpr TGraphicsColor clNavy = 0x800000;
inline constexpr TGraphicsColor clPurple = 0x800080;
inline constexpr TGraphicsColor clTeal = 0x808000;
inline constexpr TGraphicsColor clGray = 0x808080;
inline constexpr TGraphicsColor clSilver = 0xC0C0C0;
inline constexpr TGraphicsColor clRed = 0x0000FF;
inline constexpr TGraphicsColor clLime = 0x00FF00;
inline constexpr TGraphicsColor clYellow = 0x00FFFF;
inline constexpr TGraphicsColor clBlue = 0xFF0000;
inline constexpr TGraphicsColor clFuchsia = 0xFF00FF;
inline constexpr TGraphicsColor clAqua = 0xFFFF00;
inline constexpr TGraphicsColor clWhite = 0xFFFFFF;
inline constexpr TGraphicsColor clNone = 0x1FFFFFFF;
inline constexpr TGraphicsColor clDefault = 0x20000000;

inline constexpr TGraphicsColor SYS_COLOR_BASE = 0x80000000;
// The system colour indices. <windows.h> defines each that Windows has as a macro of the same
// value; where it came first, its macros stand in for them.
enum : int {
#ifndef COLOR_SCROLLBAR
  COLOR_SCROLLBAR = 0,
#endif
#ifndef COLOR_BACKGROUND
  COLOR_BACKGROUND = 1,
#endif
#ifndef COLOR_ACTIVECAPTION
  COLOR_ACTIVECAPTION = 2,
#endif
#ifndef COLOR_INACTIVECAPTION
  COLOR_INACTIVECAPTION = 3,
#endif
#ifndef COLOR_MENU
  COLOR_MENU = 4,
#endif
#ifndef COLOR_WINDOW
  COLOR_WINDOW = 5,
#endif
#ifndef COLOR_WINDOWFRAME
  COLOR_WINDOWFRAME = 6,
#endif
#ifndef COLOR_MENUTEXT
  COLOR_MENUTEXT = 7,
#endif
#ifndef COLOR_WINDOWTEXT
  COLOR_WINDOWTEXT = 8,
#endif
#ifndef COLOR_CAPTIONTEXT
  COLOR_CAPTIONTEXT = 9,
#endif
#ifndef COLOR_ACTIVEBORDER
  COLOR_ACTIVEBORDER = 10,
#endif
#ifndef COLOR_INACTIVEBORDER
  COLOR_INACTIVEBORDER = 11,
#endif
#ifndef COLOR_APPWORKSPACE
  COLOR_APPWORKSPACE = 12,
#endif
#ifndef COLOR_HIGHLIGHT
  COLOR_HIGHLIGHT = 13,
#endif
#ifndef COLOR_HIGHLIGHTTEXT
  COLOR_HIGHLIGHTTEXT = 14,
#endif
#ifndef COLOR_BTNFACE
  COLOR_BTNFACE = 15,
#endif
#ifndef COLOR_BTNSHADOW
  COLOR_BTNSHADOW = 16,
#endif
#ifndef COLOR_GRAYTEXT
  COLOR_GRAYTEXT = 17,
#endif
#ifndef COLOR_BTNTEXT
  COLOR_BTNTEXT = 18,
#endif
#ifndef COLOR_INACTIVECAPTIONTEXT
  COLOR_INACTIVECAPTIONTEXT = 19,
#endif
#ifndef COLOR_BTNHIGHLIGHT
  COLOR_BTNHIGHLIGHT = 20,
#endif
#ifndef COLOR_3DDKSHADOW
  COLOR_3DDKSHADOW = 21,
#endif
#ifndef COLOR_3DLIGHT
  COLOR_3DLIGHT = 22,
#endif
#ifndef COLOR_INFOTEXT
  COLOR_INFOTEXT = 23,
#endif
#ifndef COLOR_INFOBK
  COLOR_INFOBK = 24,
#endif
#ifndef COLOR_HOTLIGHT
  COLOR_HOTLIGHT = 26,
#endif
#ifndef COLOR_GRADIENTACTIVECAPTION
  COLOR_GRADIENTACTIVECAPTION = 27,
#endif
#ifndef COLOR_GRADIENTINACTIVECAPTION
  COLOR_GRADIENTINACTIVECAPTION = 28,
#endif
#ifndef COLOR_MENUHILIGHT
  COLOR_MENUHILIGHT = 29,
#endif
#ifndef COLOR_MENUBAR
  COLOR_MENUBAR = 30,
#endif
  COLOR_ENDCOLORS = 30,
};

inline constexpr TGraphicsColor clScrollBar = SYS_COLOR_BASE + COLOR_SCROLLBAR;
inline constexpr TGraphicsColor clBackground = SYS_COLOR_BASE + COLOR_BACKGROUND;
inline constexpr TGraphicsColor clActiveCaption = SYS_COLOR_BASE + COLOR_ACTIVECAPTION;
inline constexpr TGraphicsColor clInactiveCaption = SYS_COLOR_BASE + COLOR_INACTIVECAPTION;
inline constexpr TGraphicsColor clMenu = SYS_COLOR_BASE + COLOR_MENU;
inline constexpr TGraphicsColor clWindow = SYS_COLOR_BASE + COLOR_WINDOW;
inline constexpr TGraphicsColor clWindowFrame = SYS_COLOR_BASE + COLOR_WINDOWFRAME;
inline constexpr TGraphicsColor clMenuText = SYS_COLOR_BASE + COLOR_MENUTEXT;
inline constexpr TGraphicsColor clWindowText = SYS_COLOR_BASE + COLOR_WINDOWTEXT;
inline constexpr TGraphicsColor clCaptionText = SYS_COLOR_BASE + COLOR_CAPTIONTEXT;
inline constexpr TGraphicsColor clActiveBorder = SYS_COLOR_BASE + COLOR_ACTIVEBORDER;
inline constexpr TGraphicsColor clInactiveBorder = SYS_COLOR_BASE + COLOR_INACTIVEBORDER;
inline constexpr TGraphicsColor clAppWorkspace = SYS_COLOR_BASE + COLOR_APPWORKSPACE;
inline constexpr TGraphicsColor clHighlight = SYS_COLOR_BASE + COLOR_HIGHLIGHT;
inline constexpr TGraphicsColor clHighlightText = SYS_COLOR_BASE + COLOR_HIGHLIGHTTEXT;
inline constexpr TGraphicsColor clBtnFace = SYS_COLOR_BASE + COLOR_BTNFACE;
inline constexpr TGraphicsColor clBtnShadow = SYS_COLOR_BASE + COLOR_BTNSHADOW;
inline constexpr TGraphicsColor clGrayText = SYS_COLOR_BASE + COLOR_GRAYTEXT;
inline constexpr TGraphicsColor clBtnText = SYS_COLOR_BASE + COLOR_BTNTEXT;
inline constexpr TGraphicsColor clInactiveCaptionText = SYS_COLOR_BASE + COLOR_INACTIVECAPTIONTEXT;
inline constexpr TGraphicsColor clBtnHighlight = SYS_COLOR_BASE + COLOR_BTNHIGHLIGHT;
inline constexpr TGraphicsColor cl3DDkShadow = SYS_COLOR_BASE + COLOR_3DDKSHADOW;
inline constexpr TGraphicsColor cl3DLight = SYS_COLOR_BASE + COLOR_3DLIGHT;
inline constexpr TGraphicsColor clInfoText = SYS_COLOR_BASE + COLOR_INFOTEXT;
inline constexpr TGraphicsColor clInfoBk = SYS_COLOR_BASE + COLOR_INFOBK;
inline constexpr TGraphicsColor clHotLight = SYS_COLOR_BASE + COLOR_HOTLIGHT;
inline constexpr TGraphicsColor clGradientActiveCaption =
    SYS_COLOR_BASE + COLOR_GRADIENTACTIVECAPTION;
inline constexpr TGraphicsColor clGradientInactiveCaption =
    SYS_COLOR_BASE + COLOR_GRADIENTINACTIVECAPTION;
inline constexpr TGraphicsColor clMenuHighlight = SYS_COLOR_BASE + COLOR_MENUHILIGHT;
inline constexpr TGraphicsColor clMenuBar = SYS_COLOR_BASE + COLOR_MENUBAR;

// A system colour becomes the current plain colour of its display element (the active backend's,
// or the default scheme's without one); any other value
// keeps its low 24 bits. The result always has a zero top byte.
BP_API TGraphicsColor ColorToRGB(TGraphicsColor c);

// 0x00BBGGRR to the pixel layout of the framework's buffers (0x00RRGGBB) and back.
constexpr uint32_t ColorToPixel(TGraphicsColor c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr TGraphicsColor PixelToColor(uint32_t p) {
  return ColorToPixel(p & 0xFFFFFF);
}

// Colour names as form descriptions write them ("clBtnFace"), both ways.
BP_API const TTypeInfo& ColorType();
BP_API bool ColorToIdent(TGraphicsColor c, std::string_view& name);
BP_API bool IdentToColor(std::string_view name, TGraphicsColor& c);

enum TFontStyle : uint32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// The font of a control. A change of any value notifies OnChange (the control, which then stops
// following its parent's font and invalidates itself); writing the value already held does
// nothing.
class BP_API TFont : public TPersistent {
  BP_DECLARE_CLASS_INFO()
 public:
  TFont() = default;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;
  void Assign(const TFont& other);  // copies the values without notifying

  TGraphicsColor Color() const { return FColor; }
  void SetColor(TGraphicsColor v);
  const std::string& Name() const { return FName; }  // "default": the system's sans face
  void SetName(std::string v);
  int Height() const { return FHeight; }  // pixels, 0: the default size
  void SetHeight(int v);
  int Size() const;  // points at 96 dots per inch
  void SetSize(int points);
  uint32_t Style() const { return FStyle; }
  void SetStyle(uint32_t v);
  // The pixel height text is drawn at: the magnitude of Height (-2147483648 gives 2147483647),
  // 12 for 0.
  int PixelHeight() const {
    if (FHeight == 0) return 12;
    return SaturatedInt(FHeight < 0 ? -int64_t{FHeight} : int64_t{FHeight});
  }

  TNotifyEvent OnChange;
  TPersistent* GetOwner() const override { return FOwner; }
  void SetOwner(TPersistent* owner) { FOwner = owner; }

 private:
  void Changed();
  TGraphicsColor FColor = clWindowText;
  std::string FName = "default";
  int FHeight = 0;
  uint32_t FStyle = 0;
  TPersistent* FOwner = nullptr;
};

enum TPenStyle : uint8_t { psSolid, psClear };
enum TBrushStyle : uint8_t { bsSolid, bsClear };

class BP_API TPen {
 public:
  TGraphicsColor Color() const { return FColor; }
  // A system colour is resolved here, when the pen is made.
  void SetColor(TGraphicsColor c);
  uint32_t Pixel() const { return FPixel; }
  int Width() const { return FWidth; }
  void SetWidth(int w) { FWidth = w < 1 ? 1 : w; }
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle s) { FStyle = s; }

 private:
  TGraphicsColor FColor = clBlack;
  uint32_t FPixel = 0;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
};

class BP_API TBrush {
 public:
  TGraphicsColor Color() const { return FColor; }
  void SetColor(TGraphicsColor c);
  uint32_t Pixel() const { return FPixel; }
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle s) { FStyle = s; }

 private:
  TGraphicsColor FColor = clWhite;
  uint32_t FPixel = 0xFFFFFF;
  TBrushStyle FStyle = bsSolid;
};

// A font as the text renderer takes it, and a string it has drawn.
struct TFontSpec {
  std::string Name = "default";  // "default": DejaVu Sans, or the system's sans-serif face
  int PixelHeight = 12;          // the em size in pixels
  bool Bold = false;
  bool Italic = false;
  friend bool operator==(const TFontSpec&, const TFontSpec&) = default;
};

// A string drawn over a plain background, as a box of finished pixels that a painter copies in
// rows. Bounds is the box of the covered pixels relative to the top-left of the line box (empty
// when nothing is covered); Pixels holds Bounds.Width() pixels a row, each what Draw leaves
// there over the background. Valid until the renderer is used again.
struct TTextBox {
  TSize Extent;
  TRect Bounds;
  const uint32_t* Pixels = nullptr;
  // No box is made for text whose pixels would be too many to keep: Draw draws it.
  bool TooLarge = false;
};

// Strings up to this many bytes can be had as a TTextBox.
inline constexpr size_t kMaxBoxedText = 256;

}  // namespace bp

// SPDX-License-Identifier: MIT
// The border panel's transition table as rows of data, and a model of a panel's look that follows
// it. The input tests walk every row and fixed sequences through it; the soak follows random
// walks. Both drive a real panel and compare it with the model after every step.
//
// A panel's state follows from its pointer flag (MouseInside) and its border direction. The
// notifications are what reaches the panel's handlers: enter and leave (its own or passed up by a
// control inside it), plain left presses, left releases, and dialog keys that qualify (Escape,
// or Enter and Space while the panel has the focus, no modifier held). Every paint is one Paint
// of the panel and one present of its area.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "component/borderpanel.h"

using namespace bp;

namespace {

enum class TPanelState : uint8_t { Idle, Hovered, PressedIn, PressedOut };
enum class TNote : uint8_t { Enter, Leave, Press, Release, Key };

enum class TChange : uint8_t {
  IfSaved,        // the rest of the row, its paints included, only while the hover is saved
  SaveHover,      // face and caption saved for the hover; remembered as saved
  CaptionToFH,    // caption ColFontHighlight
  FaceToH,        // face ColHighlight
  RestoreHover,   // only if saved: face and caption back, no longer saved
  SavePress,      // face saved for the press
  FaceDarkened,   // face DarkenColor(face, 20, BorderWidthNew)
  FaceFromPress,  // face back to what the press saved
  KeySave,        // the key keeps the face it restores
  KeyRestore,     // face back to what the key kept
  Click,          // the panel's click
};

struct TRow {
  TPanelState From;
  TNote Note;
  std::vector<TChange> Changes;
  TPanelState To;
  int Paints;
};

inline const char* NameOf(TPanelState s) {
  static constexpr const char* names[] = {"Idle", "Hovered", "PressedIn", "PressedOut"};
  return names[static_cast<int>(s)];
}
inline const char* NameOf(TNote n) {
  static constexpr const char* names[] = {"Enter", "Leave", "Press", "Release", "Key"};
  return names[static_cast<int>(n)];
}

// Button mode. Colours are saved for a hover only by an enter from Idle and given back only when
// saved, so that no sequence (a drag out and back, a child passing its enter up, a mode change
// while the pointer is inside) makes a highlight or a never-saved slot the panel's colour for
// good; a release outside ends the hover, caption included; a key activation shows the
// highlight while it clicks and restores the face it kept itself.
inline const std::vector<TRow>& ButtonModeRows() {
  using enum TPanelState;
  using enum TNote;
  using enum TChange;
  static const std::vector<TRow> rows = {
      {Idle, Enter, {SaveHover, CaptionToFH, FaceToH}, Hovered, 1},
      {Hovered, Enter, {CaptionToFH, FaceToH}, Hovered, 1},
      {PressedOut, Enter, {CaptionToFH, FaceToH}, PressedIn, 1},
      {PressedIn, Enter, {CaptionToFH, FaceToH}, PressedIn, 1},
      {Hovered, Leave, {IfSaved, RestoreHover}, Idle, 1},
      {Idle, Leave, {IfSaved, RestoreHover}, Idle, 1},
      {PressedIn, Leave, {}, PressedOut, 0},
      {PressedOut, Leave, {}, PressedOut, 0},
      {Hovered, Press, {SavePress, FaceDarkened}, PressedIn, 1},
      {Idle, Press, {SavePress, FaceDarkened}, PressedOut, 1},
      {PressedIn, Press, {}, PressedIn, 0},
      {PressedOut, Press, {}, PressedOut, 0},
      {PressedIn, Release, {FaceFromPress}, Hovered, 1},
      {PressedOut, Release, {FaceFromPress, RestoreHover}, Idle, 1},
      {Hovered, Release, {}, Hovered, 0},
      {Idle, Release, {}, Idle, 0},
      {Idle, Key, {KeySave, FaceToH, Click, KeyRestore}, Idle, 2},
      {Hovered, Key, {KeySave, FaceToH, Click, KeyRestore}, Hovered, 2},
      {PressedIn, Key, {KeySave, FaceToH, Click, KeyRestore}, PressedIn, 2},
      {PressedOut, Key, {KeySave, FaceToH, Click, KeyRestore}, PressedOut, 2},
  };
  return rows;
}

// The plain panel and the lamp: the pointer flag and the key's click, nothing painted. The
// border keeps whatever direction it had when button mode was left.
inline const std::vector<TRow>& OtherModeRows() {
  using enum TPanelState;
  using enum TNote;
  using enum TChange;
  static const std::vector<TRow> rows = {
      {Idle, Enter, {}, Hovered, 0},
      {Hovered, Enter, {}, Hovered, 0},
      {PressedOut, Enter, {}, PressedIn, 0},
      {PressedIn, Enter, {}, PressedIn, 0},
      {Hovered, Leave, {}, Idle, 0},
      {Idle, Leave, {}, Idle, 0},
      {PressedIn, Leave, {}, PressedOut, 0},
      {PressedOut, Leave, {}, PressedOut, 0},
      {Idle, Press, {}, Idle, 0},
      {Hovered, Press, {}, Hovered, 0},
      {PressedIn, Press, {}, PressedIn, 0},
      {PressedOut, Press, {}, PressedOut, 0},
      {Idle, Release, {}, Idle, 0},
      {Hovered, Release, {}, Hovered, 0},
      {PressedIn, Release, {}, PressedIn, 0},
      {PressedOut, Release, {}, PressedOut, 0},
      {Idle, Key, {Click}, Idle, 0},
      {Hovered, Key, {Click}, Hovered, 0},
      {PressedIn, Key, {Click}, PressedIn, 0},
      {PressedOut, Key, {Click}, PressedOut, 0},
  };
  return rows;
}

inline const std::vector<TRow>& RowsOf(TComponentMode mode) {
  return mode == MButton ? ButtonModeRows() : OtherModeRows();
}

// The plain colours of the system colours the tests meet, from the default desktop scheme.
inline uint32_t Rgb(TGraphicsColor color) {
  if (color == clBtnFace) return 0xF0F0F0;
  if (color == cl3DLight) return 0xE3E3E3;
  if (color == clWindowText) return 0x000000;
  return color;
}

// Each channel lowered by the step, at least 0; the step is the larger of the amount and the
// width divided by it (both taken as unsigned), signed.
inline TGraphicsColor Darkened(TGraphicsColor color, int32_t amount, int32_t width) {
  const int32_t quotient =
      static_cast<int32_t>(static_cast<uint32_t>(width) / static_cast<uint32_t>(amount));
  const int64_t step = std::max<int64_t>(amount, quotient);
  const uint32_t rgb = Rgb(color);
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= static_cast<uint32_t>(std::max<int64_t>(0, ((rgb >> shift) & 0xFF) - step)) << shift;
  return out;
}

// What the table says of one panel: its look, the colours it keeps to restore, and its state.
struct TPanelModel {
  TComponentMode Mode = MPanel;
  TGraphicsColor Color = clBtnFace, FontColor = clWindowText;
  TGraphicsColor Highlight = clBtnFace, FontHighlight = clBlack;
  int32_t BorderWidthNew = 6;
  int Width = 100, Height = 60;
  TBorderDirection Direction = bdUp;
  bool Inside = false;
  bool HoverSaved = false;
  TGraphicsColor FaceBeforeHover = clBlack, CaptionBeforeHover = clBlack;
  TGraphicsColor FaceBeforePress = clBlack, FaceBeforeKey = clBlack;

  // The model of a panel as it is now, nothing saved.
  static TPanelModel Of(const TBorderPanel& p) {
    TPanelModel m;
    m.Mode = p.Mode();
    m.Color = p.Color();
    m.FontColor = p.Font().Color();
    m.Highlight = p.ColHighlight();
    m.FontHighlight = p.ColFontHighlight();
    m.BorderWidthNew = p.GetBorderWidthNew();
    m.Width = p.Width();
    m.Height = p.Height();
    m.Direction = p.BorderDirection();
    m.Inside = p.MouseInside();
    return m;
  }

  TPanelState State() const {
    using enum TPanelState;
    if (Direction == bdUp) return Inside ? Hovered : Idle;
    return Inside ? PressedIn : PressedOut;
  }

  // Takes the row of the current state and the notification; returns its paints.
  int Take(TNote note) {
    const std::vector<TRow>& rows = RowsOf(Mode);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const TRow& r) {
      return r.From == State() && r.Note == note;
    });
    if (row == rows.end()) {
      ADD_FAILURE() << "no row for " << NameOf(State()) << " and " << NameOf(note);
      return 0;
    }
    int paints = row->Paints;
    for (TChange change : row->Changes) {
      if (change == TChange::IfSaved && !HoverSaved) {
        paints = 0;
        break;
      }
      Apply(change);
    }
    using enum TPanelState;
    Inside = row->To == Hovered || row->To == PressedIn;
    Direction = row->To == PressedIn || row->To == PressedOut ? bdDown : bdUp;
    return paints;
  }

  void Apply(TChange change) {
    switch (change) {
      case TChange::IfSaved:
      case TChange::Click:
        break;
      case TChange::SaveHover:
        FaceBeforeHover = Color;
        CaptionBeforeHover = FontColor;
        HoverSaved = true;
        break;
      case TChange::CaptionToFH:
        FontColor = FontHighlight;
        break;
      case TChange::FaceToH:
        Color = Highlight;
        break;
      case TChange::RestoreHover:
        if (!HoverSaved) break;
        Color = FaceBeforeHover;
        FontColor = CaptionBeforeHover;
        HoverSaved = false;
        break;
      case TChange::SavePress:
        FaceBeforePress = Color;
        break;
      case TChange::FaceDarkened:
        Color = Darkened(Color, 20, BorderWidthNew);
        break;
      case TChange::FaceFromPress:
        Color = FaceBeforePress;
        break;
      case TChange::KeySave:
        FaceBeforeKey = Color;
        break;
      case TChange::KeyRestore:
        Color = FaceBeforeKey;
        break;
    }
  }

  // Mode MButton raises the border and paints; the others are stored as they are. Returns the
  // paints.
  int SetMode(TComponentMode m) {
    Mode = m;
    if (m != MButton) return 0;
    Direction = bdUp;
    return 1;
  }
  // Limited to half the smaller side.
  void SetBorderWidthNew(int32_t v) {
    const int smaller = std::min(Width, Height);
    if (v < 0 || 2 * static_cast<int64_t>(v) >= smaller) v = smaller / 2;
    BorderWidthNew = v;
  }

  // The first way the panel differs from the model, described, or empty.
  std::string Difference(const TBorderPanel& p) const {
    auto hex = [](uint32_t v) {
      char s[16];
      std::snprintf(s, sizeof s, "$%X", v);
      return std::string(s);
    };
    auto differs = [](const char* what, const std::string& got, const std::string& want) {
      return std::string(what) + " is " + got + ", the table says " + want;
    };
    if (p.Color() != Color) return differs("Color", hex(p.Color()), hex(Color));
    if (p.Font().Color() != FontColor)
      return differs("Font.Color", hex(p.Font().Color()), hex(FontColor));
    if (p.BorderDirection() != Direction)
      return differs("BorderDirection", std::to_string(p.BorderDirection()),
                     std::to_string(Direction));
    if (p.MouseInside() != Inside)
      return differs("MouseInside", std::to_string(p.MouseInside()), std::to_string(Inside));
    if (p.GetBorderWidthNew() != BorderWidthNew)
      return differs("BorderWidthNew", std::to_string(p.GetBorderWidthNew()),
                     std::to_string(BorderWidthNew));
    return {};
  }
};

}  // namespace

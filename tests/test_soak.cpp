// A soak of the demo window on the headless backend: 100,000 seeded random steps (pointer moves
// over each border panel, over Button1, over a panel placed inside the button panel and out of
// the window; presses, releases, double clicks, other buttons; dialog keys with and without
// modifiers; focus moves; property writes), each followed by a check of every border panel
// against a reference model. The model is the panel's transition table written out as rows of
// data, with the form's workings around it (the control under the pointer, capture, click counting,
// focus and the path keys take) written from what the form documents. It calls nothing of the
// code under test. A failure names the seed and the step and lists the steps before it; the
// seed can be set with BP_SOAK_SEED to rerun a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "demo/testunit.h"
#include "framework/panels.h"
#include "platform/headless/headless.h"
#include "tests/headless_support.h"

namespace {

constexpr int kSteps = 100000;
constexpr uint64_t kDefaultSeed = 20240611;

// ---- The border panel's transition table -----------------------------------------------------

// States of a panel follow from its pointer flag and its border direction.
enum class TState : uint8_t { Idle, Hovered, PressedIn, PressedOut };
// What reaches the panel's handlers: enter and leave notifications (its own or passed up by a
// child), plain left presses and left releases, and dialog keys that qualify.
enum class TNote : uint8_t { Enter, Leave, Press, Release, Key };

enum class TChange : uint8_t {
  SaveHover,      // face and caption saved for the hover; remembered as saved
  CaptionToFH,    // caption ColFontHighlight
  FaceToH,        // face ColHighlight
  RestoreHover,   // only if saved: face and caption back, no longer saved
  SavePress,      // face saved for the press
  FaceDarkened,   // face DarkenColor(face, 20, BorderWidthNew)
  FaceFromPress,  // face back to what the press saved
  KeySave,        // the key keeps the face it restores
  KeyRestore,     // face back to what the key kept
  Click,          // the panel's click; nothing is bound to a panel's OnClick in the demo
};

struct TRow {
  TState From;
  TNote Note;
  std::vector<TChange> Changes;
  TState To;
};

using enum TState;
using enum TNote;
using enum TChange;

// Button mode. Colours are saved for a hover only by an enter from Idle and given back only when
// saved; a release outside ends the hover, caption included; a key activation restores the face
// it kept itself.
const std::vector<TRow> kButtonMode = {
    {Idle, Enter, {SaveHover, CaptionToFH, FaceToH}, Hovered},
    {Hovered, Enter, {CaptionToFH, FaceToH}, Hovered},  // passed up by a child: saves nothing
    {PressedOut, Enter, {CaptionToFH, FaceToH}, PressedIn},
    {PressedIn, Enter, {CaptionToFH, FaceToH}, PressedIn},
    {Hovered, Leave, {RestoreHover}, Idle},
    {Idle, Leave, {RestoreHover}, Idle},
    {PressedIn, Leave, {}, PressedOut},
    {PressedOut, Leave, {}, PressedOut},
    {Hovered, Press, {SavePress, FaceDarkened}, PressedIn},
    {Idle, Press, {SavePress, FaceDarkened}, PressedOut},
    {PressedIn, Press, {}, PressedIn},
    {PressedOut, Press, {}, PressedOut},
    {PressedIn, Release, {FaceFromPress}, Hovered},
    {PressedOut, Release, {FaceFromPress, RestoreHover}, Idle},
    {Hovered, Release, {}, Hovered},
    {Idle, Release, {}, Idle},
    {Idle, Key, {KeySave, FaceToH, Click, KeyRestore}, Idle},
    {Hovered, Key, {KeySave, FaceToH, Click, KeyRestore}, Hovered},
    {PressedIn, Key, {KeySave, FaceToH, Click, KeyRestore}, PressedIn},
    {PressedOut, Key, {KeySave, FaceToH, Click, KeyRestore}, PressedOut},
};

// The plain panel and the lamp: the pointer flag and the key's click, nothing else. The border
// keeps whatever direction it had when button mode was left.
const std::vector<TRow> kOtherModes = {
    {Idle, Enter, {}, Hovered},
    {Hovered, Enter, {}, Hovered},
    {PressedOut, Enter, {}, PressedIn},
    {PressedIn, Enter, {}, PressedIn},
    {Hovered, Leave, {}, Idle},
    {Idle, Leave, {}, Idle},
    {PressedIn, Leave, {}, PressedOut},
    {PressedOut, Leave, {}, PressedOut},
    {Idle, Press, {}, Idle},
    {Hovered, Press, {}, Hovered},
    {PressedIn, Press, {}, PressedIn},
    {PressedOut, Press, {}, PressedOut},
    {Idle, Release, {}, Idle},
    {Hovered, Release, {}, Hovered},
    {PressedIn, Release, {}, PressedIn},
    {PressedOut, Release, {}, PressedOut},
    {Idle, Key, {Click}, Idle},
    {Hovered, Key, {Click}, Hovered},
    {PressedIn, Key, {Click}, PressedIn},
    {PressedOut, Key, {Click}, PressedOut},
};

// The plain colours of the system colours the soak meets, from the default desktop scheme.
uint32_t Rgb(TGraphicsColor c) {
  if (c == clBtnFace) return 0xF0F0F0;
  if (c == cl3DLight) return 0xE3E3E3;
  if (c == clWindowText) return 0x000000;
  return c;
}

// Each channel lowered by the step, at least 0; the step is the larger of the amount and the
// width divided by it (both taken as unsigned), signed.
TGraphicsColor Darkened(TGraphicsColor c, int32_t amount, int32_t width) {
  const int32_t quotient =
      static_cast<int32_t>(static_cast<uint32_t>(width) / static_cast<uint32_t>(amount));
  const int64_t step = std::max<int64_t>(amount, quotient);
  const uint32_t rgb = Rgb(c);
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= static_cast<uint32_t>(std::max<int64_t>(0, ((rgb >> shift) & 0xFF) - step)) << shift;
  return out;
}

struct TPanelModel {
  const char* Name;
  TComponentMode Mode;
  TGraphicsColor Color, FontColor, Highlight, FontHighlight, LedOn, LedOff;
  int32_t BorderWidthNew;
  int Width = 100, Height = 60;
  TBorderDirection Direction = bdUp;
  bool Inside = false;
  bool Led = true;
  bool HoverSaved = false;
  TGraphicsColor FaceBeforeHover = clBlack, CaptionBeforeHover = clBlack;
  TGraphicsColor FaceBeforePress = clBlack, FaceBeforeKey = clBlack;

  TState State() const {
    if (Direction == bdUp) return Inside ? Hovered : Idle;
    return Inside ? PressedIn : PressedOut;
  }

  void Take(TNote note) {
    const std::vector<TRow>& table = Mode == MButton ? kButtonMode : kOtherModes;
    const auto row = std::find_if(table.begin(), table.end(), [&](const TRow& r) {
      return r.From == State() && r.Note == note;
    });
    if (row == table.end()) {
      ADD_FAILURE() << "the model has no row for this state and notification";
      return;
    }
    for (TChange c : row->Changes)
      Apply(c);
    Inside = row->To == Hovered || row->To == PressedIn;
    Direction = row->To == PressedIn || row->To == PressedOut ? bdDown : bdUp;
  }

  void Apply(TChange c) {
    switch (c) {
      case SaveHover:
        FaceBeforeHover = Color;
        CaptionBeforeHover = FontColor;
        HoverSaved = true;
        break;
      case CaptionToFH:
        FontColor = FontHighlight;
        break;
      case FaceToH:
        Color = Highlight;
        break;
      case RestoreHover:
        if (!HoverSaved) break;
        Color = FaceBeforeHover;
        FontColor = CaptionBeforeHover;
        HoverSaved = false;
        break;
      case SavePress:
        FaceBeforePress = Color;
        break;
      case FaceDarkened:
        Color = Darkened(Color, 20, BorderWidthNew);
        break;
      case FaceFromPress:
        Color = FaceBeforePress;
        break;
      case KeySave:
        FaceBeforeKey = Color;
        break;
      case KeyRestore:
        Color = FaceBeforeKey;
        break;
      case Click:
        break;
    }
  }

  // Mode MButton raises the border; the others are stored as they are.
  void SetMode(TComponentMode m) {
    if (m == MButton) Direction = bdUp;
    Mode = m;
  }
  // Limited to half the smaller side.
  void SetBorderWidthNew(int32_t v) {
    const int smaller = std::min(Width, Height);
    if (v < 0 || 2 * static_cast<int64_t>(v) >= smaller) v = smaller / 2;
    BorderWidthNew = v;
  }
};

// ---- The form around the panels --------------------------------------------------------------

// What can be under the pointer, hold the capture or the focus.
enum TPlace : uint8_t { plNone, plForm, plButton1, plPanel1, plPanel2, plInner, plPanel3 };

struct TSpot {
  const char* Name;
  int X, Y;
  TPlace Place;
};

// Points of the window (client coordinates) and what lies there. Two points on the button panel
// lie within the double-click distance of each other.
const TSpot kSpots[] = {
    {"BorderPanel1", 60, 40, plPanel1},
    {"BorderPanel1's corner", 21, 78, plPanel1},
    {"BorderPanel2", 160, 35, plPanel2},
    {"BorderPanel2 nearby", 163, 38, plPanel2},
    {"BorderPanel2 beside the inner panel", 195, 60, plPanel2},
    {"the inner panel", 215, 60, plInner},
    {"BorderPanel3", 300, 50, plPanel3},
    {"Button1", 300, 100, plButton1},
    {"the form", 200, 150, plForm},
    {"a point beyond the window", 400, 250, plNone},  // reported so while the button is held
};
constexpr int kAway = -1;  // the pointer has left the window

constexpr uint32_t kDoubleClickTime = 500;
constexpr int kDoubleClickDistance = 4;

struct TFormModel {
  TPanelModel Panels[3] = {
      {"BorderPanel1", MPanel, clBtnFace, clWindowText, cl3DLight, clBlack, clBlack, clBlack, 6},
      {"BorderPanel2", MButton, clBtnFace, clWindowText, cl3DLight, clBlack, clBlack, clBlack, 6},
      {"BorderPanel3", MLed, clYellow, clWindowText, clBtnFace, clBlack, clYellow, cl3DLight, 12},
  };
  TPlace Hover = plNone;
  TPlace Capture = plNone;
  TPlace Focus = plButton1;  // the form's first tab stop when it is shown
  bool Button1Marked = false;
  bool Button1KeyDown = false;
  int ClickCount = 0;
  uint32_t LastPressTime = 0;
  int LastPressX = 0, LastPressY = 0;

  static TPanelModel* PanelAt(TFormModel& m, TPlace p) {
    switch (p) {
      case plPanel1:
        return &m.Panels[0];
      case plPanel2:
        return &m.Panels[1];
      case plPanel3:
        return &m.Panels[2];
      default:
        return nullptr;
    }
  }

  // A message to the control at p.
  void Deliver(TPlace p, TNote note) {
    if (TPanelModel* panel = PanelAt(*this, p)) panel->Take(note);
  }
  // Enter and leave reach the control, and the inner panel passes its own on to its parent.
  void Notify(TPlace p, TNote note) { Deliver(p == plInner ? plPanel2 : p, note); }

  // Before every pointer event: the control the pointer left, then the one it reached.
  void Track(TPlace now) {
    if (now == Hover) return;
    const TPlace old = Hover;
    Hover = now;
    if (old != plNone) Notify(old, Leave);
    if (now != plNone) Notify(now, Enter);
  }

  // Button1's click switches the lamp, which takes it only as a lamp.
  void ClickButton1() {
    TPanelModel& lamp = Panels[2];
    if (lamp.Mode != MLed) return;
    lamp.Led = !lamp.Led;
    lamp.Color = lamp.Led ? lamp.LedOn : lamp.LedOff;
  }

  static bool TabStop(TPlace p) { return p == plButton1 || p == plPanel2 || p == plPanel3; }

  void SetFocus(TPlace p) {
    if (p == Focus) return;
    if (Focus == plButton1) Button1KeyDown = false;
    Focus = p;
  }

  void SelectNext(bool forward) {
    const TPlace stops[] = {plButton1, plPanel2, plPanel3};
    const auto it = std::find(std::begin(stops), std::end(stops), Focus);
    if (it == std::end(stops)) {
      SetFocus(forward ? stops[0] : stops[2]);
      return;
    }
    const auto i = it - std::begin(stops);
    SetFocus(stops[(i + (forward ? 1 : 2)) % 3]);
  }

  // A quick series of left presses close together counts up to four, then starts again.
  bool PlainPress(uint32_t time, int x, int y, TPlace target) {
    const bool series = ClickCount > 0 && ClickCount < 4 &&
                        time - LastPressTime <= kDoubleClickTime &&
                        std::abs(x - LastPressX) <= kDoubleClickDistance &&
                        std::abs(y - LastPressY) <= kDoubleClickDistance;
    ClickCount = series ? ClickCount + 1 : 1;
    LastPressTime = time;
    LastPressX = x;
    LastPressY = y;
    // Button1 takes every press as a plain one.
    return ClickCount == 1 || target == plButton1;
  }

  void Press(TMouseButton b, TPlace under, uint32_t time, int x, int y) {
    Track(under);
    const TPlace target = Capture != plNone ? Capture : Hover;
    if (target == plNone) return;
    if (b != mbLeft) {
      ClickCount = 0;
      return;
    }
    const bool plain = PlainPress(time, x, y, target);
    if (TabStop(target)) SetFocus(target);
    Capture = target;
    if (target == plButton1) Button1Marked = true;
    if (plain) Deliver(target, TNote::Press);
  }

  void Release(TMouseButton b, TPlace under) {
    Track(under);
    if (b != mbLeft) return;
    const TPlace target = Capture != plNone ? Capture : Hover;
    Capture = plNone;
    if (target == plButton1 && Button1Marked) {
      Button1Marked = false;
      if (under == plButton1) ClickButton1();
    }
    Deliver(target, TNote::Release);
  }

  // Shift, Ctrl and the left Windows key as the keyboard holds them, Alt from the key message.
  void Key(uint16_t key, TShiftState mods) {
    if (key == VK_TAB && !mods.Has(ssCtrl) && !mods.Has(ssAlt)) {
      SelectNext(!mods.Has(ssShift));
      return;
    }
    const uint32_t held = mods.Bits() & (ssShift | ssCtrl | ssMeta | ssAlt);
    bool used = false;
    if (Focus == plButton1 && (held == 0 || held == ssShift)) {
      if (key == VK_SPACE) {
        Button1KeyDown = true;
        used = true;
      } else if (key == VK_RETURN) {
        ClickButton1();
        used = true;
      }
    }
    // Offered to the form's controls in tab order; the first border panel the key qualifies for
    // takes it.
    if (!used && held == 0) {
      for (TPlace p : {plPanel1, plPanel2, plPanel3}) {
        const bool focused = Focus == p;
        if (key == VK_ESCAPE || (focused && (key == VK_RETURN || key == VK_SPACE))) {
          PanelAt(*this, p)->Take(TNote::Key);
          break;
        }
      }
    }
    // The key comes up again at the same control.
    if (Focus == plButton1 && key == VK_SPACE && Button1KeyDown) {
      Button1KeyDown = false;
      ClickButton1();
    }
  }
};

// ---- The soak --------------------------------------------------------------------------------

// splitmix64: the same numbers from a seed on every platform.
class TRandom {
 public:
  explicit TRandom(uint64_t seed) : FState(seed) {}
  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  template <class T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

 private:
  uint64_t FState;
};

uint64_t Seed() {
  if (const char* s = std::getenv("BP_SOAK_SEED")) return std::strtoull(s, nullptr, 10);
  return kDefaultSeed;
}

std::string Hex(uint32_t v) {
  std::ostringstream s;
  s << "$" << std::hex << std::uppercase << v;
  return s.str();
}

class SoakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hp = &Headless();
    hp->SetKeyboardState({});
    form.reset(CreateFormInstance<TForm1>(nullptr));
    panels[0] = form->BorderPanel1;
    panels[1] = form->BorderPanel2;
    panels[2] = form->BorderPanel3;
    // The inner panel lies in the button panel, clear of its caption and of the points above.
    inner = new TPanel(form.get());
    inner->SetParent(form->BorderPanel2);
    inner->SetBounds(60, 30, 30, 20);
    form->BorderPanel2->SetTabStop(true);
    form->BorderPanel3->SetTabStop(true);
    form->Show();
    window = &WindowOf(*form);
    Application->ProcessMessages();
  }
  void TearDown() override {
    hp->SetKeyboardState({});
    form.reset();
    Application->ProcessMessages();
  }

  TControl* Control(TPlace p) const {
    switch (p) {
      case plButton1:
        return form->Button1;
      case plPanel1:
        return panels[0];
      case plPanel2:
        return panels[1];
      case plPanel3:
        return panels[2];
      case plInner:
        return inner;
      case plForm:
        return form.get();
      case plNone:
        break;
    }
    return nullptr;
  }

  // One random step: it is done to the window (and to the model), and described.
  std::string Step(TRandom& r) {
    const bool inWindow = spot != kAway && kSpots[spot].Place != plNone;
    const int x = spot == kAway ? -50 : kSpots[spot].X;
    const int y = spot == kAway ? -50 : kSpots[spot].Y;
    const TPlace under = spot == kAway ? plNone : kSpots[spot].Place;
    const int roll = r.Below(100);
    if (roll < 30) {
      spot = r.Below(static_cast<int>(std::size(kSpots)));
      hp->MoveTo(*window, kSpots[spot].X, kSpots[spot].Y);
      model.Track(kSpots[spot].Place);
      return std::string("move to ") + kSpots[spot].Name;
    }
    if (roll < 34) {
      spot = kAway;
      hp->LeaveWindow(*window);
      model.Track(plNone);
      return "leave the window";
    }
    if (roll < 46 && !held && inWindow) {
      const bool quick = r.Below(2) == 0;
      hp->Elapse(quick ? 100 : 1000);
      hp->Press(*window, x, y);
      model.Press(mbLeft, under, hp->Time(), x, y);
      held = true;
      return quick ? "press quickly after the last" : "press";
    }
    if (roll < 56 && held) {
      hp->Release(*window, x, y);
      model.Release(mbLeft, under);
      held = false;
      return spot == kAway ? "release outside the window" : "release";
    }
    if (roll < 60 && !held && inWindow) {
      hp->Elapse(1000);
      hp->Press(*window, x, y);
      model.Press(mbLeft, under, hp->Time(), x, y);
      hp->Release(*window, x, y);
      model.Release(mbLeft, under);
      hp->Elapse(120);
      hp->Press(*window, x, y);
      model.Press(mbLeft, under, hp->Time(), x, y);
      hp->Release(*window, x, y);
      model.Release(mbLeft, under);
      return "double click";
    }
    if (roll < 63 && inWindow) {
      const TMouseButton b = r.Below(2) == 0 ? mbRight : mbMiddle;
      hp->Elapse(200);
      hp->Press(*window, x, y, b);
      model.Press(b, under, hp->Time(), x, y);
      hp->Release(*window, x, y, b);
      model.Release(b, under);
      return b == mbRight ? "right click" : "middle click";
    }
    if (roll < 77) {
      struct TKey {
        uint16_t Key;
        const char* Name;
      };
      static constexpr TKey keys[] = {
          {VK_ESCAPE, "Escape"}, {VK_RETURN, "Enter"}, {VK_SPACE, "Space"}, {VK_TAB, "Tab"}};
      struct TMods {
        uint32_t Bits;
        const char* Name;
      };
      static constexpr TMods mods[] = {
          {0, ""},           {0, ""},         {0, ""},         {ssShift, "Shift+"},
          {ssCtrl, "Ctrl+"}, {ssAlt, "Alt+"}, {ssMeta, "Win+"}};
      const TKey& k = r.Pick(keys);
      const TMods& m = r.Pick(mods);
      hp->SetKeyboardState(TShiftState(m.Bits & ~static_cast<uint32_t>(ssAlt)));
      hp->Key(*window, k.Key, true, m.Bits);
      hp->Key(*window, k.Key, false, m.Bits);
      Application->ProcessMessages();
      hp->SetKeyboardState({});
      model.Key(k.Key, m.Bits);
      return std::string("key ") + m.Name + k.Name;
    }
    if (roll < 81) {
      struct TTarget {
        TPlace Place;
        const char* Name;
      };
      static constexpr TTarget targets[] = {{plButton1, "Button1"},
                                            {plPanel1, "BorderPanel1"},
                                            {plPanel2, "BorderPanel2"},
                                            {plInner, "the inner panel"},
                                            {plPanel3, "BorderPanel3"}};
      const TTarget& t = r.Pick(targets);
      static_cast<TWinControl*>(Control(t.Place))->SetFocus();
      model.SetFocus(t.Place);
      return std::string("SetFocus on ") + t.Name;
    }
    const int which = r.Below(3);
    TBorderPanel& panel = *panels[which];
    TPanelModel& m = model.Panels[which];
    const std::string name = m.Name;
    switch (r.Below(4)) {
      case 0: {
        static constexpr TComponentMode modes[] = {MPanel, MButton, MLed};
        static constexpr const char* names[] = {"MPanel", "MButton", "MLed"};
        const int i = r.Below(3);
        panel.SetMode(modes[i]);
        m.SetMode(modes[i]);
        return name + ".Mode := " + names[i];
      }
      case 1: {
        static constexpr int32_t widths[] = {-7, 0, 3, 6, 12, 29, 30, 31, 1000, 2147483647};
        const int32_t v = r.Pick(widths);
        panel.SetBorderWidthNew(v);
        m.SetBorderWidthNew(v);
        return name + ".BorderWidthNew := " + std::to_string(v);
      }
      case 2: {
        static constexpr int32_t darks[] = {-2147483647 - 1, -20, -1, 0, 1, 9, 40, 2147483647};
        const int32_t v = r.Pick(darks);
        panel.SetBorderDark(v);
        return name + ".BorderDark := " + std::to_string(v);
      }
      default: {
        static constexpr TGraphicsColor colors[] = {clBtnFace,  cl3DLight, clYellow, 0x00C8D0E0,
                                                    0x00102030, clWhite,   clBlack};
        const TGraphicsColor c = r.Pick(colors);
        panel.SetColor(c);
        m.Color = c;
        return name + ".Color := " + Hex(c);
      }
    }
  }

  // Every panel against the model; the first difference, described, or empty.
  std::string Difference() const {
    std::ostringstream out;
    for (int i = 0; i < 3; ++i) {
      const TBorderPanel& p = *panels[i];
      const TPanelModel& m = model.Panels[i];
      auto differs = [&](const char* what, const std::string& got, const std::string& want) {
        out << m.Name << "." << what << " is " << got << ", the model says " << want << "\n";
      };
      if (p.Color() != m.Color) differs("Color", Hex(p.Color()), Hex(m.Color));
      if (p.Font().Color() != m.FontColor)
        differs("Font.Color", Hex(p.Font().Color()), Hex(m.FontColor));
      if (p.BorderDirection() != m.Direction)
        differs("BorderDirection", std::to_string(p.BorderDirection()),
                std::to_string(m.Direction));
      if (p.MouseInside() != m.Inside)
        differs("MouseInside", std::to_string(p.MouseInside()), std::to_string(m.Inside));
      const bool focused = model.Focus == (i == 0 ? plPanel1 : i == 1 ? plPanel2 : plPanel3);
      if (p.HasFocusLook() != focused)
        differs("HasFocusLook", std::to_string(p.HasFocusLook()), std::to_string(focused));
      if (p.LEDstatus() != m.Led)
        differs("LEDstatus", std::to_string(p.LEDstatus()), std::to_string(m.Led));
      if (p.GetBorderWidthNew() != m.BorderWidthNew)
        differs("BorderWidthNew", std::to_string(p.GetBorderWidthNew()),
                std::to_string(m.BorderWidthNew));
      // The loop has painted what changed: the face, above the caption and inside the rings.
      if (m.BorderWidthNew <= 10) {
        const uint32_t face = window->PixelColor(p.Left() + 50, p.Top() + 12);
        if (face != Rgb(m.Color)) differs("face on screen", Hex(face), Hex(Rgb(m.Color)));
      }
    }
    return out.str();
  }

  THeadlessPlatform* hp = nullptr;
  TOwned<TForm1> form;
  TBorderPanel* panels[3] = {};
  TPanel* inner = nullptr;
  THeadlessWindow* window = nullptr;
  TFormModel model;
  int spot = kAway;
  bool held = false;
};

TEST_F(SoakTest, EveryPanelFollowsTheModelThroughRandomSteps) {
  const uint64_t seed = Seed();
  ASSERT_EQ(Difference(), "") << "before the first step";
  TRandom r(seed);
  std::deque<std::string> recent;
  for (int i = 1; i <= kSteps; ++i) {
    std::string step = Step(r);
    Application->ProcessMessages();
    recent.push_back(step);
    if (recent.size() > 40) recent.pop_front();
    const std::string diff = Difference();
    if (diff.empty()) continue;
    std::ostringstream history;
    for (const std::string& s : recent)
      history << "  " << s << "\n";
    FAIL() << "seed " << seed << " (BP_SOAK_SEED), step " << i << " of " << kSteps << ": " << step
           << "\n"
           << diff << "the steps up to it:\n"
           << history.str();
  }
}

}  // namespace

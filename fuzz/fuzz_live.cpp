// SPDX-License-Identifier: MIT
// libFuzzer harness for a live form: the demo's Form1 is built as the program builds it (its
// description read, FormCreate run) and shown in a headless window, then the bytes are a program
// of operations on it and its controls:
//
//   property   a published property of a control, found in its class's table (sub-objects such
//              as Font included), set to a value of its type: extremes, small values, any value
//              of its range, names and strings, the form's published methods for events
//   pointer    a move, press, release or leave of the window, delivered at once
//   key        a key going down or up, delivered at once
//   bounds     SetBounds of a control, or of the form
//   free       Free of a control
//   parent     SetParent of a control (or of the form) to nothing, the form or a windowed
//              control: the control itself, and for the form any control, must be refused
//   paint      Repaint or Invalidate of a control, an expose of the window
//   loop       a turn of the message loop: the damage painted
//
// At the end the form is written, the description read into a fresh TForm1 and written again:
// the two must be the same bytes. The framework's exceptions for refused operations are fine, a
// refused SetParent leaves the control where it was; a crash, a sanitizer report, a hang, a cycle
// of parents or a disagreement is a fault.
//
// -trace=1 on the command line prints the operations as they run, to tell what an input does.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "demo/testunit.h"
#include "framework/application.h"
#include "framework/streaming.h"
#include "framework/utf8.h"
#include "fuzz/harness.h"
#include "fuzz/known_faults.h"
#include "platform/headless/headless.h"

using namespace bp;

namespace {

// Operations per input, and the longest string a property is given.
constexpr int kMaxOps = 48;
constexpr size_t kMaxString = 40;
// The form's window: painting costs in proportion to the pixels it can touch, so the harness
// bounds the window's pixels. What is placed in it is not bounded.
constexpr int kMaxFormSide = 400;
// Pointer positions: the window and a margin around it.
constexpr int kPointerMargin = 40;

bool gTrace = false;
// Set once the program has given a property a value no reader would take back (text that is not
// UTF-8, a reference that is no name): the form may then refuse to be written, and says why.
bool gUnwritable = false;
THeadlessPlatform* gPlatform = nullptr;

__attribute__((format(printf, 1, 2))) void Trace(const char* format, ...) {
  if (!gTrace) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

// The input read from the front; past its end every read gives zero.
class TProgram {
 public:
  TProgram(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  bool AtEnd() const { return FPos >= FSize; }
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  uint32_t Word32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= uint32_t{Byte()} << (8 * i);
    return v;
  }
  // A value of [lo, hi]: one of the extremes, a small number, any value, or one that has a name.
  // The first byte says which: below 16 an extreme, below 128 a small number, below 192 (or
  // without names) four more bytes, else a name.
  int64_t Int(int64_t lo, int64_t hi, std::span<const TIdentMapEntry> names = {}) {
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    static constexpr int64_t kExtremes[] = {
        0,        0,        kMin,    kMax,    kMin + 1,   kMax - 1,   -1,         1,
        kMax / 2, kMin / 2, 1 << 15, 1 << 16, -(1 << 16), 1500000000, 1610612736, -1610612736};
    const uint8_t s = Byte();
    int64_t v;
    if (s < std::size(kExtremes)) {
      v = s == 0 ? lo : s == 1 ? hi : kExtremes[s];
    } else if (s < 128) {
      v = int64_t{s} - 40;  // -24 .. 87
    } else if (s < 192 || names.empty()) {
      const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
      return lo + static_cast<int64_t>(uint64_t{Word32()} % span);
    } else {
      v = names[(s - 192) % names.size()].Value;
    }
    return std::clamp(v, lo, hi);
  }
  // Text, as a string property holds it: mostly UTF-8 (what is not well formed becomes U+FFFD),
  // now and then the bytes as they come.
  std::string String() {
    const bool raw = Byte() % 8 == 0;
    const size_t n = std::min<size_t>(Byte() % (kMaxString + 1), FSize - std::min(FPos, FSize));
    std::string s(reinterpret_cast<const char*>(FData + FPos), n);
    FPos += n;
    if (FindInvalidUtf8(s) == std::string::npos) return s;
    if (raw) {
      gUnwritable = true;
      return s;
    }
    std::string text;
    for (char32_t cp : DecodeUtf8(s))
      AppendUtf8(text, cp);
    return text;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// The form and every control it owns, the form first: what operations pick from.
std::vector<TControl*> Controls(TForm1& form) {
  std::vector<TControl*> all{&form};
  for (TComponent* c : form.Components())
    if (auto* k = dynamic_cast<TControl*>(c)) all.push_back(k);
  return all;
}

TControl* Pick(TProgram& in, const std::vector<TControl*>& all) {
  return all[in.Byte() % all.size()];
}

std::string Describe(const TControl* c) {
  if (!c) return "nothing";
  return std::string(c->ClassName()) + " '" + c->Name() + "'";
}

// ---- Properties ------------------------------------------------------------------------------

struct TTarget {
  TPersistent* Object;
  const TPropInfo* Prop;
  std::string Name;
};

// Every published property of the control, a sub-object's by its dotted name.
std::vector<TTarget> Targets(TControl& c) {
  std::vector<TTarget> out;
  auto add = [&](auto& self, TPersistent& obj, const std::string& prefix, int depth) -> void {
    for (const TPropInfo* p : obj.ClassInfo().AllProperties()) {
      if (!p->Type) continue;
      const std::string name = prefix + std::string(p->Name);
      if (p->Type->Kind == TTypeKind::tkClass) {
        if (p->GetSubObject && depth < 2)
          if (TPersistent* sub = p->GetSubObject(obj, *p)) self(self, *sub, name + ".", depth + 1);
        continue;
      }
      out.push_back({&obj, p, name});
    }
  };
  add(add, c, "", 0);
  return out;
}

// The bound a size of the control is given: the form's window is bounded (painting costs in
// proportion to the pixels it can touch); what is placed in it is not.
int64_t Side(const TControl& c, int64_t v, const TForm1& form) {
  return &c == &form ? std::min<int64_t>(v, kMaxFormSide) : v;
}

void SetProperty(TProgram& in, TForm1& form, TControl& c) {
  const std::vector<TTarget> targets = Targets(c);
  const TTarget& t = targets[in.Byte() % targets.size()];
  const TPropInfo& p = *t.Prop;
  const TTypeInfo& type = *p.Type;
  switch (type.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkBool:
    case TTypeKind::tkSet: {
      if (!p.SetOrd) return;
      int64_t lo = type.MinValue, hi = type.MaxValue;
      if (type.Kind == TTypeKind::tkInt64) {
        lo = std::numeric_limits<int64_t>::min() / 2;
        hi = std::numeric_limits<int64_t>::max() / 2;
      }
      if (type.Kind == TTypeKind::tkEnumeration)
        lo = 0, hi = std::max<int64_t>(0, type.Names.size() - 1);
      if (type.Kind == TTypeKind::tkBool) lo = 0, hi = 1;
      if (type.Kind == TTypeKind::tkSet)
        lo = 0, hi = (int64_t{1} << std::min<size_t>(type.Names.size(), 31)) - 1;
      // A colour may be one of its names: system colours among them.
      int64_t v = in.Int(lo, hi, type.Idents);
      if (t.Object == &c && (t.Name == "Width" || t.Name == "Height" || t.Name == "ClientWidth" ||
                             t.Name == "ClientHeight"))
        v = Side(c, v, form);
      Trace("  %s.%s = %lld\n", Describe(&c).c_str(), t.Name.c_str(), static_cast<long long>(v));
      p.SetOrd(*t.Object, p, v);
      return;
    }
    case TTypeKind::tkString:
    case TTypeKind::tkComponent: {
      if (!p.SetStr) return;
      std::string s = in.String();
      // A reference is a component's name: nothing, one of the form's, or one that is not there.
      if (type.Kind == TTypeKind::tkComponent) {
        const std::vector<TControl*> all = Controls(form);
        switch (in.Byte() % 3) {
          case 0:
            s.clear();
            break;
          case 1:
            s = all[in.Byte() % all.size()]->Name();
            break;
          default:
            gUnwritable = gUnwritable || !IsValidIdent(s);
        }
      }
      Trace("  %s.%s = '%s'\n", Describe(&c).c_str(), t.Name.c_str(), s.c_str());
      p.SetStr(*t.Object, p, s);
      return;
    }
    case TTypeKind::tkMethod: {
      if (!p.SetMethod) return;
      // Nothing, or one of the form's published methods of the event's type.
      std::vector<const TMethodInfo*> methods;
      for (const TMethodInfo& m : form.ClassInfo().Methods)
        if (&m.Type() == &type) methods.push_back(&m);
      const size_t k = in.Byte() % (methods.size() + 1);
      TMethod m;
      if (k > 0) m = {methods[k - 1]->Code, &form};
      Trace("  %s.%s = %s\n", Describe(&c).c_str(), t.Name.c_str(),
            k > 0 ? std::string(methods[k - 1]->Name).c_str() : "nil");
      p.SetMethod(*t.Object, p, m);
      return;
    }
    case TTypeKind::tkClass:
      return;
  }
}

// ---- Other operations ------------------------------------------------------------------------

TShiftState Shift(TProgram& in) {
  return TShiftState(in.Byte());
}

// Pointer and key events are delivered as they come; their paints wait for the loop.
void Pointer(TProgram& in, THeadlessWindow& w) {
  const uint8_t kind = in.Byte() % 4;
  const int x = static_cast<int>(in.Int(-kPointerMargin, kMaxFormSide + kPointerMargin));
  const int y = static_cast<int>(in.Int(-kPointerMargin, kMaxFormSide + kPointerMargin));
  const TMouseButton button = static_cast<TMouseButton>(in.Byte() % 3);
  const TShiftState shift = Shift(in);
  const uint32_t elapse = in.Byte() * 4u;
  gPlatform->Elapse(elapse);
  static const char* const kKinds[] = {"move", "press", "release", "leave"};
  Trace("  pointer %s %d,%d button %d after %u ms\n", kKinds[kind], x, y, button, elapse);
  switch (kind) {
    case 0:
      gPlatform->MoveTo(w, x, y, shift);
      break;
    case 1:
      gPlatform->Press(w, x, y, button, shift);
      break;
    case 2:
      gPlatform->Release(w, x, y, button, shift);
      break;
    default:
      gPlatform->LeaveWindow(w, shift);
  }
  gPlatform->ProcessEvents(false);
}

void Key(TProgram& in, THeadlessWindow& w) {
  static constexpr uint16_t kKeys[] = {VK_TAB,  VK_RETURN, VK_SPACE, VK_ESCAPE, VK_LEFT,
                                       VK_UP,   VK_RIGHT,  VK_DOWN,  VK_SHIFT,  VK_CONTROL,
                                       VK_MENU, VK_BACK,   'A',      '1'};
  const uint8_t s = in.Byte();
  const uint16_t key = s < 2 * std::size(kKeys) ? kKeys[s % std::size(kKeys)] : s;
  const bool down = in.Byte() % 2 == 0;
  const TShiftState shift = Shift(in);
  Trace("  key %u %s\n", key, down ? "down" : "up");
  gPlatform->Key(w, key, down, shift);
  gPlatform->ProcessEvents(false);
}

void Bounds(TProgram& in, TForm1& form, TControl& c) {
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  const int64_t left = in.Int(kMin, kMax), top = in.Int(kMin, kMax);
  const int64_t width = Side(c, in.Int(kMin, kMax), form);
  const int64_t height = Side(c, in.Int(kMin, kMax), form);
  Trace("  %s SetBounds(%lld, %lld, %lld, %lld)\n", Describe(&c).c_str(),
        static_cast<long long>(left), static_cast<long long>(top), static_cast<long long>(width),
        static_cast<long long>(height));
  c.SetBounds(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
              static_cast<int>(height));
}

// The form refers to some of what it owns; freeing one must clear the reference.
void Free(TForm1& form, TControl& c) {
  Trace("  free %s\n", Describe(&c).c_str());
  const void* gone = &c;
  c.Free();
  if (form.Button1 == gone || form.BorderPanel1 == gone || form.BorderPanel2 == gone ||
      form.BorderPanel3 == gone)
    Fault("a field of the form still points at a freed control");
}

bool Cycle(const std::vector<TControl*>& all) {
  for (const TControl* c : all) {
    size_t steps = 0;
    for (const TControl* k = c; k; k = k->Parent())
      if (++steps > all.size()) return true;
  }
  return false;
}

void SetParent(TProgram& in, TForm1& form, TControl& c) {
  std::vector<TWinControl*> parents{nullptr};
  for (TControl* k : Controls(form))
    if (TWinControl* w = k->AsWinControl()) parents.push_back(w);
  TWinControl* parent = parents[in.Byte() % parents.size()];
  Trace("  %s SetParent(%s)\n", Describe(&c).c_str(), Describe(parent).c_str());
  TWinControl* before = c.Parent();
  try {
    c.SetParent(parent);
  } catch (const Exception& e) {
    Trace("    refused: %s\n", e.what());
    if (c.Parent() != before) Fault("a refused SetParent moved the control");
    return;
  }
  if (c.Parent() != parent) Fault("SetParent left the control elsewhere");
  if (Cycle(Controls(form))) Fault("SetParent made a cycle of parents");
}

void Paint(TProgram& in, TControl& c, THeadlessWindow& w) {
  switch (in.Byte() % 3) {
    case 0:
      Trace("  repaint %s\n", Describe(&c).c_str());
      return c.Repaint();
    case 1:
      Trace("  invalidate %s\n", Describe(&c).c_str());
      return c.Invalidate();
    default: {
      const int x = static_cast<int>(in.Int(0, kMaxFormSide));
      const int y = static_cast<int>(in.Int(0, kMaxFormSide));
      const TRect r = TRect::FromBounds(x, y, static_cast<int>(in.Int(0, kMaxFormSide)),
                                        static_cast<int>(in.Int(0, kMaxFormSide)));
      Trace("  expose %d,%d %dx%d\n", r.Left, r.Top, r.Width(), r.Height());
      return gPlatform->ExposeRect(w, r);
    }
  }
}

void Loop() {
  Trace("  loop\n");
  Application->ProcessMessages();
}

enum TOp : uint8_t {
  opProperty,
  opPointer,
  opKey,
  opBounds,
  opFree,
  opParent,
  opPaint,
  opLoop,
  opCount
};

void Run(TProgram& in, TForm1& form, THeadlessWindow& w) {
  for (int i = 0; i < kMaxOps && !in.AtEnd(); ++i) {
    const std::vector<TControl*> all = Controls(form);
    const uint8_t op = in.Byte() % opCount;
    try {
      switch (op) {
        case opProperty:
          SetProperty(in, form, *Pick(in, all));
          break;
        case opPointer:
          Pointer(in, w);
          break;
        case opKey:
          Key(in, w);
          break;
        case opBounds:
          Bounds(in, form, *Pick(in, all));
          break;
        case opFree: {
          if (all.size() < 2) break;
          TControl* c = all[1 + in.Byte() % (all.size() - 1)];
          Free(form, *c);
          break;
        }
        case opParent:
          SetParent(in, form, *Pick(in, all));
          break;
        case opPaint:
          Paint(in, *Pick(in, all), w);
          break;
        default:
          Loop();
      }
    } catch (const Exception& e) {
      Trace("    raised: %s\n", e.what());
    }
  }
  // The user lets go and moves away before the form is written, as before a save.
  const TPoint at = form.PointerPos();
  for (TMouseButton b : {mbLeft, mbRight, mbMiddle}) {
    gPlatform->Release(w, at.X, at.Y, b);
    gPlatform->ProcessEvents(false);
  }
  gPlatform->LeaveWindow(w);
  Trace("  let go\n");
  Loop();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  known_faults::ReadFlag(argc, argv);
  for (int i = 1; i < *argc; ++i)
    gTrace = gTrace || std::strcmp((*argv)[i], "-trace=1") == 0;
  auto platform = std::make_unique<THeadlessPlatform>();
  gPlatform = platform.get();
  Application->SetPlatform(std::move(platform));
  // The font lookup and the glyph cache are set up once here, so that no run counts them as its
  // own allocations.
  TOwned<TForm1> form(CreateFormInstance<TForm1>(nullptr));
  form->Show();
  if (gTrace) {
    for (TControl* c : Controls(*form)) {
      Trace("properties of %s:", Describe(c).c_str());
      const std::vector<TTarget> targets = Targets(*c);
      for (size_t i = 0; i < targets.size(); ++i)
        Trace(" %zu %s", i, targets[i].Name.c_str());
      Trace("\n");
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TProgram in(data, size);
  gUnwritable = false;
  TOwned<TForm1> form(CreateFormInstance<TForm1>(nullptr));
  form->Show();
  auto* w = static_cast<THeadlessWindow*>(form->Window());
  Run(in, *form, *w);

  std::string written;
  try {
    written = WriteRootComponent(*form);
  } catch (const EFormError& e) {
    if (gUnwritable && std::string_view(e.what()).ends_with(", cannot be written")) return 0;
    std::fprintf(stderr, "%s\n", e.what());
    Fault("the form does not write");
  }
  TOwned<TForm1> again(new TForm1(nullptr));
  try {
    ReadRootComponent(*again, written);
  } catch (const EFormError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Fault("the description written from the form does not read back");
  }
  const std::string rewritten = WriteRootComponent(*again);
  if (rewritten != written && !known_faults::ReadsBackOtherwise(*form)) {
    ShowDifference(written, rewritten);
    if (gTrace) {
      std::fprintf(stderr, "--- written\n%s", ObjectBinaryToText(written).c_str());
      std::fprintf(stderr, "--- read and written again\n%s", ObjectBinaryToText(rewritten).c_str());
    }
    Fault("the description written from the form reads back to another one");
  }
  return 0;
}

#include "tools/formtools.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "component/borderpanel.h"
#include "framework/buttons.h"
#include "framework/icons.h"
#include "framework/panels.h"
#include "framework/streaming.h"

using namespace bp;

namespace {

// ---- A first look at the binary form ----------------------------------------------------------
// Where each object and each property begins, and the identifiers given as values: enough to
// publish the methods an unknown form class would have, and to tell which line of a text
// description a byte of its binary form came from. The reader does the real work: this look
// stops quietly at anything it does not understand, and the reader then says what is wrong.

struct TEntry {
  size_t Pos = 0;
  bool Object = false;
  bool InRoot = false;    // a property of the root object
  std::string ClassName;  // of the object the entry is or belongs to
  std::string Property;   // for a property
  uint8_t ValueType = vaNull;
  std::string Ident;  // the value, when it is an identifier
};

class TScanner {
 public:
  explicit TScanner(std::string_view bytes) : FBytes(bytes) {}

  std::vector<TEntry> Scan() {
    try {
      if (FBytes.substr(0, 4) != "TPF0") return {};
      FPos = 4;
      Object(0);
    } catch (const TStop&) {
    }
    return std::move(FEntries);
  }

 private:
  struct TStop {};
  // The reader refuses deeper nesting; so does this look, without using up the stack.
  static constexpr int kMaxDepth = 64;

  void Need(size_t n) const {
    if (FBytes.size() - FPos < n) throw TStop{};
  }
  uint8_t Byte() {
    Need(1);
    return static_cast<uint8_t>(FBytes[FPos++]);
  }
  void Skip(size_t n) {
    Need(n);
    FPos += n;
  }
  uint32_t Length() {
    Need(4);
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
      n = (n << 8) | static_cast<uint8_t>(FBytes[FPos + static_cast<size_t>(i)]);
    FPos += 4;
    return n;
  }
  std::string Short() {
    const uint8_t n = Byte();
    Need(n);
    std::string s(FBytes.substr(FPos, n));
    FPos += n;
    return s;
  }

  void Value(TEntry& e) {
    e.ValueType = Byte();
    switch (e.ValueType) {
      case vaInt8:
        return Skip(1);
      case vaInt16:
        return Skip(2);
      case vaInt32:
        return Skip(4);
      case vaInt64:
        return Skip(8);
      case vaString:
        Short();
        return;
      case vaIdent:
        e.Ident = Short();
        return;
      case vaFalse:
      case vaTrue:
      case vaNil:
        return;
      case vaLString:
      case vaUTF8String:
        return Skip(Length());
      case vaWString:
        return Skip(2 * static_cast<size_t>(Length()));
      case vaSet:
        while (!Short().empty()) {
        }
        return;
      default:
        throw TStop{};
    }
  }

  void Object(int depth) {
    if (depth >= kMaxDepth) throw TStop{};
    TEntry object;
    object.Pos = FPos;
    object.Object = true;
    Need(1);
    if ((static_cast<uint8_t>(FBytes[FPos]) & 0xF0) == 0xF0) {
      const uint8_t flags = Byte() & 0x0F;
      if (flags & 2) {  // the child position, an integer
        TEntry position;
        Value(position);
      }
    }
    object.ClassName = Short();
    Short();  // the object's name
    FEntries.push_back(object);
    for (;;) {
      TEntry p;
      p.Pos = FPos;
      p.Property = Short();
      if (p.Property.empty()) break;
      p.InRoot = depth == 0;
      p.ClassName = object.ClassName;
      Value(p);
      FEntries.push_back(std::move(p));
    }
    for (;;) {
      Need(1);
      if (FBytes[FPos] == 0) {
        ++FPos;
        return;
      }
      Object(depth + 1);
    }
  }

  std::string_view FBytes;
  size_t FPos = 0;
  std::vector<TEntry> FEntries;
};

// The line of each object and each property of a text description, in the order the binary
// form has them: an "object" (or "inherited", "inline") keyword starts an object, an identifier
// followed by "=" a property. Only text the converter accepted is looked at.
std::vector<int> TextEntryLines(std::string_view text) {
  std::vector<int> lines;
  int line = 1;
  size_t i = 0;
  bool lastWasIdent = false;
  int lastIdentLine = 0;
  auto at = [&](size_t k) -> unsigned char {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
  };
  auto identStart = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
  };
  auto alnum = [&](unsigned char c) { return identStart(c) || (c >= '0' && c <= '9'); };
  while (i < text.size()) {
    const unsigned char c = at(i);
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    bool ident = false;
    if (identStart(c)) {
      const size_t start = i;
      while (i < text.size() && (alnum(at(i)) || at(i) == '.'))
        ++i;
      const std::string_view word = text.substr(start, i - start);
      if (SameText(word, "object") || SameText(word, "inherited") || SameText(word, "inline")) {
        lines.push_back(line);
      } else {
        ident = true;
        lastIdentLine = line;
      }
    } else if (c == '\'') {
      for (++i; i < text.size();) {
        if (at(i) == '\'' && at(i + 1) == '\'') {
          i += 2;
        } else if (at(i) == '\'') {
          ++i;
          break;
        } else {
          ++i;
        }
      }
    } else if (c == '#' || c == '$' || c == '-' || (c >= '0' && c <= '9')) {
      for (++i; i < text.size() && (alnum(at(i)) || at(i) == '$');)
        ++i;
    } else {
      if (c == '=' && lastWasIdent) lines.push_back(lastIdentLine);
      ++i;
    }
    lastWasIdent = ident;
  }
  return lines;
}

// " at byte N" of a message about the binary form, as " at line L" of the text it came from.
std::string BytesToLines(const std::string& message, const std::vector<TEntry>& entries,
                         const std::vector<int>& lines) {
  if (entries.size() != lines.size() || entries.empty()) return message;
  static constexpr std::string_view kAt = " at byte ";
  std::string out;
  size_t from = 0;
  for (;;) {
    const size_t at = message.find(kAt, from);
    size_t end = at == std::string::npos ? at : at + kAt.size();
    while (end != std::string::npos && end < message.size() && message[end] >= '0' &&
           message[end] <= '9')
      ++end;
    if (at == std::string::npos || end == at + kAt.size()) {
      out += message.substr(from);
      return out;
    }
    const size_t pos = std::stoull(message.substr(at + kAt.size(), end - at - kAt.size()));
    // The entry the byte belongs to: the last one beginning at or before it.
    size_t k = 0;
    while (k + 1 < entries.size() && entries[k + 1].Pos <= pos)
      ++k;
    out += message.substr(from, at - from);
    out += " at line " + std::to_string(lines[k]);
    from = end;
  }
}

// ---- A form class the tool does not have ------------------------------------------------------

struct TEventKind {
  const TTypeInfo& (*Type)();
  TCodePointer Code;
};

class TStandInForm : public TForm {
 public:
  TStandInForm(std::string_view className, const std::vector<TEntry>& entries)
      : TForm(nullptr), FClassName(className) {
    FInfo.Name = FClassName;
    FInfo.Parent = &TForm::StaticClassInfo();
    const TEventKind kinds[] = {
        {&EventType<TNotifyEvent>, TNotifyEvent::Code<&TStandInForm::IgnoreNotify>()},
        {&EventType<TMouseEvent>, TMouseEvent::Code<&TStandInForm::IgnoreMouse>()},
        {&EventType<TMouseMoveEvent>, TMouseMoveEvent::Code<&TStandInForm::IgnoreMouseMove>()},
    };
    for (const TEntry& e : entries) {
      if (e.Object || e.ValueType != vaIdent || FInfo.FindMethod(e.Ident)) continue;
      const TPropInfo* p = EventProperty(e);
      if (!p) continue;
      for (const TEventKind& kind : kinds) {
        if (&kind.Type() != p->Type) continue;
        FMethodNames.push_back(e.Ident);
        FInfo.Methods.push_back({FMethodNames.back(), kind.Type, kind.Code});
      }
    }
  }

  const TClassInfo& ClassInfo() const override { return FInfo; }

 private:
  // The event property an entry sets, if it is one; resolved as the reader will.
  const TPropInfo* EventProperty(const TEntry& e) const {
    const TClassInfo* cls = e.InRoot ? &TForm::StaticClassInfo() : FindClass(e.ClassName);
    std::string_view rest = e.Property;
    while (cls) {
      const size_t dot = rest.find('.');
      const TPropInfo* p = cls->FindProperty(rest.substr(0, dot));
      if (!p || !p->Type) return nullptr;
      if (dot == std::string_view::npos) return p->Type->Kind == TTypeKind::tkMethod ? p : nullptr;
      if (p->Type->Kind != TTypeKind::tkClass || !p->Type->ClassType) return nullptr;
      cls = &p->Type->ClassType();
      rest = rest.substr(dot + 1);
    }
    return nullptr;
  }

  // What an event of the description does when it fires here: nothing.
  void IgnoreNotify(TObject*) {}
  void IgnoreMouse(TObject*, TMouseButton, TShiftState, int, int) {}
  void IgnoreMouseMove(TObject*, TShiftState, int, int) {}

  std::string FClassName;
  std::deque<std::string> FMethodNames;  // stable storage for the names in FInfo
  TClassInfo FInfo;
};

// ---- Property listing -------------------------------------------------------------------------

// Colour types may give their names with the unsigned value while the property holds the signed.
int64_t Signed32(const TTypeInfo& t, int64_t v) {
  if (t.Kind == TTypeKind::tkInteger && v > std::numeric_limits<int32_t>::max() &&
      v <= static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  return v;
}

// A name as Markdown shows code, or as it is.
std::string AsCode(std::string_view name, bool markdown) {
  std::string s;
  s.reserve(name.size() + 2);
  if (markdown) s += '`';
  s.append(name);
  if (markdown) s += '`';
  return s;
}

std::string Joined(std::span<const std::string_view> names, std::string_view quote) {
  std::string s;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) s += ", ";
    s += quote;
    s += names[i];
    s += quote;
  }
  return s;
}

std::string TypeText(const TTypeInfo& t, bool markdown) {
  const std::string_view q = markdown ? "`" : "";
  std::string s = std::string(q) + std::string(t.Name) + std::string(q);
  switch (t.Kind) {
    case TTypeKind::tkEnumeration:
      return s + ": " + Joined(t.Names, q);
    case TTypeKind::tkSet:
      return s + ": set of " + Joined(t.Names, q);
    case TTypeKind::tkInteger:
      if (t.Idents.empty() && (t.MinValue != std::numeric_limits<int32_t>::min() ||
                               t.MaxValue != std::numeric_limits<int32_t>::max()))
        return s + ", " + std::to_string(t.MinValue) + " to " + std::to_string(t.MaxValue);
      return s;
    default:
      return s;
  }
}

// The default as the class lists it: a class may give an inherited property a default of its own.
std::string DefaultText(const TClassInfo& cls, const TPropInfo& p, bool markdown) {
  const std::optional<int64_t> stored = cls.StoredDefault(p);
  if (!stored) return "none";
  const TTypeInfo& t = *p.Type;
  const int64_t v = Signed32(t, *stored);
  std::string s;
  switch (t.Kind) {
    case TTypeKind::tkEnumeration:
      s = v >= 0 && static_cast<uint64_t>(v) < t.Names.size()
              ? std::string(t.Names[static_cast<size_t>(v)])
              : std::to_string(v);
      break;
    case TTypeKind::tkBool:
      s = v ? "True" : "False";
      break;
    case TTypeKind::tkSet: {
      s = "[";
      bool first = true;
      for (size_t i = 0; i < t.Names.size() && i < 64; ++i) {
        if (!(static_cast<uint64_t>(v) & (uint64_t{1} << i))) continue;
        if (!first) s += ", ";
        first = false;
        s += t.Names[i];
      }
      s += "]";
      break;
    }
    default:
      s = std::to_string(v);
      for (const TIdentMapEntry& e : t.Idents)
        if (Signed32(t, e.Value) == v) {
          s = std::string(e.Name);
          break;
        }
  }
  return AsCode(s, markdown);
}

}  // namespace

void RegisterKnownClasses() {
  RegisterClassInfo(TForm::StaticClassInfo());
  RegisterClassInfo(TPanel::StaticClassInfo());
  RegisterClassInfo(TButton::StaticClassInfo());
  RegisterClassInfo(TBorderPanel::StaticClassInfo());
}

bool IsBinaryDescription(std::string_view data) {
  return data.substr(0, 4) == "TPF0";
}

std::string BinaryDescription(std::string_view data) {
  return IsBinaryDescription(data) ? std::string(data) : ObjectTextToBinary(data);
}

TOwned<TComponent> ReadDescription(std::string_view data) {
  const bool text = !IsBinaryDescription(data);
  const std::string binary = BinaryDescription(data);
  const std::vector<TEntry> entries = TScanner(binary).Scan();
  try {
    // Without a first object the reader says what is wrong with the start.
    if (entries.empty() || FindClass(entries.front().ClassName))
      return TOwned<TComponent>(ReadComponent(binary, nullptr));
    TOwned<TComponent> form(new TStandInForm(entries.front().ClassName, entries));
    ReadRootComponent(*form, binary);
    return form;
  } catch (const EFormError& e) {
    if (!text) throw;
    throw EFormError(BytesToLines(e.what(), entries, TextEntryLines(data)));
  }
}

TOwned<TCustomForm> ReadFormDescription(std::string_view data) {
  TOwned<TComponent> root = ReadDescription(data);
  auto* form = dynamic_cast<TCustomForm*>(root.get());
  if (!form)
    throw EFormError("form description: the root object " + root->Name() + " is a " +
                     std::string(root->ClassName()) + ", not a form");
  root.release();
  return TOwned<TCustomForm>(form);
}

void CheckPreviewSize(const TCustomForm& form) {
  // The window the previewer makes has the form's bounds as its client area.
  const TRect area = form.BoundsRect();
  const int64_t w = area.Width(), h = area.Height();
  if (w >= 1 && h >= 1 && w <= kMaxPngSide && h <= kMaxPngSide) return;
  throw EFormError("form description: the client area of " + form.Name() + " is " +
                   std::to_string(w) + "x" + std::to_string(h) + " pixels; a picture has 1 to " +
                   std::to_string(kMaxPngSide) + " a side");
}

std::string ListProperties(std::string_view className, bool ownOnly, bool markdown) {
  const TClassInfo* cls = FindClass(className);
  if (!cls) throw Exception("class '" + std::string(className) + "' is not registered");

  struct TRow {
    std::string Name, Type, Default, Class;
  };
  std::vector<TRow> rows;
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = cls; c; c = c->Parent)
    chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (ownOnly && *it != cls) continue;
    for (const TPropInfo& p : (*it)->Properties) {
      if (!p.Type) continue;
      TRow row;
      row.Name = AsCode(p.Name, markdown);
      row.Type = TypeText(*p.Type, markdown);
      row.Default = DefaultText(*cls, p, markdown);
      if (p.Stored) row.Default += " (stored when the control says so)";
      row.Class = AsCode((*it)->Name, markdown);
      rows.push_back(std::move(row));
    }
  }

  std::string out;
  if (markdown) {
    out += ownOnly
               ? "| Property | Type | Stored default |\n| --- | --- | --- |\n"
               : "| Property | Type | Stored default | Declared by |\n| --- | --- | --- | --- |\n";
    for (const TRow& r : rows) {
      out += "| " + r.Name + " | " + r.Type + " | " + r.Default + " |";
      if (!ownOnly) out += " " + r.Class + " |";
      out += "\n";
    }
    return out;
  }
  TRow head{"Property", "Type", "Stored default", "Declared by"};
  size_t wName = head.Name.size(), wType = head.Type.size(), wDefault = head.Default.size();
  for (const TRow& r : rows) {
    wName = std::max(wName, r.Name.size());
    wType = std::max(wType, r.Type.size());
    wDefault = std::max(wDefault, r.Default.size());
  }
  auto line = [&](const TRow& r) {
    std::string s = r.Name + std::string(wName - r.Name.size() + 2, ' ') + r.Type;
    if (ownOnly) return s + std::string(wType - r.Type.size() + 2, ' ') + r.Default + "\n";
    s += std::string(wType - r.Type.size() + 2, ' ') + r.Default;
    return s + std::string(wDefault - r.Default.size() + 2, ' ') + r.Class + "\n";
  };
  out += line(head);
  for (const TRow& r : rows)
    out += line(r);
  return out;
}

// SPDX-License-Identifier: MIT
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

// The place in the text a byte of its binary form came from: the last mark at or before it.
const TTextMark* MarkFor(const std::vector<TTextMark>& marks, size_t byte) {
  auto it = std::upper_bound(marks.begin(), marks.end(), byte,
                             [](size_t b, const TTextMark& m) { return b < m.Byte; });
  return it == marks.begin() ? (marks.empty() ? nullptr : &marks.front()) : &*(it - 1);
}

std::string LineAndColumn(int line, int column) {
  return " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A message of the reader, its byte of the binary form given as the place in the text.
std::string PlacedInText(const EFormError& e, const std::vector<TTextMark>& marks) {
  std::string message = e.what();
  const TTextMark* m = e.Byte == EFormError::kNoByte ? nullptr : MarkFor(marks, e.Byte);
  const std::string at = " at byte " + std::to_string(e.Byte);
  if (const size_t k = message.find(at); m && k != std::string::npos)
    message.replace(k, at.size(), LineAndColumn(m->Line, m->Column));
  return message;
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

namespace {

// The root and what it owns, read from a binary description: of its registered class, or a
// stand-in for a form class the tool does not have. With errors given, every error up to
// their limit is collected.
TOwned<TComponent> ReadBinary(const std::string& binary, TFormErrors* errors) {
  const std::vector<TEntry> entries = TScanner(binary).Scan();
  // Without a first object the reader says what is wrong with the start.
  if (entries.empty() || FindClass(entries.front().ClassName))
    return TOwned<TComponent>(errors ? ReadComponent(binary, nullptr, *errors)
                                     : ReadComponent(binary, nullptr));
  TOwned<TComponent> form(new TStandInForm(entries.front().ClassName, entries));
  if (errors)
    ReadRootComponent(*form, binary, *errors);
  else
    ReadRootComponent(*form, binary);
  return form;
}

const std::string_view kPrefix = "form description: ";

std::string WithoutPrefix(std::string_view message) {
  if (message.starts_with(kPrefix)) message.remove_prefix(kPrefix.size());
  return std::string(message);
}

}  // namespace

TOwned<TComponent> ReadDescription(std::string_view data) {
  if (IsBinaryDescription(data)) return ReadBinary(std::string(data), nullptr);
  TFormErrors errors;
  errors.Limit = 1;
  std::vector<TTextMark> marks;
  const std::string binary = ObjectTextToBinary(data, errors, &marks);
  if (!errors.List.empty()) throw errors.List.front();
  try {
    return ReadBinary(binary, nullptr);
  } catch (const EFormError& e) {
    throw EFormError(PlacedInText(e, marks), e.Reason, e.Byte);
  }
}

TDescriptionCheck CheckDescription(std::string_view data, size_t limit, bool read) {
  TDescriptionCheck check;
  const bool text = !IsBinaryDescription(data);
  std::vector<TTextMark> marks;
  TFormErrors errors;
  errors.Limit = limit;
  // Errors of the text form are placed by the converter, those of the reader by the byte of
  // the binary form they concern; one that concerns no byte is placed at the root.
  auto collect = [&] {
    for (const EFormError& e : errors.List) {
      TDescriptionError d;
      if (!text) {
        d.Message = WithoutPrefix(e.what());
      } else {
        d.Message = e.Reason.empty() ? WithoutPrefix(e.what()) : e.Reason;
        d.Line = e.Line;
        d.Column = e.Column;
        if (d.Line == 0) {
          const TTextMark* m = e.Byte == EFormError::kNoByte
                                   ? (marks.empty() ? nullptr : &marks.front())
                                   : MarkFor(marks, e.Byte);
          d.Line = m ? m->Line : 1;
          d.Column = m ? m->Column : 1;
        }
      }
      check.Errors.push_back(std::move(d));
    }
    check.TooMany = errors.TooMany;
    // In the order of the text, the one past the limit kept last.
    std::stable_sort(check.Errors.begin(), check.Errors.end() - (check.TooMany ? 1 : 0),
                     [](const TDescriptionError& a, const TDescriptionError& b) {
                       return std::pair(a.Line, a.Column) < std::pair(b.Line, b.Column);
                     });
  };
  try {
    // What of a text with errors can still be read is read, for the errors it has besides.
    check.Binary = text ? ObjectTextToBinary(data, errors, &marks) : std::string(data);
    if (!read || errors.TooMany || check.Binary.empty()) {
      collect();
      if (!check.Errors.empty()) check.Binary.clear();
      return check;
    }
    const TOwned<TComponent> root = ReadBinary(check.Binary, &errors);
    // A form is also one the previewer can picture.
    if (const auto* form = dynamic_cast<const TCustomForm*>(root.get())) CheckPreviewSize(*form);
  } catch (const EFormError& e) {
    if (errors.List.empty()) errors.List.push_back(e);
  } catch (const std::exception& e) {
    // A setter's or the backend's failure outside any property.
    errors.List.push_back(EFormError(e.what(), WithoutPrefix(e.what()), EFormError::kNoByte));
  }
  collect();
  check.Binary.clear();
  return check;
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

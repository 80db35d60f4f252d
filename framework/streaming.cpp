/*
 * Builds component trees from a binary form description, writes them back to one, and converts
 * that description to and from text. An object is laid out as a header, its properties up to an
 * empty name, then its child objects up to a zero byte, and the readers and writers here follow
 * that order recursively. TComponentReader creates and fills components and takes its work back if
 * anything fails; TComponentWriter walks the published properties. The two text converters work on
 * the description alone and look up no classes. Input that is refused ends in an EFormError.
 */
#include "framework/streaming.h"

#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

// A crafted description must not be able to exhaust the stack.
constexpr int kMaxDepth = 64;
// Sub-objects of sub-objects while writing; a class whose sub-object returns itself stops here.
constexpr int kMaxSubObjectDepth = 16;
// ReadSignature demands these bytes at the start, and both producers of binary data put them there
// before the root object.
constexpr std::string_view kSignature = "TPF0";

// These are bits in the low half of an object's optional first byte, whose high half is 0xF. With
// ffChildPos set, an integer value follows that byte.
enum : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

// Being noreturn, it can end a function that has a result, or stand as the last step of a switch
// case, with no return after it.
[[noreturn]] void Fail(const std::string& what) {
  throw EFormError("form description: " + what);
}

// The position counts from 0 at the first signature byte, and the text starts with a space so that
// it can be appended to a message as it is.
std::string At(size_t pos) {
  return " at byte " + std::to_string(pos);
}
std::string Quote(std::string_view s) {
  return "'" + std::string(s) + "'";
}

bool IsIntType(uint8_t t) {
  return t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64;
}

// The characters of identifiers in the text form; dots for "Font.Color" and "Form2.Button1",
// bytes >= 128 for UTF-8 names.
bool IsIdentStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool IsIdentChar(unsigned char c) {
  return IsIdentStart(c) || IsDigit(c) || c == '.';
}
// The first character is held to the stricter test: Font.Color passes, while 2x, .x and an empty
// string do not.
bool IsTextIdent(std::string_view s) {
  if (s.empty() || !IsIdentStart(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!IsIdentChar(static_cast<unsigned char>(c))) return false;
  return true;
}
// Letter case does not matter, so END is as much a keyword as end. The text form uses these words
// for its structure and cannot take them as names.
bool IsKeyword(std::string_view s) {
  return SameText(s, "object") || SameText(s, "inherited") || SameText(s, "inline") ||
         SameText(s, "end");
}

void AppendUtf8(std::string& out, uint32_t cp) {
  // Callers pass at most 0x10FFFF, the largest value four bytes are meant for. For 0x20AC the
  // third branch applies and gives 0xE2 0x82 0xAC: the top four bits, then twice six bits.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Unpaired surrogates become U+FFFD rather than an error: the text is still readable.
std::string Utf16ToUtf8(std::string_view bytes) {
  std::string out;
  // An odd last byte would be ignored; ReadValue passes an even number of bytes.
  const size_t n = bytes.size() / 2;
  auto unit = [&](size_t i) -> uint32_t {
    return static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  };
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = unit(i);
    // The test of i + 1 against n has to come before unit(i + 1), which would otherwise read past
    // the end when a high surrogate is the last unit.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      // Each half carries ten bits: 0xD834 0xDD1E gives 0x10000 + 0xD000 + 0x11E, which is
      // 0x1D11E. The low half is then skipped so that it is not taken for an unpaired one.
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  return out;
}

// ---- Binary input and output ----------------------------------------------------------------

class TBinaryInput {
 public:
  // Keeps a view and no copy, so the bytes must outlive this object.
  explicit TBinaryInput(std::string_view data) : FData(data) {}

  size_t Pos() const { return FPos; }
  std::string_view Rest() const { return FData.substr(FPos); }

  // Leaves the position where it is, for places where the byte may belong to what is read next.
  // The text in reading names the item for the message if the data ends here.
  uint8_t PeekByte(const char* reading) const {
    Need(1, reading);
    return static_cast<uint8_t>(FData[FPos]);
  }
  uint8_t ReadByte(const char* reading) {
    Need(1, reading);
    return static_cast<uint8_t>(FData[FPos++]);
  }
  std::string_view ReadBytes(size_t n, const char* reading) {
    // The check has to come first: substr would quietly return fewer bytes at the end of the data.
    Need(n, reading);
    std::string_view s = FData.substr(FPos, n);
    FPos += n;
    return s;
  }
  uint64_t ReadUnsigned(size_t n, const char* reading) {
    std::string_view b = ReadBytes(n, reading);
    uint64_t v = 0;
    // Goes from the last byte to the first because the lowest byte is stored first: 0x34 0x12
    // makes v 0x12 and then 0x1234.
    for (size_t i = n; i-- > 0;)
      v = (v << 8) | static_cast<uint8_t>(b[i]);
    return v;
  }
  // The length is one byte, so 255 is the most it can yield. A length of 0 gives an empty string,
  // which the callers use as the end mark of property lists and sets.
  std::string ReadShortString(const char* reading) {
    const uint8_t n = ReadByte(reading);
    return std::string(ReadBytes(n, reading));
  }

  void ReadSignature() {
    // FPos is still 0 here, so Need is bound to fail and reports a short input as truncated and
    // not as a bad signature.
    if (FData.size() < kSignature.size()) Need(kSignature.size(), "the signature");
    if (FData.substr(0, kSignature.size()) != kSignature)
      Fail("bad signature at byte 0 (expected TPF0)");
    FPos = kSignature.size();
  }

  // Zero bytes after the root object are taken as padding (resources are often aligned);
  // anything else is data nobody would read, most likely a damaged or concatenated stream.
  void CheckTrailing() const {
    for (size_t i = FPos; i < FData.size(); ++i)
      if (FData[i] != 0) Fail("unexpected data after the root object" + At(i));
  }

 private:
  void Need(size_t n, const char* reading) const {
    // Written as a subtraction because FPos does not pass the end, so it cannot wrap, while FPos +
    // n could for a large n. The position reported is the end of the data, not where the item
    // began.
    if (FData.size() - FPos < n)
      Fail("truncated at byte " + std::to_string(FData.size()) + " (reading " + reading + ")");
  }

  std::string_view FData;
  size_t FPos = 0;
};

class TBinaryOutput {
 public:
  // Grows at the end alone; nothing written is patched later, so lengths must be known before
  // their bytes are added.
  std::string Data;

  void Byte(uint8_t b) { Data += static_cast<char>(b); }
  // Lowest byte first, the order ReadUnsigned expects: 0x1234 with n of 2 gives 0x34 0x12. A
  // negative number cast to unsigned keeps its low bytes, from which the reader restores the sign.
  void Little(uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
      Byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void ShortString(std::string_view s, const std::string& what) {
    // The length has to fit in the single byte written next; cutting it instead would put the
    // reader out of step.
    if (s.size() > 255) Fail(what + " is longer than 255 bytes");
    Byte(static_cast<uint8_t>(s.size()));
    Data.append(s);
  }
  // Picks the narrowest signed type that holds v. 127 takes one byte, but 128 takes two, since the
  // single byte 0x80 would be read back as -128.
  void Integer(int64_t v) {
    if (v >= std::numeric_limits<int8_t>::min() && v <= std::numeric_limits<int8_t>::max()) {
      Byte(vaInt8);
      Little(static_cast<uint64_t>(v), 1);
    } else if (v >= std::numeric_limits<int16_t>::min() &&
               v <= std::numeric_limits<int16_t>::max()) {
      Byte(vaInt16);
      Little(static_cast<uint64_t>(v), 2);
    } else if (v >= std::numeric_limits<int32_t>::min() &&
               v <= std::numeric_limits<int32_t>::max()) {
      Byte(vaInt32);
      Little(static_cast<uint64_t>(v), 4);
    } else {
      Byte(vaInt64);
      Little(static_cast<uint64_t>(v), 8);
    }
  }
  void String(std::string_view s, const std::string& what) {
    // 255 bytes still fit the one-byte length; from 256 on the four-byte form is used.
    if (s.size() <= 255) {
      Byte(vaString);
      ShortString(s, what);
    } else {
      if (s.size() > std::numeric_limits<uint32_t>::max()) Fail(what + " is too long");
      Byte(vaLString);
      Little(s.size(), 4);
      Data.append(s);
    }
  }
  // Has its own type byte because the reader tells names from strings: an enumeration value or
  // method name stored as a string would be refused by Assign.
  void Ident(std::string_view s, const std::string& what) {
    Byte(vaIdent);
    ShortString(s, what);
  }
};

// A value as it stands in the binary form, before any type decides what it means.
struct TValue {
  // Tells which of the fields below is filled: Int for the integer types, Elements for vaSet, Str
  // for strings and identifiers. For vaTrue, vaFalse and vaNil the type is the whole value.
  uint8_t Type = vaNull;
  size_t Pos = 0;  // of the type byte
  int64_t Int = 0;
  std::string Str;  // strings as UTF-8, identifiers
  std::vector<std::string> Elements;
};

// `context` leads the message for a value type nothing here can read.
TValue ReadValue(TBinaryInput& in, const std::string& context) {
  TValue v;
  // Taken before the type byte is read, so messages about the value point at its beginning.
  v.Pos = in.Pos();
  v.Type = in.ReadByte("a value type");
  switch (v.Type) {
    case vaInt8:
      // ReadUnsigned does not extend the sign; the cast to the stored width does. The byte 0xFE
      // comes as 254 and becomes -2.
      v.Int = static_cast<int8_t>(in.ReadUnsigned(1, "an 8-bit integer"));
      break;
    case vaInt16:
      v.Int = static_cast<int16_t>(in.ReadUnsigned(2, "a 16-bit integer"));
      break;
    case vaInt32:
      v.Int = static_cast<int32_t>(in.ReadUnsigned(4, "a 32-bit integer"));
      break;
    case vaInt64:
      v.Int = static_cast<int64_t>(in.ReadUnsigned(8, "a 64-bit integer"));
      break;
    case vaString:
      v.Str = in.ReadShortString("a short string");
      break;
    case vaIdent:
      v.Str = in.ReadShortString("an identifier");
      break;
    case vaFalse:
    case vaTrue:
    case vaNil:
      break;
    case vaLString:
    case vaUTF8String: {
      const uint64_t n = in.ReadUnsigned(4, "a string length");
      // ReadBytes compares n with the bytes left before the string is copied, so a length far
      // beyond the data fails without that much memory being asked for.
      v.Str = std::string(in.ReadBytes(n, "a long string"));
      break;
    }
    case vaWString: {
      // The count is in UTF-16 units of two bytes each, hence the doubling below.
      const uint64_t n = in.ReadUnsigned(4, "a string length");
      v.Str = Utf16ToUtf8(in.ReadBytes(2 * n, "a UTF-16 string"));
      break;
    }
    case vaSet:
      for (;;) {
        std::string e = in.ReadShortString("a set element");
        // The empty string is the end mark and is not kept as an element.
        if (e.empty()) break;
        v.Elements.push_back(std::move(e));
      }
      break;
    default:
      Fail(context + "unsupported value (type " + std::to_string(v.Type) + ")" + At(v.Pos));
  }
  return v;
}

// What stands in front of an object's properties. Position has a meaning when Flags contains
// ffChildPos; ClassPos and NamePos are where the length bytes of the two names stand, for use in
// messages.
struct THeader {
  uint8_t Flags = 0;
  int64_t Position = 0;
  std::string ClassName;
  std::string ObjectName;
  size_t ClassPos = 0;
  size_t NamePos = 0;
};

THeader ReadHeader(TBinaryInput& in) {
  THeader h;
  const uint8_t b = in.PeekByte("an object");
  // From 0xF0 up the byte is a flag byte, so 0xF1 means ffInherited. Below that it is already the
  // length of the class name, which is why it was only peeked at and is left for ReadShortString.
  if ((b & 0xF0) == 0xF0) {
    in.ReadByte("an object");
    h.Flags = b & 0x0F;
    if (h.Flags & ffChildPos) {
      TValue v = ReadValue(in, "child position: ");
      // ReadValue accepts any known type, so the type still has to be checked here.
      if (!IsIntType(v.Type)) Fail("child position: integer expected" + At(v.Pos));
      h.Position = v.Int;
    }
  }
  h.ClassPos = in.Pos();
  h.ClassName = in.ReadShortString("a class name");
  // The class name is required, while the object name read next may be empty.
  if (h.ClassName.empty()) Fail("class name expected" + At(h.ClassPos));
  h.NamePos = in.Pos();
  h.ObjectName = in.ReadShortString("an object name");
  return h;
}

// Meant for messages: a component without a name is shown by its class.
std::string DisplayName(const TComponent& c) {
  return c.Name().empty() ? std::string(c.ClassName()) : c.Name();
}

// A colour type may list its names and its default with the unsigned value ($80000005) while
// the property reports the signed 32-bit one.
int64_t IdentValue(const TTypeInfo& t, int64_t v) {
  // Applies from 2147483648 to 4294967295: 0x80000005 is 2147483653 and becomes -2147483643. Other
  // values and other kinds come back unchanged. Reading and writing both use it, so a named value
  // compares equal to what the property reports.
  if (t.Kind == TTypeKind::tkInteger && v > std::numeric_limits<int32_t>::max() &&
      v <= static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  return v;
}

// ---- Reading components -----------------------------------------------------------------------

class TComponentReader {
 public:
  // The root may be null at first: ReadComponent without an owner sets FRoot once its component
  // exists.
  TComponentReader(std::string_view bytes, TComponent* root) : FIn(bytes), FRoot(root) {}

  // Runs the read; on any failure undoes what the reader made and lets the error go on.
  template <class F>
  void Run(F&& body) {
    try {
      FIn.ReadSignature();
      body();
      // Checked before any Loaded call, so no component is told that loading is done for a
      // description that is then refused.
      FIn.CheckTrailing();
      // Parents come before their children here, since BeginLoading runs for an object before its
      // body is read. An exception from Loaded also leads to Undo.
      for (TComponent* c : FLoading)
        c->Loaded();
    } catch (...) {
      Undo();
      throw;
    }
  }

  TBinaryInput FIn;
  TComponent* FRoot;                // binds events, publishes the fields, owns the children
  TComponent* FReadRoot = nullptr;  // the root when the caller supplied it

  TComponent* Create(const TClassInfo& cls, TComponent* owner, size_t pos) {
    // A class can be known and still have no creation function; that is reported here and not left
    // to a call through an empty one.
    if (!cls.Create) Fail("class " + Quote(cls.Name) + " cannot be created" + At(pos));
    TComponent* c = nullptr;
    Guard("creating " + Quote(cls.Name), pos, [&] { c = cls.Create(owner); });
    if (!c) Fail("class " + Quote(cls.Name) + " cannot be created" + At(pos));
    // Puts the component in the list that Undo frees. A root supplied by the caller does not come
    // through here, so it is not freed.
    FCreated.push_back(c);
    return c;
  }

  // Callers do this straight after creation, before the name, the parent or any property is set,
  // so those setters run with the loading state on.
  void BeginLoading(TComponent& c) {
    c.SetLoading(true);
    FLoading.push_back(&c);
  }

  // A nameless object leaves the component's name as it is.
  void SetName(TComponent& c, const std::string& name, size_t pos) {
    // The comparison is exact, so a name differing in letter case alone still goes to the setter.
    if (name.empty() || c.Name() == name) return;
    Guard("object " + Quote(name), pos, [&] { c.SetName(name); });
  }

  // The published field of the root named like the object, when there is one.
  const TFieldInfo* FieldFor(const std::string& objectName) const {
    // A nameless object has no field to go to.
    if (objectName.empty() || !FRoot) return nullptr;
    return FRoot->ClassInfo().FindField(objectName);
  }

  void AssignField(const TFieldInfo& field, TComponent& c, size_t pos) {
    // The field's class may be an ancestor of the component's class but not the reverse, since the
    // field will be used as holding its declared class.
    if (!c.ClassInfo().InheritsFrom(field.Class()))
      Fail("field " + Quote(field.Name) + " of " + DisplayName(*FRoot) + " holds a " +
           std::string(field.Class().Name) + ", not a " + std::string(c.ClassName()) + At(pos));
    field.Set(*FRoot, &c);
    // Recorded after the field is set, so that Undo can empty it again before the component is
    // freed.
    FFields.push_back(&field);
  }

  // Properties and child objects of `c`, which is `depth` objects deep.
  void ReadBody(TComponent& c, int depth) {
    // Properties come first, up to an empty name. A new property name after the first child could
    // not be told from an object header.
    for (;;) {
      const size_t pos = FIn.Pos();
      const std::string name = FIn.ReadShortString("a property name");
      if (name.empty()) break;
      ReadProperty(c, name, pos);
    }
    for (;;) {
      const size_t pos = FIn.Pos();
      // A zero byte in the place of a header closes the list. Any other byte belongs to the next
      // child and must stay unread for ReadHeader.
      if (FIn.PeekByte("a child object") == 0) {
        FIn.ReadByte("a child object");
        break;
      }
      // Tested before the recursion: the root is at depth 0 and the deepest child allowed at 63.
      if (depth + 1 >= kMaxDepth)
        Fail("objects nested deeper than " + std::to_string(kMaxDepth) + " levels" + At(pos));
      ReadChild(c, depth + 1);
    }
  }

 private:
  void ReadChild(TComponent& parent, int depth) {
    const THeader h = ReadHeader(FIn);
    const TFieldInfo* field = FieldFor(h.ObjectName);
    const TClassInfo* cls = nullptr;
    // The class declared by the field is preferred when its name matches, so a class that
    // FindClass does not find can still be created through the root's field.
    if (field && SameText(field->Class().Name, h.ClassName))
      cls = &field->Class();
    else
      cls = FindClass(h.ClassName);
    if (!cls) Fail("unknown class " + Quote(h.ClassName) + At(h.ClassPos));
    // The owner is FRoot at whatever depth the child stands; the object it is nested in becomes
    // its parent further down.
    TComponent* child = Create(*cls, FRoot, h.ClassPos);
    BeginLoading(*child);
    SetName(*child, h.ObjectName, h.NamePos);
    // When the class came from FindClass, the field may be of another class; AssignField then
    // decides whether the component fits.
    if (field) AssignField(*field, *child, h.ClassPos);
    Guard("object " + Quote(DisplayName(*child)), h.ClassPos,
          [&] { child->SetParentComponent(&parent); });
    // Comes last, so the properties are set on a component that already has its name and parent,
    // and its own children find their parent in place.
    ReadBody(*child, depth);
  }

  // Walks a dotted name one part at a time. For Font.Color the first round finds Font in c and
  // moves target to the object it returns; the second finds Color there and stops for lack of
  // another dot.
  void ReadProperty(TComponent& c, const std::string& name, size_t pos) {
    const std::string where = "property " + Quote(name) + " of " + DisplayName(c);
    TPersistent* target = &c;
    const TPropInfo* prop = nullptr;
    std::string_view rest = name;
    for (;;) {
      // Without a dot this is npos, and substr(0, npos) takes all that is left of the name.
      const size_t dot = rest.find('.');
      prop = target->ClassInfo().FindProperty(rest.substr(0, dot));
      if (!prop || !prop->Type)
        Fail("unknown property " + Quote(name) + " of " + DisplayName(c) + At(pos));
      if (dot == std::string_view::npos) break;
      // Only a property that holds an object and can return it may stand before a dot.
      if (prop->Type->Kind != TTypeKind::tkClass || !prop->GetObject)
        Fail("unknown property " + Quote(name) + " of " + DisplayName(c) + At(pos));
      TPersistent* sub = nullptr;
      Guard(where, pos, [&] { sub = prop->GetObject(*target, *prop); });
      // The sub-object must exist already; the reader does not create one.
      if (!sub) Fail(where + ": " + Quote(prop->Name) + " has no object" + At(pos));
      target = sub;
      rest = rest.substr(dot + 1);
    }
    // Read outside Guard, as its errors already carry the property and the byte position. The name
    // is resolved first, so an unknown property is reported before its value is looked at.
    const TValue v = ReadValue(FIn, where + ": ");
    Guard(where, v.Pos, [&] { Assign(*target, *prop, v, where); });
  }

  void Assign(TPersistent& obj, const TPropInfo& p, const TValue& v, const std::string& where) {
    const TTypeInfo& t = *p.Type;
    // This and readOnly do not return, because Fail throws. The code below relies on that and goes
    // on after them as if the check had passed.
    auto expected = [&](const char* what) { Fail(where + ": " + what + " expected" + At(v.Pos)); };
    auto readOnly = [&] { Fail(where + ": the property cannot be set" + At(v.Pos)); };
    // Shared by numbers, enumerations, booleans and sets, which all reach the property as one
    // int64.
    auto setOrd = [&](int64_t n) {
      if (!p.SetOrd) readOnly();
      p.SetOrd(obj, p, n);
    };
    auto setStr = [&](std::string_view s) {
      if (!p.SetStr) readOnly();
      p.SetStr(obj, p, s);
    };
    switch (t.Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkInt64: {
        if (IsIntType(v.Type)) {
          if (v.Int < t.MinValue || v.Int > t.MaxValue)
            Fail(where + ": value " + std::to_string(v.Int) + " out of range" + At(v.Pos));
          setOrd(v.Int);
        } else if (v.Type == vaIdent && !t.Idents.empty()) {
          // The first entry with the name wins. Its value goes through IdentValue, so an unsigned
          // listing reaches the setter as the signed number.
          for (const TIdentMapEntry& e : t.Idents)
            if (SameText(e.Name, v.Str)) return setOrd(IdentValue(t, e.Value));
          Fail(where + ": unknown identifier " + Quote(v.Str) + At(v.Pos));
        } else {
          expected("integer");
        }
        return;
      }
      case TTypeKind::tkEnumeration: {
        if (v.Type != vaIdent) expected("enumeration value");
        // The place in Names is the value: the third name gives 2.
        for (size_t i = 0; i < t.Names.size(); ++i)
          if (SameText(t.Names[i], v.Str)) return setOrd(static_cast<int64_t>(i));
        Fail(where + ": " + Quote(v.Str) + " is not a value of " + std::string(t.Name) + At(v.Pos));
      }
      case TTypeKind::tkBool:
        if (v.Type != vaFalse && v.Type != vaTrue) expected("True or False");
        return setOrd(v.Type == vaTrue ? 1 : 0);
      case TTypeKind::tkSet: {
        if (v.Type != vaSet) expected("set");
        uint64_t mask = 0;
        // Each element sets the bit of its place in Names, so the first and third names give 1 + 4
        // = 5. An element listed twice changes nothing, and an empty set gives 0.
        for (const std::string& e : v.Elements) {
          size_t i = 0;
          // Stops at 64 because the mask has no more bits; a name further down the list counts as
          // not found.
          while (i < t.Names.size() && i < 64 && !SameText(t.Names[i], e))
            ++i;
          if (i == t.Names.size() || i == 64)
            Fail(where + ": " + Quote(e) + " is not an element of " + std::string(t.Name) +
                 At(v.Pos));
          mask |= uint64_t{1} << i;
        }
        return setOrd(static_cast<int64_t>(mask));
      }
      case TTypeKind::tkString:
        // ReadValue has put all four string types into Str, so they are treated alike from here
        // on.
        if (v.Type != vaString && v.Type != vaLString && v.Type != vaUTF8String &&
            v.Type != vaWString)
          expected("string");
        return setStr(v.Str);
      case TTypeKind::tkComponent:
        // The setter takes a component by its name, so nil is passed as an empty one. No component
        // is looked up here.
        if (v.Type == vaNil) return setStr("");
        if (v.Type != vaIdent) expected("component name");
        return setStr(v.Str);
      case TTypeKind::tkMethod: {
        if (!p.SetMethod) readOnly();
        if (v.Type == vaNil) return p.SetMethod(obj, p, TMethod{});
        if (v.Type != vaIdent) expected("method name");
        // Methods are looked up in the class of the root, whichever component the event belongs
        // to.
        const TMethodInfo* m = FRoot->ClassInfo().FindMethod(v.Str);
        if (!m) Fail(where + ": method " + Quote(v.Str) + " not found" + At(v.Pos));
        // Types are compared by address, so a method type needs one shared TTypeInfo; two with
        // equal contents would count as different.
        if (&m->Type() != &t)
          Fail(where + ": method " + Quote(v.Str) + " is a " + std::string(m->Type().Name) +
               ", not a " + std::string(t.Name) + At(v.Pos));
        // The root is the object the method will run on. WriteProperties demands the same pairing
        // when it writes an event.
        return p.SetMethod(obj, p, TMethod{m->Code, FRoot});
      }
      // An object property has no value of its own in a description; its parts are set through
      // dotted names.
      case TTypeKind::tkClass:
        break;
    }
    Fail(where + ": unsupported value" + At(v.Pos));
  }

  // Errors of the framework (a setter refusing a value, a taken name) become errors of the
  // description, so the caller sees where they came from.
  template <class F>
  static void Guard(const std::string& where, size_t pos, F&& f) {
    try {
      f();
    } catch (const EFormError&) {
      throw;
    } catch (const Exception& e) {
      Fail(where + ": " + e.what() + At(pos));
    }
  }

  // Because of noexcept, an exception escaping from a field or from Free would end the program.
  void Undo() noexcept {
    // Must precede the freeing below. No field is left pointing at a freed component, and without
    // an owner FRoot is itself one of those to be freed.
    for (const TFieldInfo* f : FFields)
      f->Set(*FRoot, nullptr);
    // Children were created after their parents: reverse order frees children first.
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it)
      (*it)->Free();
    // A root from the caller stays alive and only leaves the loading state; properties already set
    // on it keep their new values.
    if (FReadRoot) FReadRoot->SetLoading(false);
    FFields.clear();
    FCreated.clear();
    FLoading.clear();
  }

  // In order of creation, which Undo depends on. The list does not own the components after a
  // successful read.
  std::vector<TComponent*> FCreated;
  std::vector<TComponent*> FLoading;  // in the order read, for Loaded
  std::vector<const TFieldInfo*> FFields;
};

// ---- Writing components -----------------------------------------------------------------------

class TComponentWriter {
 public:
  // The root is the object whose published methods events may refer to, and it is handed to
  // GetChildren at each level.
  explicit TComponentWriter(TComponent& root) : FRoot(root) {}

  // Moves the result out of FOut, so a writer serves for one call.
  std::string Write(TComponent& c) {
    FOut.Data.append(kSignature);
    WriteObject(c, 0);
    return std::move(FOut.Data);
  }

 private:
  // Writes no flag byte: the object starts directly with the length of its class name.
  void WriteObject(TComponent& c, int depth) {
    if (depth >= kMaxDepth)
      Fail("objects nested deeper than " + std::to_string(kMaxDepth) + " levels at " +
           DisplayName(c));
    FOut.ShortString(c.ClassName(), "the class name of " + DisplayName(c));
    FOut.ShortString(c.Name(), "the name of " + DisplayName(c));
    WriteProperties(c, c, "", 0);
    // Stands where the next property name would begin and is read as an empty one.
    FOut.Byte(vaNull);
    // A child is written whole, with its own children, inside the callback, so the order in the
    // description is the order in which GetChildren reports them.
    c.GetChildren(
        [&](TComponent* child) {
          if (child) WriteObject(*child, depth + 1);
        },
        &FRoot);
    FOut.Byte(vaNull);
  }

  // Sub-objects get no header of their own; their properties are written among those of c under
  // dotted names, Font. and Color making Font.Color. Throughout the recursion c stays the
  // component, for messages and for the Name test, while obj moves to the sub-object.
  void WriteProperties(TComponent& c, TPersistent& obj, const std::string& prefix, int depth) {
    for (const TPropInfo* p : obj.ClassInfo().AllProperties()) {
      // A component's name is its object name; a sub-object's Name (a font's) is a property.
      if (&obj == &c && SameText(p->Name, "Name")) continue;
      if (!p->Type) continue;
      // A property can decide at run time that it is not to be written.
      if (p->Stored && !p->Stored(obj)) continue;
      const std::string name = prefix + std::string(p->Name);
      const std::string where = "property " + Quote(name) + " of " + DisplayName(c);
      const TTypeInfo& t = *p->Type;
      switch (t.Kind) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkInt64:
        case TTypeKind::tkEnumeration:
        case TTypeKind::tkBool:
        case TTypeKind::tkSet: {
          if (!p->GetOrd) break;
          const int64_t v = p->GetOrd(obj, *p);
          // The default may be listed as an unsigned number while v is signed, so it is converted
          // before the comparison. A property without a default is written whatever its value.
          if (p->Default && IdentValue(t, *p->Default) == v) break;
          // The name goes out only once it is settled that a value follows, as the output cannot
          // be taken back.
          FOut.ShortString(name, where);
          WriteOrd(t, v, where);
          break;
        }
        case TTypeKind::tkString: {
          if (!p->GetStr) break;
          const std::string s = p->GetStr(obj, *p);
          if (s.empty()) break;
          FOut.ShortString(name, where);
          FOut.String(s, where);
          break;
        }
        case TTypeKind::tkComponent: {
          if (!p->GetStr) break;
          const std::string s = p->GetStr(obj, *p);
          if (s.empty()) break;
          FOut.ShortString(name, where);
          // Written as an identifier, the only type besides nil that Assign accepts for a
          // component reference.
          FOut.Ident(s, where);
          break;
        }
        case TTypeKind::tkMethod: {
          if (!p->GetMethod) break;
          const TMethod m = p->GetMethod(obj, *p);
          if (!m.Code) break;
          // The description holds a method's name, so the code address has to be found among the
          // root's published methods. Data must be the root too, since reading binds the method to
          // the root and any other object would be lost.
          const TMethodInfo* mi = FRoot.ClassInfo().FindMethod(m.Code);
          if (!mi || m.Data != &FRoot)
            Fail(where + ": the event is bound to a method " + DisplayName(FRoot) +
                 " does not publish");
          FOut.ShortString(name, where);
          FOut.Ident(mi->Name, where);
          break;
        }
        case TTypeKind::tkClass: {
          if (!p->GetObject) break;
          TPersistent* sub = p->GetObject(obj, *p);
          if (!sub) break;
          // Counts sub-objects within one component, separately from the nesting of components:
          // its own properties are at 0 and the deepest sub-object allowed is at 15.
          if (depth + 1 >= kMaxSubObjectDepth) Fail(where + ": sub-objects nested too deep");
          WriteProperties(c, *sub, name + ".", depth + 1);
          break;
        }
      }
    }
  }

  void WriteOrd(const TTypeInfo& t, int64_t v, const std::string& where) {
    switch (t.Kind) {
      case TTypeKind::tkEnumeration:
        // The sign is tested first, because a negative number cast to unsigned would turn into a
        // very large one.
        if (v < 0 || static_cast<uint64_t>(v) >= t.Names.size())
          Fail(where + ": value " + std::to_string(v) + " has no name in " + std::string(t.Name));
        FOut.Ident(t.Names[static_cast<size_t>(v)], where);
        return;
      case TTypeKind::tkBool:
        FOut.Byte(v ? vaTrue : vaFalse);
        return;
      case TTypeKind::tkSet: {
        // Taken as unsigned so that bit 63, the sign bit of v, is an element like the others.
        const uint64_t bits = static_cast<uint64_t>(v);
        FOut.Byte(vaSet);
        for (size_t i = 0; i < 64; ++i) {
          // Goes from the lowest bit up, so a value of 5 writes the first and third names.
          if (!(bits & (uint64_t{1} << i))) continue;
          if (i >= t.Names.size())
            Fail(where + ": element " + std::to_string(i) + " has no name in " +
                 std::string(t.Name));
          FOut.ShortString(t.Names[i], where);
        }
        // Read as an empty element, which ends the set in ReadValue.
        FOut.Byte(0);
        return;
      }
      default:
        // Names are used for tkInteger alone; tkInt64 goes out as a number. If two names share a
        // value, the first in the list is written.
        if (t.Kind == TTypeKind::tkInteger)
          for (const TIdentMapEntry& e : t.Idents)
            if (IdentValue(t, e.Value) == v) return FOut.Ident(e.Name, where);
        FOut.Integer(v);
    }
  }

  TComponent& FRoot;
  TBinaryOutput FOut;
};

// ---- Binary to text ---------------------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view s) {
  // Without the two quotes nothing would stand after the equals sign, and the text reader would
  // find no value.
  if (s.empty()) {
    out += "''";
    return;
  }
  // Tells whether a quoted piece is open. Control characters close it and ordinary ones reopen it,
  // so the bytes a, 13, 10, b come out as 'a'#13#10'b'.
  bool quoted = false;
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) {
      if (quoted) out += '\'';
      quoted = false;
      out += '#';
      out += std::to_string(c);
    } else {
      if (!quoted) out += '\'';
      quoted = true;
      // A quote inside a quoted piece is doubled, which ScanString turns back into one. Bytes from
      // 128 up are copied as they are.
      if (c == '\'') out += '\'';
      out += ch;
    }
  }
  if (quoted) out += '\'';
}

class TBinaryToText {
 public:
  explicit TBinaryToText(std::string_view bytes) : FIn(bytes) {}

  // Moves the text out, so a converter serves for one call.
  std::string Convert() {
    FIn.ReadSignature();
    Object(0);
    FIn.CheckTrailing();
    return std::move(FOut);
  }

 private:
  // Only what the text reader reads back may be written.
  static void CheckIdent(const std::string& s, const char* what, size_t pos) {
    if (!IsTextIdent(s)) Fail(std::string(what) + " " + Quote(s) + " is no identifier" + At(pos));
    if (IsKeyword(s)) Fail(std::string(what) + " " + Quote(s) + " is a keyword" + At(pos));
  }

  void Indent(int depth) { FOut.append(2 * static_cast<size_t>(depth), ' '); }

  // Consumes the object in the order ReadBody does but creates nothing, so property names are
  // checked for their form and not against a class.
  void Object(int depth) {
    const THeader h = ReadHeader(FIn);
    CheckIdent(h.ClassName, "class name", h.ClassPos);
    if (!h.ObjectName.empty()) CheckIdent(h.ObjectName, "object name", h.NamePos);
    Indent(depth);
    // The text has room for one word, so ffInherited wins when both bits are set.
    FOut += (h.Flags & ffInherited) ? "inherited " : (h.Flags & ffInline) ? "inline " : "object ";
    if (!h.ObjectName.empty()) FOut += h.ObjectName + ": ";
    FOut += h.ClassName;
    if (h.Flags & ffChildPos) FOut += " [" + std::to_string(h.Position) + "]";
    FOut += '\n';
    for (;;) {
      const size_t pos = FIn.Pos();
      const std::string name = FIn.ReadShortString("a property name");
      // An empty name is the end mark, so it is tested before CheckIdent, which would refuse it.
      if (name.empty()) break;
      CheckIdent(name, "property name", pos);
      const TValue v = ReadValue(FIn, "property " + Quote(name) + ": ");
      Indent(depth + 1);
      FOut += name + " = ";
      Value(v);
      FOut += '\n';
    }
    for (;;) {
      const size_t pos = FIn.Pos();
      if (FIn.PeekByte("a child object") == 0) {
        FIn.ReadByte("a child object");
        break;
      }
      if (depth + 1 >= kMaxDepth)
        Fail("objects nested deeper than " + std::to_string(kMaxDepth) + " levels" + At(pos));
      Object(depth + 1);
    }
    Indent(depth);
    FOut += "end\n";
  }

  void Value(const TValue& v) {
    switch (v.Type) {
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64:
        FOut += std::to_string(v.Int);
        return;
      case vaIdent:
        CheckIdent(v.Str, "identifier", v.Pos);
        FOut += v.Str;
        return;
      case vaFalse:
        FOut += "False";
        return;
      case vaTrue:
        FOut += "True";
        return;
      case vaNil:
        FOut += "nil";
        return;
      case vaSet:
        FOut += '[';
        for (size_t i = 0; i < v.Elements.size(); ++i) {
          CheckIdent(v.Elements[i], "set element", v.Pos);
          if (i) FOut += ", ";
          FOut += v.Elements[i];
        }
        FOut += ']';
        return;
      default:  // the string kinds; ReadValue refused everything else
        // The string types look the same in the text; on the way back the type is chosen again by
        // length.
        AppendQuoted(FOut, v.Str);
        return;
    }
  }

  TBinaryInput FIn;
  std::string FOut;
};

// ---- Text to binary ---------------------------------------------------------------------------

class TTextToBinary {
 public:
  // Reads the first token at once. From here on FTok is the token not yet used up, and the parsing
  // methods leave it on the one after what they took. The text is held as a view and must outlive
  // this object.
  explicit TTextToBinary(std::string_view text) : FText(text) { Advance(); }

  std::string Convert() {
    FOut.Data.append(kSignature);
    Object(0);
    // The end of the root has already moved on to the next token, which must be the end of the
    // text.
    if (FTok.Kind != kEnd) Fail("unexpected text after the end of the root object" + Line());
    return std::move(FOut.Data);
  }

 private:
  enum TKind { kEnd, kIdent, kNumber, kString, kSymbol };
  struct TToken {
    TKind Kind = kEnd;
    std::string Text;  // identifier, or the string's bytes
    int64_t Number = 0;
    char Symbol = 0;
    int Line = 1;
  };

  std::string Line() const { return " at line " + std::to_string(FTok.Line); }
  // Gives the scanner's own line, used for errors while a token is still being read; Line gives
  // the one where the current token starts.
  std::string LineNow() const { return " at line " + std::to_string(FLine); }

  bool More() const { return FPos < FText.size(); }
  // Yields 0 past the end, so looking ahead needs no bounds test. A real zero byte gives the same
  // result, and where that matters More tells them apart.
  unsigned char Ch(size_t ahead = 0) const {
    return FPos + ahead < FText.size() ? static_cast<unsigned char>(FText[FPos + ahead]) : 0;
  }

  void Advance() {
    while (More() && (Ch() == ' ' || Ch() == '\t' || Ch() == '\r' || Ch() == '\n')) {
      if (Ch() == '\n') ++FLine;
      ++FPos;
    }
    // Starts from an empty token so that nothing of the previous one remains. Its kind is kEnd,
    // which is what the return below leaves when the text has run out.
    FTok = TToken{};
    FTok.Line = FLine;
    if (!More()) return;
    const unsigned char c = Ch();
    if (IsIdentStart(c)) {
      // Dots belong to identifiers, so Font.Color is one token.
      const size_t start = FPos;
      while (More() && IsIdentChar(Ch()))
        ++FPos;
      FTok.Kind = kIdent;
      FTok.Text = std::string(FText.substr(start, FPos - start));
    } else if (IsDigit(c) || (c == '-' && IsDigit(Ch(1))) || c == '$' ||
               (c == '-' && Ch(1) == '$')) {
      // A minus sign gets here only with a digit or $ behind it; on its own it is an unexpected
      // character.
      ScanNumber();
    } else if (c == '\'' || c == '#') {
      ScanString();
    } else if (std::strchr("=:[],+(){}<>", c) && c != 0) {
      // The test of c against 0 is needed because strchr also matches the zero that ends its list.
      // Brackets of kinds that Value refuses are still scanned, so it can name the problem itself.
      FTok.Kind = kSymbol;
      FTok.Symbol = static_cast<char>(c);
      ++FPos;
    } else {
      const std::string shown =
          c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "#" + std::to_string(c);
      Fail("unexpected character '" + shown + "'" + LineNow());
    }
  }

  // Digits (or $ and hex digits), optionally negative, into an int64 without overflow.
  void ScanNumber() {
    // The sign stands before the $, so -$10 is -16.
    const bool negative = Ch() == '-';
    if (negative) ++FPos;
    const bool hex = Ch() == '$';
    if (hex) ++FPos;
    const unsigned base = hex ? 16 : 10;
    uint64_t magnitude = 0;
    bool overflow = false;
    size_t digits = 0;
    for (;; ++FPos, ++digits) {
      const unsigned char c = Ch();
      unsigned d;
      if (IsDigit(c))
        d = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        break;
      // Tests before multiplying. In decimal, 1844674407370955161 followed by 5 still fits in 64
      // bits; followed by 6 the bound drops to 1844674407370955160 and overflow is set. Scanning
      // goes on, and the error is raised after the last digit.
      if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / base) overflow = true;
      magnitude = magnitude * base + d;
    }
    if (digits == 0) Fail("number expected" + LineNow());
    // 1.5 gets a message of its own, while 1. without a digit falls to the next test.
    if (Ch() == '.' && IsDigit(Ch(1)))
      Fail("unsupported value (a floating-point number)" + LineNow());
    // Keeps 12ab from being read as a number followed by an identifier.
    if (IsIdentChar(Ch())) Fail("bad number" + LineNow());
    // The negative side reaches one further: 9223372036854775808 is allowed after a minus sign and
    // 9223372036854775807 without one.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (overflow || magnitude > limit) Fail("number out of range" + LineNow());
    FTok.Kind = kNumber;
    // Negated while unsigned, because the largest negative magnitude has no positive int64
    // counterpart to negate.
    FTok.Number = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }

  // Quoted pieces and #nn character codes, as many as stand together: 'a'#13#10'b'.
  void ScanString() {
    std::string s;
    for (;;) {
      if (Ch() == '\'' && More()) {
        ++FPos;
        for (;;) {
          // A quoted piece has to close on its own line; longer text is joined with + in Value.
          if (!More() || Ch() == '\n' || Ch() == '\r') Fail("unterminated string" + LineNow());
          if (Ch() == '\'') {
            // Two quotes in a row stand for one, so 'it''s' gives it's; a single one ends the
            // piece.
            if (Ch(1) == '\'') {
              s += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          s += static_cast<char>(Ch());
          ++FPos;
        }
      } else if (Ch() == '#' && More()) {
        ++FPos;
        const bool hex = Ch() == '$';
        if (hex) ++FPos;
        uint32_t code = 0;
        size_t digits = 0;
        for (;; ++FPos, ++digits) {
          const unsigned char c = Ch();
          unsigned d;
          if (IsDigit(c))
            d = c - '0';
          else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
          else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
          else
            break;
          code = code * (hex ? 16 : 10) + d;
          // Tested after each digit, which also keeps code far from overflowing its 32 bits
          // however many digits follow.
          if (code > 0x10FFFF) Fail("character code out of range" + LineNow());
        }
        if (digits == 0) Fail("character code expected after #" + LineNow());
        // Codes up to 255 are bytes (UTF-8 text spelled out byte by byte); larger ones are
        // code points.
        if (code <= 255)
          s += static_cast<char>(code);
        else
          AppendUtf8(s, code);
      } else {
        break;
      }
    }
    FTok.Kind = kString;
    FTok.Text = std::move(s);
  }

  bool IsSymbol(char c) const { return FTok.Kind == kSymbol && FTok.Symbol == c; }
  bool IsWord(std::string_view w) const { return FTok.Kind == kIdent && SameText(FTok.Text, w); }
  bool IsObjectStart() const { return IsWord("object") || IsWord("inherited") || IsWord("inline"); }

  std::string Describe() const {
    switch (FTok.Kind) {
      case kEnd:
        return "the end of the text";
      case kIdent:
        return Quote(FTok.Text);
      case kNumber:
        return "a number";
      case kString:
        return "a string";
      case kSymbol:
        return Quote(std::string(1, FTok.Symbol));
    }
    return "";
  }
  [[noreturn]] void Expected(const std::string& what) const {
    Fail(what + " expected but " + Describe() + " found" + Line());
  }

  // Keywords are never names: "object end: TX" would not read back.
  std::string Ident(const char* what) {
    if (FTok.Kind != kIdent || IsKeyword(FTok.Text)) Expected(what);
    // The text is taken out before Advance, which resets FTok. The length is checked before it
    // too, so that Line still names the identifier's line.
    std::string s = std::move(FTok.Text);
    if (s.size() > 255) Fail(std::string(what) + " is longer than 255 bytes" + Line());
    Advance();
    return s;
  }
  void Symbol(char c) {
    if (!IsSymbol(c)) Expected(Quote(std::string(1, c)));
    Advance();
  }

  void Object(int depth) {
    uint8_t flags = 0;
    if (IsWord("inherited"))
      flags = ffInherited;
    else if (IsWord("inline"))
      flags = ffInline;
    else if (!IsWord("object"))
      Expected("'object'");
    Advance();
    // The first identifier may be either name: in object Button1: TButton it is the object's, in
    // object TButton the class. It is taken as the class until a colon shows otherwise.
    std::string name, cls = Ident("object name");
    if (IsSymbol(':')) {
      Advance();
      name = std::move(cls);
      cls = Ident("class name");
    }
    int64_t position = 0;
    if (IsSymbol('[')) {
      Advance();
      if (FTok.Kind != kNumber) Expected("child position");
      position = FTok.Number;
      Advance();
      Symbol(']');
      flags |= ffChildPos;
    }
    // The flag byte and position precede the names, as ReadHeader expects. An object without flags
    // gets no such byte.
    if (flags) {
      FOut.Byte(0xF0 | flags);
      if (flags & ffChildPos) FOut.Integer(position);
    }
    FOut.ShortString(cls, "class name");
    FOut.ShortString(name, "object name");
    while (!IsObjectStart() && !IsWord("end")) {
      if (FTok.Kind == kEnd) Expected("'end'");
      const std::string prop = Ident("property name");
      // Output follows the text as it is parsed, with no tree in between. If a later token is
      // refused, the exception discards what was written.
      FOut.ShortString(prop, "property name");
      Symbol('=');
      Value();
    }
    FOut.Byte(vaNull);
    while (!IsWord("end")) {
      // Once a child has been read, only further children or end may follow, as the binary form
      // has no place for later properties.
      if (!IsObjectStart()) Expected("'end'");
      if (depth + 1 >= kMaxDepth)
        Fail("objects nested deeper than " + std::to_string(kMaxDepth) + " levels" + Line());
      Object(depth + 1);
    }
    Advance();
    FOut.Byte(vaNull);
  }

  void Value() {
    switch (FTok.Kind) {
      case kNumber:
        FOut.Integer(FTok.Number);
        Advance();
        return;
      case kIdent:
        // A keyword here most likely means the value was left out; it goes to the message at the
        // end.
        if (IsKeyword(FTok.Text)) break;
        if (IsWord("True"))
          FOut.Byte(vaTrue);
        else if (IsWord("False"))
          FOut.Byte(vaFalse);
        else if (IsWord("nil"))
          FOut.Byte(vaNil);
        else
          return FOut.Ident(Ident("identifier"), "identifier");
        // Needed for the three fixed words alone, since Ident has already moved on by itself.
        Advance();
        return;
      case kString: {
        // Kept now because Advance replaces FTok, and the message should name the line where the
        // string starts.
        const int line = FTok.Line;
        std::string s = std::move(FTok.Text);
        Advance();
        while (IsSymbol('+')) {
          Advance();
          if (FTok.Kind != kString) Expected("string");
          s += FTok.Text;
          Advance();
        }
        // Written after all pieces are joined, so the total length decides between the short and
        // the long form.
        FOut.String(s, "string at line " + std::to_string(line));
        return;
      }
      case kSymbol:
        if (FTok.Symbol == '[') {
          Advance();
          FOut.Byte(vaSet);
          // An empty set is dealt with first, since Ident would refuse the closing bracket. For
          // the same reason a comma must be followed by another element.
          if (!IsSymbol(']')) {
            for (;;) {
              FOut.ShortString(Ident("set element"), "set element");
              if (!IsSymbol(',')) break;
              Advance();
            }
          }
          Symbol(']');
          FOut.Byte(0);
          return;
        }
        if (std::strchr("({<", FTok.Symbol)) Fail("unsupported value" + Line());
        break;
      default:
        break;
    }
    // Reached by the cases that break out of the switch: keywords, other symbols and the end of
    // the text.
    Expected("value");
  }

  std::string_view FText;
  size_t FPos = 0;
  int FLine = 1;
  TToken FTok;
  TBinaryOutput FOut;
};

}  // namespace

// The root takes the description's object name even when it had another one, so a form always
// answers to the name its description gives it; a nameless description leaves the name alone.
void ReadRootComponent(TComponent& root, std::string_view bytes) {
  TComponentReader r(bytes, &root);
  // Tells Undo that this root belongs to the caller, so it is taken out of the loading state and
  // not freed.
  r.FReadRoot = &root;
  r.Run([&] {
    const THeader h = ReadHeader(r.FIn);
    // The class must be the root's own, letter case aside; the name of an ancestor is refused.
    // This comes before BeginLoading, so a wrong description leaves the root untouched.
    if (!SameText(h.ClassName, root.ClassName()))
      Fail("class " + Quote(h.ClassName) + At(h.ClassPos) + " is not the root's class " +
           std::string(root.ClassName()));
    r.BeginLoading(root);
    r.SetName(root, h.ObjectName, h.NamePos);
    r.ReadBody(root, 0);
  });
}

// With an owner, the component is placed in the owner's published field of its name like any
// child; its own children are owned by the owner too.
TComponent* ReadComponent(std::string_view bytes, TComponent* owner) {
  TComponentReader r(bytes, owner);
  TComponent* result = nullptr;
  r.Run([&] {
    const THeader h = ReadHeader(r.FIn);
    const TClassInfo* cls = FindClass(h.ClassName);
    if (!cls) Fail("unknown class " + Quote(h.ClassName) + At(h.ClassPos));
    result = r.Create(*cls, owner, h.ClassPos);
    // Without an owner the new component acts as the root: its children are owned by it, and
    // fields and events bind to it. This must be set before the body is read.
    if (!owner) r.FRoot = result;
    r.BeginLoading(*result);
    r.SetName(*result, h.ObjectName, h.NamePos);
    if (owner)
      if (const TFieldInfo* field = r.FieldFor(h.ObjectName))
        r.AssignField(*field, *result, h.ClassPos);
    r.ReadBody(*result, 0);
  });
  // Reached on success only; after a failure Run has freed the component and thrown.
  return result;
}

// The component is its own root, so its events must be bound to its own published methods.
std::string WriteRootComponent(TComponent& root) {
  return WriteComponent(root, &root);
}

// Without a root the component takes that part itself. Event handlers must belong to the root, or
// writing fails.
std::string WriteComponent(TComponent& component, TComponent* root) {
  return TComponentWriter(root ? *root : component).Write(component);
}

std::string ObjectBinaryToText(std::string_view bytes) {
  return TBinaryToText(bytes).Convert();
}

// Going to text and back may change the bytes, though not the numbers: an integer of 5 stored in
// four bytes comes back in one.
std::string ObjectTextToBinary(std::string_view text) {
  return TTextToBinary(text).Convert();
}

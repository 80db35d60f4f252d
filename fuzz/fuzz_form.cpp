// libFuzzer harness for the form-description reader and the text converter. Not built by
// default; from the source directory:
// clang-format off
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. fuzz/fuzz_form.cpp framework/streaming.cpp framework/components.cpp framework/properties.cpp -o fuzz_form
// clang-format on
//   ./fuzz_form -max_len=4096 corpus/
// A corpus can start from the demo form: formconv --to-binary resources/form1.lfm corpus/form1.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/streaming.h"

namespace {

enum TFuzzAlign { faNone, faLeft, faClient };
constexpr std::string_view kAlignNames[] = {"faNone", "faLeft", "faClient"};
constexpr std::string_view kStyleNames[] = {"fsA", "fsB"};
constexpr TIdentMapEntry kColorIdents[] = {{0x80000005, "clWindow"}, {0xFF, "clRed"}};

const TTypeInfo& AlignType() {
  static const TTypeInfo t{.Name = "TFuzzAlign",
                           .Kind = TTypeKind::tkEnumeration,
                           .MinValue = 0,
                           .MaxValue = 2,
                           .Names = kAlignNames};
  return t;
}
const TTypeInfo& StyleType() {
  static const TTypeInfo t{.Name = "TFuzzStyle", .Kind = TTypeKind::tkSet, .Names = kStyleNames};
  return t;
}
const TTypeInfo& ColorType() {
  static const TTypeInfo t{.Name = "TFuzzColor", .Idents = kColorIdents};
  return t;
}

class TFuzzFont : public TPersistent {
  DECLARE_CLASS_INFO()
 public:
  int Size = 8;
  std::string Name;
};

const TTypeInfo& FontType() {
  static const TTypeInfo t{
      .Name = "TFuzzFont", .Kind = TTypeKind::tkClass, .ClassType = &TFuzzFont::StaticClassInfo};
  return t;
}

class TFuzzItem : public TComponent {
  DECLARE_CLASS_INFO()
 public:
  using TComponent::TComponent;
  int Left = 0;
  int64_t Big = 0;
  TFuzzAlign Align = faNone;
  bool Visible = true;
  uint32_t Style = 0;
  uint32_t Color = 0x80000005;
  std::string Caption;
  TNotifyEvent OnClick;
  TFuzzFont Font;
};

class TFuzzRoot : public TComponent {
  DECLARE_CLASS_INFO()
 public:
  TFuzzRoot() : TComponent(nullptr) {}
  void Clicked(TObject*) {}
  void Moved(TObject*, TShiftState, int, int) {}
  TFuzzItem* Item1 = nullptr;
};

const TClassInfo& TFuzzFont::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TFuzzFont", .Parent = &TPersistent::StaticClassInfo()};
    c.Properties = {props::Ord<&TFuzzFont::Size, &TFuzzFont::Size>("Size", IntegerType(), 8),
                    props::Str<&TFuzzFont::Name, &TFuzzFont::Name>("Name")};
    return c;
  }();
  return info;
}

const TClassInfo& TFuzzItem::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TFuzzItem", .Parent = &TComponent::StaticClassInfo()};
    c.Properties = {
        props::Ord<&TFuzzItem::Left, &TFuzzItem::Left>("Left", IntegerType()),
        props::Ord<&TFuzzItem::Big, &TFuzzItem::Big>("Big", Int64Type(), 0),
        props::Ord<&TFuzzItem::Align, &TFuzzItem::Align>("Align", AlignType(), faNone),
        props::Ord<&TFuzzItem::Visible, &TFuzzItem::Visible>("Visible", BooleanType(), 1),
        props::Ord<&TFuzzItem::Style, &TFuzzItem::Style>("Style", StyleType(), 0),
        props::Color<&TFuzzItem::Color, &TFuzzItem::Color>("Color", ColorType()),
        props::Str<&TFuzzItem::Caption, &TFuzzItem::Caption>("Caption"),
        props::Event<&TFuzzItem::OnClick>("OnClick"),
        props::Object<&TFuzzItem::Font>("Font", FontType()),
        props::StoredOrd("Weight", IntegerType(), 0),
    };
    c.Create = [](TComponent* o) -> TComponent* { return new TFuzzItem(o); };
    return c;
  }();
  return info;
}

const TClassInfo& TFuzzRoot::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TFuzzRoot", .Parent = &TComponent::StaticClassInfo()};
    c.Fields = {published::Field<&TFuzzRoot::Item1>("Item1")};
    c.Methods = {published::Method<&TFuzzRoot::Clicked>("Clicked"),
                 published::Method<&TFuzzRoot::Moved>("Moved")};
    return c;
  }();
  return info;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterClass(TFuzzItem::StaticClassInfo());
    RegisterClass(TFuzzRoot::StaticClassInfo());
    return true;
  }();
  (void)registered;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  {
    TFuzzRoot root;
    TComponent* c = nullptr;
    try {
      c = ReadComponent(bytes, &root);
    } catch (const EFormError&) {
      if (root.ComponentCount() != 0 || root.Item1) std::abort();
    }
    // What was read must write again: every value came through the same tables.
    if (c) WriteComponent(*c, &root);
  }
  {
    TFuzzRoot root;
    try {
      ReadRootComponent(root, bytes);
    } catch (const EFormError&) {
      if (root.ComponentCount() != 0 || root.IsLoading()) std::abort();
    }
  }

  // Text written from a description must read back, and the binary it gives is canonical.
  std::string text;
  try {
    text = ObjectBinaryToText(bytes);
  } catch (const EFormError&) {
  }
  if (!text.empty()) {
    const std::string canonical = ObjectTextToBinary(text);
    if (ObjectTextToBinary(ObjectBinaryToText(canonical)) != canonical) std::abort();
  }
  try {
    ObjectTextToBinary(bytes);
  } catch (const EFormError&) {
  }
  return 0;
}

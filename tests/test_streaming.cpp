#include "framework/streaming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// ---- Classes to read and write --------------------------------------------------------------

std::vector<std::string> gLoadedLog;
int gLiveItems = 0;

enum TTestAlign { taNone, taLeft, taRight, taClient };
constexpr std::string_view kAlignNames[] = {"taNone", "taLeft", "taRight", "taClient"};
constexpr std::string_view kOptionNames[] = {"toBold", "toWide", "toFramed"};
constexpr uint32_t kSystemFace = 0x8000000F;
constexpr TIdentMapEntry kColorIdents[] = {
    {0x0000FF, "clRed"}, {kSystemFace, "clSystemFace"}, {0x1FFFFFFF, "clNone"}};

const TTypeInfo& AlignType() {
  static const TTypeInfo t{.Name = "TTestAlign",
                           .Kind = TTypeKind::tkEnumeration,
                           .MinValue = 0,
                           .MaxValue = 3,
                           .Names = kAlignNames};
  return t;
}
const TTypeInfo& OptionsType() {
  static const TTypeInfo t{.Name = "TTestOptions", .Kind = TTypeKind::tkSet, .Names = kOptionNames};
  return t;
}
const TTypeInfo& TestColorType() {
  static const TTypeInfo t{.Name = "TTestColor", .Idents = kColorIdents};
  return t;
}
const TTypeInfo& TabOrderType() {
  static const TTypeInfo t{.Name = "TTabOrder", .MinValue = -1, .MaxValue = 32767};
  return t;
}
const TTypeInfo& ItemRefType() {
  static const TTypeInfo t{.Name = "TTestItem", .Kind = TTypeKind::tkComponent};
  return t;
}

class TTestFont : public TPersistent {
  DECLARE_CLASS_INFO()
 public:
  int Size = 8;
  std::string Name;
};

const TTypeInfo& FontType() {
  static const TTypeInfo t{
      .Name = "TTestFont", .Kind = TTypeKind::tkClass, .ClassType = &TTestFont::StaticClassInfo};
  return t;
}

class TTestItem;

class TTestRoot : public TComponent {
  DECLARE_CLASS_INFO()
 public:
  TTestRoot() : TComponent(nullptr) {}
  ~TTestRoot() override;

  void Clicked(TObject*) { ++Clicks; }
  void Pressed(TObject*) {}
  void Moved(TObject*, TShiftState, int, int) {}
  void Unpublished(TObject*) {}

  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
  void Loaded() override;

  TTestItem* Child1 = nullptr;
  TTestItem* Child2 = nullptr;
  TTestItem* Inner = nullptr;
  std::string Caption;
  int Top = 0;
  int Clicks = 0;
  std::vector<TTestItem*> Kids;
};

class TTestItem : public TComponent {
  DECLARE_CLASS_INFO()
 public:
  explicit TTestItem(TComponent* owner) : TComponent(owner) { ++gLiveItems; }
  ~TTestItem() override;

  void SetParentComponent(TComponent* value) override;
  TComponent* GetParentComponent() const override { return Parent; }
  bool HasParent() const override { return true; }
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) override {
    for (TTestItem* k : Kids)
      proc(k);
  }
  void Loaded() override {
    gLoadedLog.push_back(Name() + (IsLoading() ? " loading" : " not loading"));
    TComponent::Loaded();
  }

  int Left = 0;
  int Size = 10;
  int TabOrder = -1;
  int64_t Big = 0;
  TTestAlign Align = taNone;
  bool Visible = true;
  uint32_t Options = 0;
  std::string Caption;
  uint32_t Color = kSystemFace;
  TNotifyEvent OnClick;
  TTestFont Font;
  std::string Hint;
  bool StoreHint = true;

  TComponent* Parent = nullptr;
  std::vector<TTestItem*> Kids;
};

// Registered and creatable, but no TTestItem: a field of TTestItem cannot hold it.
class TTestOther : public TComponent {
  DECLARE_CLASS_INFO()
 public:
  using TComponent::TComponent;
};

class TTestNoCreate : public TComponent {
  DECLARE_CLASS_INFO()
 public:
  using TComponent::TComponent;
};

std::vector<TTestItem*>* KidsOf(TComponent* c) {
  if (auto* r = dynamic_cast<TTestRoot*>(c)) return &r->Kids;
  if (auto* i = dynamic_cast<TTestItem*>(c)) return &i->Kids;
  return nullptr;
}

TTestRoot::~TTestRoot() {
  for (TTestItem* k : Kids)
    k->Parent = nullptr;
}

void TTestRoot::GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) {
  for (TTestItem* k : Kids)
    proc(k);
}

void TTestRoot::Loaded() {
  // Everything, down to the last child, is read before the first Loaded.
  gLoadedLog.push_back(Name() + (IsLoading() ? " loading" : " not loading") +
                       " Child2=" + (Child2 ? Child2->Caption : "-"));
  TComponent::Loaded();
}

TTestItem::~TTestItem() {
  for (TTestItem* k : Kids)
    k->Parent = nullptr;
  SetParentComponent(nullptr);
  --gLiveItems;
}

void TTestItem::SetParentComponent(TComponent* value) {
  if (auto* kids = Parent ? KidsOf(Parent) : nullptr)
    kids->erase(std::remove(kids->begin(), kids->end(), this), kids->end());
  Parent = value;
  if (auto* kids = value ? KidsOf(value) : nullptr) kids->push_back(this);
}

const TClassInfo& TTestFont::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TTestFont", .Parent = &TPersistent::StaticClassInfo()};
    c.Properties = {
        props::Ord<&TTestFont::Size, &TTestFont::Size>("Size", IntegerType(), 8),
        props::Str<&TTestFont::Name, &TTestFont::Name>("Name"),
    };
    return c;
  }();
  return info;
}

const TClassInfo& TTestRoot::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TTestRoot", .Parent = &TComponent::StaticClassInfo()};
    c.Properties = {
        props::Str<&TTestRoot::Caption, &TTestRoot::Caption>("Caption"),
        props::Ord<&TTestRoot::Top, &TTestRoot::Top>("Top", IntegerType(), 0),
    };
    c.Fields = {
        published::Field<&TTestRoot::Child1>("Child1"),
        published::Field<&TTestRoot::Child2>("Child2"),
        published::Field<&TTestRoot::Inner>("Inner"),
    };
    c.Methods = {
        published::Method<&TTestRoot::Clicked>("Clicked"),
        published::Method<&TTestRoot::Pressed>("Pressed"),
        published::Method<&TTestRoot::Moved>("Moved"),
    };
    return c;
  }();
  return info;
}

const TClassInfo& TTestItem::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TTestItem", .Parent = &TComponent::StaticClassInfo()};
    c.Properties = {
        props::Ord<&TTestItem::Left, &TTestItem::Left>("Left", IntegerType()),
        props::Ord<&TTestItem::Size, &TTestItem::Size>("Size", IntegerType(), 10),
        props::Ord<&TTestItem::TabOrder, &TTestItem::TabOrder>("TabOrder", TabOrderType(), -1),
        props::Ord<&TTestItem::Big, &TTestItem::Big>("Big", Int64Type()),
        props::Ord<&TTestItem::Align, &TTestItem::Align>("Align", AlignType(), taNone),
        props::Ord<&TTestItem::Visible, &TTestItem::Visible>("Visible", BooleanType(), 1),
        props::Ord<&TTestItem::Options, &TTestItem::Options>("Options", OptionsType()),
        props::Str<&TTestItem::Caption, &TTestItem::Caption>("Caption"),
        props::Color<&TTestItem::Color, &TTestItem::Color>("Color", TestColorType(), kSystemFace),
        props::Event<&TTestItem::OnClick>("OnClick"),
        props::Object<&TTestItem::Font>("Font", FontType()),
        props::Str<&TTestItem::Hint, &TTestItem::Hint>(
            "Hint",
            [](const TPersistent& o) { return static_cast<const TTestItem&>(o).StoreHint; }),
        props::StoredOrd("Weight", IntegerType(), 0),
        props::StoredComponentRef("Buddy", ItemRefType()),
    };
    c.Create = [](TComponent* o) -> TComponent* { return new TTestItem(o); };
    return c;
  }();
  return info;
}

const TClassInfo& TTestOther::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TTestOther", .Parent = &TComponent::StaticClassInfo()};
    c.Create = [](TComponent* o) -> TComponent* { return new TTestOther(o); };
    return c;
  }();
  return info;
}

const TClassInfo& TTestNoCreate::StaticClassInfo() {
  static const TClassInfo info{.Name = "TTestNoCreate", .Parent = &TComponent::StaticClassInfo()};
  return info;
}

// ---- Helpers ----------------------------------------------------------------------------------

constexpr std::string_view kPrefix = "form description: ";

std::string Short(std::string_view s) {
  return std::string(1, static_cast<char>(s.size())) + std::string(s);
}

// A root holding one item whose property `name` has the raw value `value`.
std::string ItemWithValue(std::string_view name, std::string_view value) {
  return "TPF0" + Short("TTestRoot") + Short("Root") + '\0' + Short("TTestItem") + Short("Child1") +
         Short(name) + std::string(value) + '\0' + '\0' + '\0';
}

// Items nested `levels` deep under the root, nameless so no name is taken twice.
std::string DeepBinary(int levels) {
  std::string b = "TPF0" + Short("TTestRoot") + Short("Root") + '\0';
  for (int i = 0; i < levels; ++i)
    b += Short("TTestItem") + Short("") + '\0';
  return b + std::string(static_cast<size_t>(levels) + 1, '\0');
}

// The property `dotted` ("Font.Size") of obj, with the object that holds it.
std::pair<TPersistent*, const TPropInfo*> Resolve(TPersistent& obj, std::string_view dotted) {
  TPersistent* target = &obj;
  for (;;) {
    const size_t dot = dotted.find('.');
    const TPropInfo* p = target->ClassInfo().FindProperty(dotted.substr(0, dot));
    if (!p) return {nullptr, nullptr};
    if (dot == std::string_view::npos) return {target, p};
    target = p->GetObject(*target, *p);
    dotted = dotted.substr(dot + 1);
  }
}

TTestItem* AddItem(TTestRoot& root, TComponent* parent, std::string_view name) {
  auto* item = new TTestItem(&root);
  item->SetName(name);
  item->SetParentComponent(parent);
  return item;
}

// A root with a child, a grandchild and a second child, every kind of property set.
void Populate(TTestRoot& root) {
  root.SetName("Root");
  root.Caption = "Main";
  root.Top = 7;
  TTestItem* c1 = root.Child1 = AddItem(root, &root, "Child1");
  c1->Left = -129;
  c1->Size = 3;
  c1->TabOrder = 4;
  c1->Align = taClient;
  c1->Visible = false;
  c1->Options = 5;
  c1->Caption = "it's";
  c1->Color = 0x0000FF;
  c1->OnClick = TNotifyEvent::Bind<&TTestRoot::Clicked>(&root);
  c1->Font.Size = 12;
  c1->Font.Name = "Sans";
  c1->Hint = "tip";
  auto [o, weight] = Resolve(*c1, "Weight");
  weight->SetOrd(*o, *weight, 9);
  auto [o2, buddy] = Resolve(*c1, "Buddy");
  buddy->SetStr(*o2, *buddy, "Child2");
  TTestItem* inner = root.Inner = AddItem(root, c1, "Inner");
  inner->Caption = "a\r\nb";
  TTestItem* c2 = root.Child2 = AddItem(root, &root, "Child2");
  c2->Big = std::numeric_limits<int64_t>::max();
  c2->Caption = std::string(300, 'x');
  c2->Color = 0x00FF00;
}

class StreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterClass(TTestRoot::StaticClassInfo());
    RegisterClass(TTestItem::StaticClassInfo());
    RegisterClass(TTestOther::StaticClassInfo());
    RegisterClass(TTestNoCreate::StaticClassInfo());
    gLoadedLog.clear();
    gLiveItems = 0;
  }

  // What a failed read must leave: nothing it created, no field pointing anywhere, no loading.
  static void ExpectUndone(const TTestRoot& root, int liveBefore = 0) {
    EXPECT_EQ(root.ComponentCount(), 0);
    EXPECT_EQ(root.Child1, nullptr);
    EXPECT_EQ(root.Child2, nullptr);
    EXPECT_EQ(root.Inner, nullptr);
    EXPECT_FALSE(root.IsLoading());
    EXPECT_EQ(gLiveItems, liveBefore);
  }
};

// ---- Writing and reading components -----------------------------------------------------------

TEST_F(StreamingTest, DefaultsAreLeftOutAndOrdinalsWithoutDefaultAlwaysWritten) {
  TTestRoot root;
  root.SetName("Root");
  root.Child1 = AddItem(root, &root, "Child1");
  EXPECT_EQ(ObjectBinaryToText(WriteRootComponent(root)),
            "object Root: TTestRoot\n"
            "  object Child1: TTestItem\n"
            "    Left = 0\n"
            "    Big = 0\n"
            "    Options = []\n"
            "  end\n"
            "end\n");
}

TEST_F(StreamingTest, EveryKindIsWrittenAsItsTextShows) {
  TTestRoot root;
  Populate(root);
  EXPECT_EQ(ObjectBinaryToText(WriteRootComponent(root)),
            "object Root: TTestRoot\n"
            "  Caption = 'Main'\n"
            "  Top = 7\n"
            "  object Child1: TTestItem\n"
            "    Left = -129\n"
            "    Size = 3\n"
            "    TabOrder = 4\n"
            "    Big = 0\n"
            "    Align = taClient\n"
            "    Visible = False\n"
            "    Options = [toBold, toFramed]\n"
            "    Caption = 'it''s'\n"
            "    Color = clRed\n"
            "    OnClick = Clicked\n"
            "    Font.Size = 12\n"
            "    Font.Name = 'Sans'\n"
            "    Hint = 'tip'\n"
            "    Weight = 9\n"
            "    Buddy = Child2\n"
            "    object Inner: TTestItem\n"
            "      Left = 0\n"
            "      Big = 0\n"
            "      Options = []\n"
            "      Caption = 'a'#13#10'b'\n"
            "    end\n"
            "  end\n"
            "  object Child2: TTestItem\n"
            "    Left = 0\n"
            "    Big = 9223372036854775807\n"
            "    Options = []\n"
            "    Caption = '" +
                std::string(300, 'x') +
                "'\n"
                "    Color = 65280\n"
                "  end\n"
                "end\n");
}

TEST_F(StreamingTest, StoredFunctionDecidesWhetherAPropertyIsWritten) {
  TTestRoot root;
  root.SetName("Root");
  root.Child1 = AddItem(root, &root, "Child1");
  root.Child1->Hint = "tip";
  EXPECT_NE(ObjectBinaryToText(WriteRootComponent(root)).find("Hint = 'tip'"), std::string::npos);
  root.Child1->StoreHint = false;
  EXPECT_EQ(ObjectBinaryToText(WriteRootComponent(root)).find("Hint"), std::string::npos);
}

TEST_F(StreamingTest, ReadBackReproducesTheWholeTree) {
  TTestRoot root;
  Populate(root);
  const std::string bytes = WriteRootComponent(root);

  TTestRoot copy;
  ReadRootComponent(copy, bytes);
  EXPECT_EQ(copy.Name(), "Root");
  EXPECT_EQ(copy.Caption, "Main");
  EXPECT_EQ(copy.Top, 7);
  ASSERT_EQ(copy.ComponentCount(), 3);
  ASSERT_NE(copy.Child1, nullptr);
  ASSERT_NE(copy.Child2, nullptr);
  ASSERT_NE(copy.Inner, nullptr);
  EXPECT_EQ(copy.Components()[0], copy.Child1);
  EXPECT_EQ(copy.Components()[1], copy.Inner);
  EXPECT_EQ(copy.Components()[2], copy.Child2);
  EXPECT_EQ(copy.Child1->Owner(), &copy);
  EXPECT_EQ(copy.Inner->Owner(), &copy);

  // The parent relation follows the nesting, not the ownership.
  EXPECT_EQ(copy.Child1->Parent, &copy);
  EXPECT_EQ(copy.Child2->Parent, &copy);
  EXPECT_EQ(copy.Inner->Parent, copy.Child1);
  EXPECT_EQ(copy.Kids, (std::vector<TTestItem*>{copy.Child1, copy.Child2}));

  const TTestItem& c1 = *copy.Child1;
  EXPECT_EQ(c1.Left, -129);
  EXPECT_EQ(c1.Size, 3);
  EXPECT_EQ(c1.Align, taClient);
  EXPECT_FALSE(c1.Visible);
  EXPECT_EQ(c1.Options, 5u);
  EXPECT_EQ(c1.Caption, "it's");
  EXPECT_EQ(c1.Color, 0x0000FFu);
  EXPECT_EQ(c1.Font.Size, 12);
  EXPECT_EQ(c1.Font.Name, "Sans");
  EXPECT_EQ(copy.Inner->Caption, "a\r\nb");
  EXPECT_EQ(copy.Child2->Big, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(copy.Child2->Caption, std::string(300, 'x'));
  // Left out because it was the default: the constructed value stands.
  EXPECT_EQ(copy.Child2->Size, 10);
  EXPECT_TRUE(copy.Child2->Visible);
  EXPECT_EQ(copy.Child2->Color, 0x00FF00u);
  EXPECT_EQ(copy.Inner->Color, kSystemFace);

  EXPECT_EQ(WriteRootComponent(copy), bytes);
}

TEST_F(StreamingTest, OrdinalValuesSurviveAWriteAndARead) {
  struct TCase {
    const char* Prop;
    int64_t Value;
  };
  constexpr int64_t i32min = std::numeric_limits<int32_t>::min();
  constexpr int64_t i32max = std::numeric_limits<int32_t>::max();
  const TCase cases[] = {
      {"Left", i32min},
      {"Left", i32max},
      {"Left", -129},
      {"Left", -128},
      {"Left", 127},
      {"Left", 128},
      {"Left", 32767},
      {"Left", 32768},
      {"Left", -32769},
      {"Size", 0},
      {"Size", 11},
      {"TabOrder", 32767},
      {"TabOrder", 0},
      {"Big", std::numeric_limits<int64_t>::min()},
      {"Big", std::numeric_limits<int64_t>::max()},
      {"Big", i32max + 1},
      {"Align", taLeft},
      {"Align", taClient},
      {"Visible", 0},
      {"Options", 0},
      {"Options", 7},
      {"Options", 2},
      {"Color", 0x0000FF},
      {"Color", 0x123456},
      {"Color", -1},
      {"Color", static_cast<int32_t>(0x8000000Fu) + 1},
      {"Weight", 12345},
      {"Font.Size", 72},
      {"Font.Size", -8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Prop) + " = " + std::to_string(c.Value));
    TTestRoot root;
    root.SetName("Root");
    root.Child1 = AddItem(root, &root, "Child1");
    auto [obj, prop] = Resolve(*root.Child1, c.Prop);
    ASSERT_NE(prop, nullptr);
    prop->SetOrd(*obj, *prop, c.Value);

    TTestRoot copy;
    ReadRootComponent(copy, WriteRootComponent(root));
    ASSERT_NE(copy.Child1, nullptr);
    auto [obj2, prop2] = Resolve(*copy.Child1, c.Prop);
    EXPECT_EQ(prop2->GetOrd(*obj2, *prop2), c.Value);
  }
}

TEST_F(StreamingTest, IntegersTakeTheSmallestEncoding) {
  struct TCase {
    int64_t Value;
    std::string Encoded;
  };
  using namespace std::string_literals;
  const TCase cases[] = {
      {0, "\x02\x00"s},
      {127, "\x02\x7f"s},
      {-128, "\x02\x80"s},
      {128, "\x03\x80\x00"s},
      {-129, "\x03\x7f\xff"s},
      {32767, "\x03\xff\x7f"s},
      {-32768, "\x03\x00\x80"s},
      {32768, "\x04\x00\x80\x00\x00"s},
      {-32769, "\x04\xff\x7f\xff\xff"s},
      {std::numeric_limits<int32_t>::max(), "\x04\xff\xff\xff\x7f"s},
      {std::numeric_limits<int32_t>::min(), "\x04\x00\x00\x00\x80"s},
      {int64_t{1} << 31, "\x13\x00\x00\x00\x80\x00\x00\x00\x00"s},
      {std::numeric_limits<int64_t>::min(), "\x13\x00\x00\x00\x00\x00\x00\x00\x80"s},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    TTestRoot root;
    root.Child1 = AddItem(root, &root, "Child1");
    root.Child1->Big = c.Value;
    const std::string bytes = WriteRootComponent(root);
    const size_t at = bytes.find(Short("Big"));
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at + 4, c.Encoded.size()), c.Encoded);
    // Nothing but the properties' end follows the value.
    EXPECT_EQ(bytes[at + 4 + c.Encoded.size()], Short("Options")[0]);
  }
}

TEST_F(StreamingTest, StringsSurviveAndLongOnesTakeTheLongForm) {
  struct TCase {
    std::string Value;
    uint8_t Type;
  };
  const TCase cases[] = {
      {"x", vaString},
      {"it's \"quoted\"", vaString},
      {"tab\there\r\n", vaString},
      {"gr\xC3\xB6\xC3\x9F"
       "e",
       vaString},
      {std::string("\x01\x7f\x00z", 4), vaString},
      {std::string(255, 'a'), vaString},
      {std::string(256, 'b'), vaLString},
      {std::string(70000, 'c'), vaLString},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value.substr(0, 20));
    TTestRoot root;
    root.Child1 = AddItem(root, &root, "Child1");
    root.Child1->Caption = c.Value;
    const std::string bytes = WriteRootComponent(root);
    const size_t at = bytes.find(Short("Caption"));
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 8]), c.Type);

    TTestRoot copy;
    ReadRootComponent(copy, bytes);
    EXPECT_EQ(copy.Child1->Caption, c.Value);
    // And through the text form and back.
    EXPECT_EQ(ObjectTextToBinary(ObjectBinaryToText(bytes)), bytes);
  }
}

TEST_F(StreamingTest, OtherStringAndIntegerEncodingsAreAcceptedOnRead) {
  using namespace std::string_literals;
  struct TCase {
    const char* Label;
    std::string Prop;
    std::string Value;
    std::string Caption;
    int64_t Left;
  };
  const TCase cases[] = {
      {"UTF-16 with a surrogate pair", "Caption",
       "\x12\x04\x00\x00\x00h\x00\xE9\x00\x3D\xD8\x00\xDE"s, "h\xC3\xA9\xF0\x9F\x98\x80", 0},
      {"unpaired surrogate", "Caption", "\x12\x01\x00\x00\x00\x00\xD8"s, "\xEF\xBF\xBD", 0},
      {"UTF-8 string", "Caption", "\x14\x03\x00\x00\x00\xC3\xA9!"s, "\xC3\xA9!", 0},
      {"short long string", "Caption", "\x0c\x02\x00\x00\x00ok"s, "ok", 0},
      {"64-bit small integer", "Left", "\x13\x05\x00\x00\x00\x00\x00\x00\x00"s, "", 5},
      {"32-bit small integer", "Left", "\x04\xff\xff\xff\xff"s, "", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TTestRoot root;
    ReadRootComponent(root, ItemWithValue(c.Prop, c.Value));
    ASSERT_NE(root.Child1, nullptr);
    EXPECT_EQ(root.Child1->Caption, c.Caption);
    EXPECT_EQ(root.Child1->Left, c.Left);
  }
}

TEST_F(StreamingTest, ReadingAcceptsNamesAsIdentsAndFlagPrefixes) {
  TTestRoot root;
  ReadRootComponent(root, ObjectTextToBinary("object Root: ttestroot\n"
                                             "  inherited Child1: TTestItem\n"
                                             "    ALIGN = TALEFT\n"
                                             "    color = CLNONE\n"
                                             "    Options = [TOWIDE, toBold]\n"
                                             "    Buddy = Form2.Button1\n"
                                             "    OnClick = clicked\n"
                                             "  end\n"
                                             "  inline Child2: TTestItem [3]\n"
                                             "    Color = clSystemFace\n"
                                             "    Buddy = nil\n"
                                             "  end\n"
                                             "end\n"));
  ASSERT_NE(root.Child1, nullptr);
  ASSERT_NE(root.Child2, nullptr);
  EXPECT_EQ(root.Child1->Align, taLeft);
  EXPECT_EQ(root.Child1->Color, 0x1FFFFFFFu);
  EXPECT_EQ(root.Child1->Options, 3u);
  auto [o, buddy] = Resolve(*root.Child1, "Buddy");
  EXPECT_EQ(buddy->GetStr(*o, *buddy), "Form2.Button1");
  EXPECT_TRUE(root.Child1->OnClick);
  EXPECT_EQ(root.Child2->Color, kSystemFace);
  auto [o2, buddy2] = Resolve(*root.Child2, "Buddy");
  EXPECT_EQ(buddy2->GetStr(*o2, *buddy2), "");
}

TEST_F(StreamingTest, RootTakesTheDescribedName) {
  const std::string bytes = ObjectTextToBinary("object Root: TTestRoot\nend\n");
  for (const char* before : {"", "Other"}) {
    TTestRoot root;
    root.SetName(before);
    ReadRootComponent(root, bytes);
    EXPECT_EQ(root.Name(), "Root");
  }
  // A nameless description leaves the root's name alone.
  TTestRoot root;
  root.SetName("Kept");
  ReadRootComponent(root, ObjectTextToBinary("object TTestRoot\nend\n"));
  EXPECT_EQ(root.Name(), "Kept");
}

TEST_F(StreamingTest, TrailingZeroBytesArePadding) {
  TTestRoot root;
  ReadRootComponent(root,
                    ObjectTextToBinary("object Root: TTestRoot\nend\n") + std::string(3, '\0'));
  EXPECT_EQ(root.Name(), "Root");
}

// ---- Events -----------------------------------------------------------------------------------

TEST_F(StreamingTest, EventsAreBoundByNameAndWrittenBackByName) {
  TTestRoot root;
  ReadRootComponent(root, ObjectTextToBinary("object Root: TTestRoot\n"
                                             "  object Child1: TTestItem\n"
                                             "    OnClick = Clicked\n"
                                             "  end\n"
                                             "  object Child2: TTestItem\n"
                                             "    OnClick = nil\n"
                                             "  end\n"
                                             "end\n"));
  ASSERT_NE(root.Child1, nullptr);
  EXPECT_EQ(root.Child1->OnClick.Method(),
            (TMethod{TNotifyEvent::Code<&TTestRoot::Clicked>(), &root}));
  root.Child1->OnClick(root.Child1);
  EXPECT_EQ(root.Clicks, 1);
  EXPECT_FALSE(root.Child2->OnClick);

  root.Child1->OnClick = TNotifyEvent::Bind<&TTestRoot::Pressed>(&root);
  const std::string text = ObjectBinaryToText(WriteRootComponent(root));
  EXPECT_NE(text.find("OnClick = Pressed\n"), std::string::npos);
  EXPECT_EQ(text.find("OnClick = nil"), std::string::npos);
}

TEST_F(StreamingTest, EventsThatCannotBeNamedAreNotWritten) {
  TTestRoot root, other;
  root.SetName("Root");
  root.Child1 = AddItem(root, &root, "Child1");
  struct TCase {
    const char* Label;
    TNotifyEvent Event;
  };
  const TCase cases[] = {
      {"unpublished method", TNotifyEvent::Bind<&TTestRoot::Unpublished>(&root)},
      {"published method of another object", TNotifyEvent::Bind<&TTestRoot::Clicked>(&other)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    root.Child1->OnClick = c.Event;
    try {
      WriteRootComponent(root);
      ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(kPrefix, 0), 0u) << m;
      EXPECT_NE(m.find("'OnClick' of Child1"), std::string::npos) << m;
    }
  }
}

// ---- Loading state ----------------------------------------------------------------------------

TEST_F(StreamingTest, LoadedRunsOncePerComponentRootFirstInReadOrder) {
  TTestRoot root;
  ReadRootComponent(root, ObjectTextToBinary("object Root: TTestRoot\n"
                                             "  object Child1: TTestItem\n"
                                             "    object Inner: TTestItem\n"
                                             "    end\n"
                                             "  end\n"
                                             "  object Child2: TTestItem\n"
                                             "    Caption = 'last'\n"
                                             "  end\n"
                                             "end\n"));
  EXPECT_EQ(gLoadedLog, (std::vector<std::string>{"Root loading Child2=last", "Child1 loading",
                                                  "Inner loading", "Child2 loading"}));
  EXPECT_FALSE(root.IsLoading());
  for (TComponent* c : root.Components())
    EXPECT_FALSE(c->IsLoading()) << c->Name();
}

// ---- Reading a component into an owner --------------------------------------------------------

TEST_F(StreamingTest, ReadComponentCreatesTheClassWithTheOwner) {
  TTestRoot root;
  root.SetName("Root");
  TComponent* c = ReadComponent(ObjectTextToBinary("object Child1: TTestItem\n"
                                                   "  Left = 3\n"
                                                   "  OnClick = Clicked\n"
                                                   "  object Inner: TTestItem\n"
                                                   "  end\n"
                                                   "end\n"),
                                &root);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Owner(), &root);
  EXPECT_EQ(root.Child1, c);
  EXPECT_EQ(root.Child1->Left, 3);
  EXPECT_EQ(root.Child1->OnClick.Method().Data, &root);
  ASSERT_NE(root.Inner, nullptr);
  EXPECT_EQ(root.Inner->Owner(), &root);
  EXPECT_EQ(root.Inner->Parent, c);
  EXPECT_EQ(gLoadedLog, (std::vector<std::string>{"Child1 loading", "Inner loading"}));

  // Written against the same root, the event has its name again.
  EXPECT_EQ(ObjectBinaryToText(WriteComponent(*c, &root)),
            "object Child1: TTestItem\n"
            "  Left = 3\n"
            "  Big = 0\n"
            "  Options = []\n"
            "  OnClick = Clicked\n"
            "  object Inner: TTestItem\n"
            "    Left = 0\n"
            "    Big = 0\n"
            "    Options = []\n"
            "  end\n"
            "end\n");
}

TEST_F(StreamingTest, ReadComponentWithoutOwner) {
  TComponent* c = ReadComponent(ObjectTextToBinary("object Loose: TTestItem\n"
                                                   "  Left = 3\n"
                                                   "  object Sub: TTestItem\n"
                                                   "  end\n"
                                                   "end\n"),
                                nullptr);
  TOwned<TComponent> owned(c);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Owner(), nullptr);
  ASSERT_EQ(c->ComponentCount(), 1);
  EXPECT_EQ(c->Components()[0]->Name(), "Sub");
  EXPECT_EQ(static_cast<TTestItem*>(c->Components()[0])->Parent, c);
  owned.reset();
  EXPECT_EQ(gLiveItems, 0);
}

TEST_F(StreamingTest, ReadComponentFailuresFreeWhatWasCreated) {
  const char* texts[] = {
      "object Child1: TNoSuchClass\nend\n",
      "object Child1: TTestItem\n  Left = 'x'\nend\n",
      "object Child1: TTestItem\n  object Inner: TTestItem\n    Size = True\n  end\nend\n",
      "object Child1: TTestNoCreate\nend\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TTestRoot root;
    EXPECT_THROW(ReadComponent(ObjectTextToBinary(text), &root), EFormError);
    ExpectUndone(root);
  }
  // Without an owner the events bind to the component itself, which publishes no methods.
  EXPECT_THROW(ReadComponent(ObjectTextToBinary("object L: TTestItem\n  OnClick = Clicked\n"
                                                "  object S: TTestItem\n  end\nend\n"),
                             nullptr),
               EFormError);
  EXPECT_EQ(gLiveItems, 0);
}

// ---- Malformed descriptions -------------------------------------------------------------------

TEST_F(StreamingTest, MalformedDescriptionsRaiseAndUndoEverything) {
  using namespace std::string_literals;
  const auto item = [](const std::string& body) {
    return ObjectTextToBinary("object Root: TTestRoot\n  object Child1: TTestItem\n" + body +
                              "\n  end\nend\n");
  };
  const std::string valid = ObjectTextToBinary("object Root: TTestRoot\nend\n");
  struct TCase {
    const char* Label;
    std::string Bytes;
    std::vector<std::string> Mentions;
  };
  const std::vector<TCase> cases = {
      {"empty", "", {"truncated at byte 0", "signature"}},
      {"bad signature", "TPF1" + valid.substr(4), {"bad signature"}},
      {"root class differs",
       ObjectTextToBinary("object Root: TTestItem\nend\n"),
       {"'TTestItem'", "TTestRoot", "byte 4"}},
      {"unknown class",
       ObjectTextToBinary("object Root: TTestRoot\n  object X: TNoSuchClass\n  end\nend\n"),
       {"unknown class 'TNoSuchClass' at byte 20"}},
      {"class that cannot be created",
       ObjectTextToBinary("object Root: TTestRoot\n  object X: TTestNoCreate\n  end\nend\n"),
       {"'TTestNoCreate'", "cannot be created"}},
      {"unknown property", item("Foo = 1"), {"unknown property 'Foo' of Child1 at byte 37"}},
      {"unknown sub-object property",
       item("Font.Foo = 1"),
       {"unknown property 'Font.Foo' of Child1"}},
      {"dotted name through an integer",
       item("Left.X = 1"),
       {"unknown property 'Left.X' of Child1"}},
      {"integer expected",
       item("Left = 'x'"),
       {"property 'Left' of Child1: integer expected at byte 42"}},
      {"integer given an identifier",
       item("Left = clRed"),
       {"'Left' of Child1", "integer expected"}},
      {"Boolean expected", item("Visible = 1"), {"'Visible' of Child1", "True or False expected"}},
      {"enumeration expected",
       item("Align = 1"),
       {"'Align' of Child1", "enumeration value expected"}},
      {"unknown enumeration value",
       item("Align = taMiddle"),
       {"'Align' of Child1", "'taMiddle' is not a value of TTestAlign"}},
      {"string expected", item("Caption = 5"), {"'Caption' of Child1", "string expected"}},
      {"set expected", item("Options = toBold"), {"'Options' of Child1", "set expected"}},
      {"unknown set element",
       item("Options = [toBold, toNope]"),
       {"'Options' of Child1", "'toNope' is not an element"}},
      {"unknown colour name", item("Color = clNoSuch"), {"'Color' of Child1", "'clNoSuch'"}},
      {"component name expected",
       item("Buddy = 5"),
       {"'Buddy' of Child1", "component name expected"}},
      {"method name expected",
       item("OnClick = 'Clicked'"),
       {"'OnClick' of Child1", "method name expected"}},
      {"unknown method",
       item("OnClick = NoSuch"),
       {"'OnClick' of Child1", "method 'NoSuch' not found"}},
      {"method of another event type",
       item("OnClick = Moved"),
       {"'OnClick' of Child1", "'Moved'", "TMouseMoveEvent"}},
      {"out of a type's range",
       item("TabOrder = 99999999999"),
       {"property 'TabOrder' of Child1: value 99999999999 out of range"}},
      {"out of the 32-bit range", item("Left = 2147483648"), {"'Left'", "out of range"}},
      {"below the 32-bit range", item("Left = -2147483649"), {"'Left'", "out of range"}},
      {"below a type's range", item("TabOrder = -2"), {"'TabOrder'", "value -2 out of range"}},
      {"unsupported value type",
       ItemWithValue("Left", "\x05\0\0\0\0\0\0\0\0\0\0"s),
       {"'Left' of Child1", "unsupported value"}},
      {"sub-object given a value", item("Font = 1"), {"'Font' of Child1", "unsupported value"}},
      {"root property",
       ObjectTextToBinary("object Root: TTestRoot\n  Top = 'x'\nend\n"),
       {"property 'Top' of Root: integer expected"}},
      {"error in a later child",
       ObjectTextToBinary("object Root: TTestRoot\n  object Child1: TTestItem\n  end\n"
                          "  object Child2: TTestItem\n    Size = nil\n  end\nend\n"),
       {"'Size' of Child2"}},
      {"error in a grandchild",
       ObjectTextToBinary("object Root: TTestRoot\n  object Child1: TTestItem\n"
                          "    object Inner: TTestItem\n      Left = False\n    end\n"
                          "  end\nend\n"),
       {"'Left' of Inner"}},
      {"name taken twice",
       ObjectTextToBinary("object Root: TTestRoot\n  object Child1: TTestItem\n  end\n"
                          "  object Child1: TTestItem\n  end\nend\n"),
       {"'Child1'", "already exists"}},
      {"field of another class",
       ObjectTextToBinary("object Root: TTestRoot\n  object Child1: TTestOther\n  end\nend\n"),
       {"field 'Child1'", "TTestOther"}},
      {"invalid object name",
       ItemWithValue("Left", "\x02\x01"s).replace(30, 7, Short("1 bad!")),
       {"'1 bad!'"}},
      {"too deep", DeepBinary(70), {"nested deeper than 64"}},
      {"garbage after the root", valid + "x", {"unexpected data after the root object at byte 21"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TTestRoot root;
    try {
      ReadRootComponent(root, c.Bytes);
      ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(kPrefix, 0), 0u) << m;
      for (const std::string& s : c.Mentions)
        EXPECT_NE(m.find(s), std::string::npos) << m;
    }
    ExpectUndone(root);
  }
}

TEST_F(StreamingTest, DeepestAllowedNestingIsRead) {
  TTestRoot root;
  ReadRootComponent(root, DeepBinary(63));
  EXPECT_EQ(root.ComponentCount(), 63);
}

TEST_F(StreamingTest, EveryTruncationRaises) {
  TTestRoot source;
  Populate(source);
  const std::string bytes = WriteRootComponent(source);
  const std::string child = WriteComponent(*source.Child1, &source);
  const int live = gLiveItems;
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    const std::string_view prefix(bytes.data(), n);
    TTestRoot root;
    EXPECT_THROW(ReadRootComponent(root, prefix), EFormError);
    ExpectUndone(root, live);
    EXPECT_THROW(ObjectBinaryToText(prefix), EFormError);
  }
  for (size_t n = 0; n < child.size(); ++n) {
    SCOPED_TRACE(n);
    TTestRoot root;
    EXPECT_THROW(ReadComponent(std::string_view(child.data(), n), &root), EFormError);
    ExpectUndone(root, live);
  }
}

// ---- Text form --------------------------------------------------------------------------------

TEST_F(StreamingTest, TextValuesConvertBothWays) {
  using namespace std::string_literals;
  struct TCase {
    std::string Text;
    std::string Value;
  };
  const std::vector<TCase> cases = {
      {"0", "\x02\x00"s},
      {"-1", "\x02\xff"s},
      {"-129", "\x03\x7f\xff"s},
      {"40000", "\x04\x40\x9c\x00\x00"s},
      {"-9223372036854775808", "\x13\x00\x00\x00\x00\x00\x00\x00\x80"s},
      {"9223372036854775807", "\x13\xff\xff\xff\xff\xff\xff\xff\x7f"s},
      {"True", "\x09"s},
      {"False", "\x08"s},
      {"nil", "\x0d"s},
      {"clBtnFace",
       "\x07\x09"
       "clBtnFace"s},
      {"Form2.Button1",
       "\x07\x0d"
       "Form2.Button1"s},
      {"''", "\x06\x00"s},
      {"'it''s'", "\x06\x04it's"s},
      {"''''", "\x06\x01'"s},
      {"'a'#13#10'b'",
       "\x06\x04"
       "a\r\nb"s},
      {"#9", "\x06\x01\t"s},
      {"#0'x'#127", "\x06\x03\0x\x7f"s},
      {"'gr\xC3\xB6\xC3\x9F"
       "e'",
       "\x06\x07gr\xC3\xB6\xC3\x9F"
       "e"s},
      {"'" + std::string(255, 'y') + "'", "\x06\xff" + std::string(255, 'y')},
      {"'" + std::string(300, 'x') + "'", "\x0c\x2c\x01\x00\x00"s + std::string(300, 'x')},
      {"[]", "\x0b\x00"s},
      {"[fsBold]",
       "\x0b\x06"
       "fsBold\x00"s},
      {"[fsBold, fsItalic]",
       "\x0b\x06"
       "fsBold\x08"
       "fsItalic\x00"s},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 40));
    const std::string text = "object A: TX\n  P = " + c.Text + "\nend\n";
    const std::string bytes =
        "TPF0\x02TX\x01"
        "A\x01P"s +
        c.Value + "\0\0"s;
    EXPECT_EQ(ObjectTextToBinary(text), bytes);
    EXPECT_EQ(ObjectBinaryToText(bytes), text);
  }
}

TEST_F(StreamingTest, TextObjectHeadersConvertBothWays) {
  using namespace std::string_literals;
  struct TCase {
    std::string Text;
    std::string Bytes;
  };
  const TCase cases[] = {
      {"object A: TX\nend\n",
       "TPF0\x02TX\x01"
       "A\0\0"s},
      {"object TX\nend\n", "TPF0\x02TX\x00\0\0"s},
      {"inherited A: TX\nend\n",
       "TPF0\xF1\x02TX\x01"
       "A\0\0"s},
      {"inline A: TX\nend\n",
       "TPF0\xF4\x02TX\x01"
       "A\0\0"s},
      {"object A: TX [2]\nend\n",
       "TPF0\xF2\x02\x02\x02TX\x01"
       "A\0\0"s},
      {"inline A: TX [-300]\nend\n",
       "TPF0\xF6\x03\xd4\xfe\x02TX\x01"
       "A\0\0"s},
      {"object A: TX\n  object B: TY\n    Q = 1\n    object C: TZ\n    end\n  end\n"
       "  object D: TY\n  end\nend\n",
       "TPF0\x02TX\x01"
       "A\0\x02TY\x01"
       "B\x01Q\x02\x01\0\x02TZ\x01"
       "C\0\0\0\x02TY\x01"
       "D\0\0\0"s},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ObjectTextToBinary(c.Text), c.Bytes);
    EXPECT_EQ(ObjectBinaryToText(c.Bytes), c.Text);
  }
}

TEST_F(StreamingTest, TextIsReadLeniently) {
  struct TCase {
    std::string Text;
    std::string Canonical;
  };
  const std::string head = "object A: TX\n  P = ";
  const std::string tail = "\nend\n";
  const TCase cases[] = {
      {"object A: TX\r\n  P = 'ab' +\r\n    'cd'\r\nend\r\n", head + "'abcd'" + tail},
      {"OBJECT A : TX\n\tP=true END", head + "True" + tail},
      {head + "[ a ,b ]" + tail, head + "[a, b]" + tail},
      {head + "$FF" + tail, head + "255" + tail},
      {head + "-$10" + tail, head + "-16" + tail},
      {head + "#$41#66" + tail, head + "'AB'" + tail},
      {head + "#8364" + tail, head + "'\xE2\x82\xAC'" + tail},
      {head + "'x' + #10 + 'y'" + tail, head + "'x'#10'y'" + tail},
      {head + "'" + std::string(200, 'a') + "' +\n    '" + std::string(200, 'b') + "'" + tail,
       head + "'" + std::string(200, 'a') + std::string(200, 'b') + "'" + tail},
      {"  object A: TX\n  end  \n\n", "object A: TX\nend\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 40));
    EXPECT_EQ(ObjectBinaryToText(ObjectTextToBinary(c.Text)), c.Canonical);
  }
}

TEST_F(StreamingTest, MalformedTextRaisesWithALine) {
  struct TCase {
    std::string Text;
    std::string Mention;
    int Line;
  };
  std::string deep = "object A: TX\n";
  for (int i = 0; i < 70; ++i)
    deep += "object B: TX\n";
  for (int i = 0; i < 71; ++i)
    deep += "end\n";
  const TCase cases[] = {
      {"", "'object' expected", 1},
      {"thing A: TX\nend\n", "'object' expected but 'thing' found", 1},
      {"object A: TX\n  P = 'abc\nend\n", "unterminated string", 2},
      {"object A: TX\n  P = 'abc", "unterminated string", 2},
      {"object A: TX\n  P = 1\n", "'end' expected but the end of the text found", 3},
      {"object A: TX\n  P = @\nend\n", "unexpected character '@'", 2},
      {"object A: TX\n  P = 99999999999999999999\nend\n", "number out of range", 2},
      {"object A: TX\n  P = 9223372036854775808\nend\n", "number out of range", 2},
      {"object A: TX\n  P = 1.5\nend\n", "floating-point", 2},
      {"object A: TX\n  P = 12ab\nend\n", "bad number", 2},
      {"object A: TX\n  P 1\nend\n", "'=' expected", 2},
      {"object A: TX\n  P =\nend\n", "value expected but 'end' found", 3},
      {"object A: TX\n  object B: TY\n  end\n  P = 1\nend\n", "'end' expected but 'P' found", 4},
      {"object A: TX\nend\nfoo\n", "after the end of the root object", 3},
      {"object A: TX\n  P = [a, b\nend\n", "']' expected but 'end' found", 3},
      {"object A: TX\n  P = [a, 'b']\nend\n", "set element expected", 2},
      {"object A: TX\n  P = (1 2)\nend\n", "unsupported value", 2},
      {"object A: TX\n  P = 'a' +\nend\n", "string expected", 3},
      {"object A: TX\n  P = #\nend\n", "character code expected", 2},
      {"object A: TX\n  P = #1114112\nend\n", "character code out of range", 2},
      {"object A: \nend\n", "class name expected", 2},
      {"object A: TX [x]\nend\n", "child position expected", 1},
      {"object A: TX\n  P = " + std::string(256, 'i') + "\nend\n", "longer than 255", 2},
      {"object A: TX\n  P = \x01\nend\n", "unexpected character '#1'", 2},
      {deep, "nested deeper than 64", 65},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 60));
    try {
      ObjectTextToBinary(c.Text);
      ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(kPrefix, 0), 0u) << m;
      EXPECT_NE(m.find(c.Mention), std::string::npos) << m;
      EXPECT_NE(m.find("at line " + std::to_string(c.Line)), std::string::npos) << m;
    }
  }
}

TEST_F(StreamingTest, EveryTruncatedTextRaises) {
  TTestRoot source;
  Populate(source);
  const std::string text = ObjectBinaryToText(WriteRootComponent(source));
  // Only the final line break may go.
  for (size_t n = 0; n + 1 < text.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_THROW(ObjectTextToBinary(std::string_view(text.data(), n)), EFormError);
  }
}

TEST_F(StreamingTest, MalformedBinaryRaisesInTheTextConverter) {
  using namespace std::string_literals;
  const auto prop = [](const std::string& name, const std::string& value) {
    return "TPF0\x02TX\x01"
           "A"s +
           Short(name) + value + "\0\0"s;
  };
  struct TCase {
    std::string Bytes;
    std::string Mention;
  };
  const TCase cases[] = {
      {"TPF", "truncated at byte 3 (reading the signature)"},
      {"XPF0\x02TX\x01"
       "A\0\0"s,
       "bad signature"},
      {prop("P", "\x05"s + std::string(10, '\0')),
       "property 'P': unsupported value (type 5) at byte 11"},
      {prop("P", "\x01\x00"s), "unsupported value (type 1)"},
      {prop("P",
            "\x07\x03"
            "a b"s),
       "identifier 'a b' is no identifier"},
      {prop("P", "\x0b\x01-\x00"s), "set element '-'"},
      {prop("end", "\x02\x01"s), "property name 'end' is a keyword"},
      {prop("a=b", "\x02\x01"s), "property name 'a=b'"},
      {"TPF0\x00\x01"
       "A\0\0"s,
       "class name expected at byte 4"},
      {"TPF0\x02TX\x01"
       "A\0\0x"s,
       "unexpected data after the root object at byte 11"},
      {"TPF0\x02TX\x01"
       "A\0\0\0\0"s,
       ""},
      {"TPF0\x02TX\x04"
       "A\0\0"s,
       "truncated at byte 11 (reading an object name)"},
      {prop("P", "\x0c\xff\xff\xff\xff"s), "truncated"},
      {prop("P", "\x12\xff\xff\xff\xff"s), "truncated"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mention);
    if (c.Mention.empty()) {
      EXPECT_EQ(ObjectBinaryToText(c.Bytes), "object A: TX\nend\n");
      continue;
    }
    try {
      ObjectBinaryToText(c.Bytes);
      ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(kPrefix, 0), 0u) << m;
      EXPECT_NE(m.find(c.Mention), std::string::npos) << m;
    }
  }
}

TEST_F(StreamingTest, DemoFormConvertsToItsKnownSize) {
  const std::string text =
      "object Form1: TForm1\n"
      "  Left = 890\n"
      "  Height = 227\n"
      "  Top = 111\n"
      "  Width = 372\n"
      "  Caption = 'Form1'\n"
      "  ClientHeight = 227\n"
      "  ClientWidth = 372\n"
      "  OnCreate = FormCreate\n"
      "  Position = poScreenCenter\n"
      "  LCLVersion = '0.9.28.2'\n"
      "  object Button1: TButton\n"
      "    Left = 272\n"
      "    Height = 25\n"
      "    Top = 88\n"
      "    Width = 75\n"
      "    Caption = 'Button1'\n"
      "    OnClick = Button1Click\n"
      "    TabOrder = 0\n"
      "  end\n"
      "end\n";
  const std::string bytes = ObjectTextToBinary(text);
  EXPECT_EQ(bytes.size(), 264u);
  EXPECT_EQ(ObjectBinaryToText(bytes), text);
}

}  // namespace

// Layout: the rules as one table of cases, each a form with children (aligned, anchored,
// constrained, nested), resized by the window system through the headless backend; checked by the
// bounds every child ends with and by the whole picture. Then what must not go wrong: layouts that
// do not settle, handlers that take children out, sizes that come back.
#include "framework/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/control_props.h"
#include "framework/forms.h"
#include "framework/panels.h"
#include "platform/headless/headless.h"
#include "tests/case_names.h"
#include "tests/headless_support.h"

namespace {

constexpr uint32_t kFace = 0xF0F0F0;  // the form's colour
constexpr uint32_t kAll = akLeft | akTop | akRight | akBottom;
constexpr uint32_t kDefault = akLeft | akTop;

struct TChild {
  TAlign Align;
  uint32_t Anchors;
  TRect Bounds;     // as put, in the parent (a parent's: where the form's layout puts it first)
  TRect Expected;   // after the resize
  int Parent = -1;  // the index of the child it lies in, or -1 for the form
  TSize Min{};
  TSize Max{};
};

struct TLayoutCase {
  const char* Name;
  TSize Start;
  TSize Resized;
  std::vector<TChild> Children;
  int Border = 0;
};

const TRect B(int x, int y, int w, int h) {
  return TRect::FromBounds(x, y, w, h);
}

// Distinct flat colours, $00BBGGRR, none of them the form's.
uint32_t ColourOf(size_t i) {
  return 0x102030 + static_cast<uint32_t>(i) * 0x0B1309;
}

class LayoutTest : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(LayoutTest, BoundsAndPictureAfterTheWindowIsResized) {
  const TLayoutCase& c = GetParam();
  Headless();
  TOwned<TForm> form(new TForm(nullptr));
  form->SetBounds(0, 0, c.Start.Width, c.Start.Height);
  form->SetBorderWidth(c.Border);
  std::vector<TPanel*> panels;
  // Laid out once all are placed, as a description's are: those aligned alike stack in the order
  // of the positions given.
  form->DisableAlign();
  for (size_t i = 0; i < c.Children.size(); ++i) {
    const TChild& k = c.Children[i];
    auto* p = new TPanel(form.get());
    p->SetBevelOuter(bvNone);
    p->SetColor(static_cast<TGraphicsColor>(ColourOf(i)));
    p->Constraints().SetMinWidth(k.Min.Width);
    p->Constraints().SetMinHeight(k.Min.Height);
    p->Constraints().SetMaxWidth(k.Max.Width);
    p->Constraints().SetMaxHeight(k.Max.Height);
    p->SetBounds(k.Bounds.Left, k.Bounds.Top, k.Bounds.Width(), k.Bounds.Height());
    p->SetParent(k.Parent < 0 ? static_cast<TWinControl*>(form.get()) : panels[k.Parent]);
    p->SetAnchors(k.Anchors);
    p->SetAlign(k.Align);
    panels.push_back(p);
  }
  form->EnableAlign();
  form->Show();
  Application->ProcessMessages();
  THeadlessWindow& w = WindowOf(*form);
  Headless().ResizeWindow(w, c.Resized.Width, c.Resized.Height);
  Application->ProcessMessages();
  ASSERT_EQ(form->ClientWidth(), c.Resized.Width);
  ASSERT_EQ(form->ClientHeight(), c.Resized.Height);

  // The expected picture: each child's colour over its expected area, clipped by its parents,
  // later children over earlier ones.
  std::vector<uint32_t> picture(static_cast<size_t>(c.Resized.Width) * c.Resized.Height, kFace);
  std::vector<TRect> inForm(c.Children.size());
  for (size_t i = 0; i < c.Children.size(); ++i) {
    const TChild& k = c.Children[i];
    EXPECT_EQ(panels[i]->BoundsRect(), k.Expected) << "child " << i;
    const TRect parent = k.Parent < 0 ? TRect{0, 0, c.Resized.Width, c.Resized.Height}
                                      : inForm[static_cast<size_t>(k.Parent)];
    inForm[i] = k.Expected.Offset(parent.Left, parent.Top).Intersect(parent);
    const TRect& r = inForm[i];
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        picture[static_cast<size_t>(y) * c.Resized.Width + x] = ColourOf(i);
  }
  int wrong = 0;
  for (int y = 0; y < c.Resized.Height; ++y)
    for (int x = 0; x < c.Resized.Width; ++x)
      if (w.PixelColor(x, y) != picture[static_cast<size_t>(y) * c.Resized.Width + x]) ++wrong;
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, LayoutTest,
    ::testing::Values(
        // Top and bottom first, then left and right in what is left, then the client.
        TLayoutCase{"EveryAlignOnce",
                    {200, 100},
                    {300, 150},
                    {{alClient, kDefault, B(5, 5, 10, 10), B(30, 20, 230, 120)},
                     {alLeft, kDefault, B(0, 0, 30, 10), B(0, 20, 30, 120)},
                     {alRight, kDefault, B(0, 0, 40, 10), B(260, 20, 40, 120)},
                     {alBottom, kDefault, B(0, 0, 10, 10), B(0, 140, 300, 10)},
                     {alTop, kDefault, B(0, 0, 10, 20), B(0, 0, 300, 20)}}},
        // Two alike stack in the order of their position, the nearer the side first.
        TLayoutCase{"TopsByTheirTop",
                    {200, 100},
                    {120, 80},
                    {{alTop, kDefault, B(0, 50, 10, 10), B(0, 20, 120, 10)},
                     {alTop, kDefault, B(0, 0, 10, 20), B(0, 0, 120, 20)},
                     {alBottom, kDefault, B(0, 60, 10, 5), B(0, 65, 120, 5)},
                     {alBottom, kDefault, B(0, 90, 10, 10), B(0, 70, 120, 10)}}},
        TLayoutCase{"LeftsAndRightsByTheirSides",
                    {200, 100},
                    {240, 60},
                    {{alLeft, kDefault, B(50, 0, 15, 10), B(10, 0, 15, 60)},
                     {alLeft, kDefault, B(0, 0, 10, 10), B(0, 0, 10, 60)},
                     {alRight, kDefault, B(150, 0, 20, 10), B(200, 0, 20, 60)},
                     {alRight, kDefault, B(180, 0, 20, 10), B(220, 0, 20, 60)}}},
        // The border insets the area the children are aligned in.
        TLayoutCase{"ClientInsideTheBorder",
                    {200, 100},
                    {260, 90},
                    {{alClient, kDefault, B(0, 0, 10, 10), B(6, 6, 248, 78)}},
                    6},
        // Two aligned to the client share what is left.
        TLayoutCase{"TwoClients",
                    {100, 100},
                    {90, 70},
                    {{alTop, kDefault, B(0, 0, 0, 30), B(0, 0, 90, 30)},
                     {alClient, kDefault, B(0, 0, 10, 10), B(0, 30, 90, 40)},
                     {alClient, kDefault, B(0, 0, 10, 10), B(0, 30, 90, 40)}}},
        // Anchors: a side keeps its distance, both sides stretch, neither keeps the centre.
        TLayoutCase{"AnchorsOnEachSide",
                    {200, 100},
                    {300, 160},
                    {{alNone, kDefault, B(10, 10, 30, 20), B(10, 10, 30, 20)},
                     {alNone, akTop | akRight, B(150, 10, 40, 20), B(250, 10, 40, 20)},
                     {alNone, akLeft | akBottom, B(10, 70, 30, 20), B(10, 130, 30, 20)},
                     {alNone, akRight | akBottom, B(150, 70, 40, 20), B(250, 130, 40, 20)}}},
        TLayoutCase{"AnchorsOnBothSidesStretch",
                    {200, 100},
                    {260, 80},
                    {{alNone, akLeft | akTop | akRight, B(10, 10, 180, 20), B(10, 10, 240, 20)},
                     {alNone, kAll, B(10, 40, 50, 50), B(10, 40, 110, 30)},
                     {alNone, akLeft | akTop | akBottom, B(150, 40, 30, 50), B(150, 40, 30, 30)}}},
        TLayoutCase{"NoAnchorsKeepTheCentreInProportion",
                    {200, 100},
                    {300, 150},
                    {{alNone, 0, B(80, 40, 40, 20), B(130, 65, 40, 20)},
                     {alNone, akTop, B(0, 10, 20, 20), B(5, 10, 20, 20)}}},
        // Constraints hold aligned and anchored children alike; a minimum above the maximum wins.
        TLayoutCase{
            "Constraints",
            {200, 100},
            {300, 150},
            {{alTop, kDefault, B(0, 0, 10, 10), B(0, 0, 300, 30), -1, {0, 30}},
             {alClient, kDefault, B(0, 0, 10, 10), B(0, 30, 100, 120), -1, {}, {100, 0}},
             {alNone, kAll, B(150, 50, 40, 40), B(150, 50, 60, 60), -1, {60, 0}, {30, 60}}}},
        // Too small a form: the aligned keep their own heights, what is left is empty.
        TLayoutCase{"AParentTooSmall",
                    {200, 100},
                    {100, 50},
                    {{alTop, kDefault, B(0, 0, 10, 40), B(0, 0, 100, 40)},
                     {alTop, kDefault, B(0, 40, 10, 40), B(0, 40, 100, 40)},
                     {alLeft, kDefault, B(0, 0, 30, 10), B(0, 50, 30, 0)},
                     {alClient, kDefault, B(0, 0, 10, 10), B(30, 50, 70, 0)},
                     {alNone, kAll, B(10, 10, 180, 80), B(10, 10, 80, 30)}}},
        TLayoutCase{"ShrunkToNothing",
                    {200, 100},
                    {0, 0},
                    {{alNone, kAll, B(10, 10, 180, 80), B(10, 10, 0, 0)},
                     {alNone, akRight | akBottom, B(150, 70, 40, 20), B(-50, -30, 40, 20)},
                     {alClient, kDefault, B(0, 0, 10, 10), B(0, 0, 0, 0)}}},
        // Nested: an aligned panel resized by the form lays its own children out.
        TLayoutCase{"NestedPanels",
                    {200, 100},
                    {300, 200},
                    {{alLeft, kDefault, B(0, 0, 50, 100), B(0, 0, 50, 200)},
                     {alClient, kDefault, B(50, 0, 150, 100), B(50, 0, 250, 200)},
                     {alBottom, kDefault, B(0, 0, 10, 20), B(0, 180, 250, 20), 1},
                     {alNone, akTop | akRight, B(100, 10, 30, 30), B(200, 10, 30, 30), 1},
                     {alNone, kAll, B(5, 5, 40, 20), B(5, 5, 40, 120), 0}}}),
    CaseName<TLayoutCase>);

// ---- The rules apart from the controls -------------------------------------------------------

TEST(ArrangeControls, CustomAlignedAndAreaOfNegativeSize) {
  std::vector<TLayoutItem> items(2);
  items[0].Align = alCustom;
  items[0].Bounds = B(3, 4, 5, 6);
  items[1].Align = alClient;
  items[1].Bounds = B(0, 0, 1, 1);
  // A border wider than the area: the area is empty at its top-left, never negative.
  ArrangeControls(TRect{10, 10, 4, 4}, {14, 14}, items);
  EXPECT_EQ(items[0].Result, B(3, 4, 5, 6));
  EXPECT_EQ(items[1].Result, B(10, 10, 0, 0));
}

TEST(ArrangeControls, ExtremeSizesSaturate) {
  std::vector<TLayoutItem> items(1);
  items[0].Anchors = akRight;
  items[0].Base = B(2147483000, 0, 600, 10);
  items[0].Bounds = items[0].Base;
  items[0].BaseParent = {0, 0};
  ArrangeControls(TRect{0, 0, 2147483647, 10}, {2147483647, 10}, items);
  EXPECT_EQ(items[0].Result.Left, 2147483647);
  EXPECT_GE(items[0].Result.Width(), 0);
}

// ---- Controls applying them ------------------------------------------------------------------

class LayoutLive : public ::testing::Test {
 protected:
  void SetUp() override {
    Headless();
    form.reset(new TForm(nullptr));
    form->SetBounds(0, 0, 200, 100);
  }
  TPanel* Child(TAlign align, const TRect& b, uint32_t anchors = kDefault) {
    auto* p = new TPanel(form.get());
    p->SetBounds(b.Left, b.Top, b.Width(), b.Height());
    p->SetParent(form.get());
    p->SetAnchors(anchors);
    p->SetAlign(align);
    return p;
  }
  TOwned<TForm> form;
  TSink sink;
};

TEST_F(LayoutLive, ShrinkingAndGrowingBackGivesEveryChildItsBoundsAgain) {
  TPanel* stretched = Child(alNone, B(10, 10, 180, 30), kAll);
  TPanel* centred = Child(alNone, B(77, 51, 13, 7), 0);
  TPanel* right = Child(alNone, B(150, 60, 40, 30), akRight | akBottom);
  for (const TSize s : {TSize{0, 0}, TSize{3, 1000}, TSize{5000, 7}, TSize{200, 100}})
    form->SetBounds(0, 0, s.Width, s.Height);
  EXPECT_EQ(stretched->BoundsRect(), B(10, 10, 180, 30));
  EXPECT_EQ(centred->BoundsRect(), B(77, 51, 13, 7));
  EXPECT_EQ(right->BoundsRect(), B(150, 60, 40, 30));
}

TEST_F(LayoutLive, AChildMovedByTheProgramIsAnchoredWhereItWasPut) {
  TPanel* right = Child(alNone, B(150, 10, 40, 20), akTop | akRight);
  form->SetBounds(0, 0, 300, 100);
  EXPECT_EQ(right->Left(), 250);
  right->SetLeft(20);
  form->SetBounds(0, 0, 200, 100);
  EXPECT_EQ(right->Left(), -80);
}

TEST_F(LayoutLive, AlignAppliedWhenAChildIsPlacedResizedHiddenOrTakenOut) {
  TPanel* top = Child(alTop, B(0, 0, 10, 20));
  TPanel* client = Child(alClient, B(0, 0, 10, 10));
  EXPECT_EQ(client->BoundsRect(), B(0, 20, 200, 80));
  top->SetHeight(30);
  EXPECT_EQ(top->BoundsRect(), B(0, 0, 200, 30));
  EXPECT_EQ(client->BoundsRect(), B(0, 30, 200, 70));
  top->SetVisible(false);
  EXPECT_EQ(client->BoundsRect(), B(0, 0, 200, 100));
  top->SetVisible(true);
  top->SetParent(nullptr);
  EXPECT_EQ(client->BoundsRect(), B(0, 0, 200, 100));
  top->SetParent(form.get());
  EXPECT_EQ(client->BoundsRect(), B(0, 30, 200, 70));
  form->SetBorderWidth(5);
  EXPECT_EQ(top->BoundsRect(), B(5, 5, 190, 30));
  top->SetAlign(alNone);
  EXPECT_EQ(client->BoundsRect(), B(5, 5, 190, 90));
}

TEST_F(LayoutLive, ALayoutThatDoesNotSettleStopsAfterABoundedNumberOfPasses) {
  TPanel* a = Child(alTop, B(0, 0, 10, 20));
  Child(alClient, B(0, 0, 10, 10));
  int calls = 0;
  // Each resize changes the area the children are aligned in: the layout would never settle.
  sink.Notify = [&](TObject*) {
    ++calls;
    form->SetBorderWidth(form->BorderWidth() == 0 ? 1 : 0);
  };
  a->OnResize = sink.NotifyEvent();
  form->SetBounds(0, 0, 300, 100);
  EXPECT_GT(calls, 0);
  EXPECT_LE(calls, 4 * kMaxLayoutPasses);
}

TEST_F(LayoutLive, AHandlerThatFreesASiblingWhileTheLayoutRuns) {
  TPanel* a = Child(alTop, B(0, 0, 10, 20));
  TPanel* b = Child(alTop, B(0, 20, 10, 20));
  TPanel* c = Child(alClient, B(0, 0, 10, 10));
  sink.Notify = [&](TObject*) {
    if (b) {
      TPanel* gone = b;
      b = nullptr;
      gone->Free();
    }
  };
  a->OnResize = sink.NotifyEvent();
  form->SetBounds(0, 0, 300, 100);
  EXPECT_EQ(form->ControlCount(), 2);
  EXPECT_EQ(c->BoundsRect(), B(0, 20, 300, 80));
}

TEST_F(LayoutLive, ConstraintsChangedTakeEffectAtOnce) {
  TPanel* p = Child(alNone, B(10, 10, 50, 50));
  p->Constraints().SetMaxWidth(20);
  EXPECT_EQ(p->Width(), 20);
  p->Constraints().SetMinHeight(80);
  EXPECT_EQ(p->Height(), 80);
  p->Constraints().SetMinWidth(-5);
  EXPECT_EQ(p->Constraints().MinWidth(), 0);
  p->SetBounds(0, 0, -10, -10);
  EXPECT_EQ(p->BoundsRect(), B(0, 0, 0, 80));
}

TEST(LayoutOfAForm, ConstraintsHoldTheFormAndAreToldToTheWindow) {
  Headless();
  TOwned<TForm> f(new TForm(nullptr));
  f->Constraints().SetMinWidth(150);
  f->Constraints().SetMaxHeight(120);
  f->SetBounds(0, 0, 100, 200);
  EXPECT_EQ(f->BoundsRect(), B(0, 0, 150, 120));
  f->Show();
  THeadlessWindow& w = WindowOf(*f);
  EXPECT_EQ(w.Style().MinClient, (TSize{150, 0}));
  EXPECT_EQ(w.Style().MaxClient, (TSize{0, 120}));
  // A person dragging the frame is held to them by the window system.
  Headless().ResizeWindow(w, 50, 500);
  Application->ProcessMessages();
  EXPECT_EQ(f->BoundsRect(), B(0, 0, 150, 120));
}

// ---- What the framework keeps without acting on it -------------------------------------------

TEST(InertProperties, ArePublishedAndNoneOfThemIsOneTheLayoutActsOn) {
  const TClassInfo& panel = TPanel::StaticClassInfo();
  for (std::string_view name : InertPropertyNames())
    EXPECT_NE(panel.FindProperty(name), nullptr) << name;
  for (std::string_view acted : {"Align", "Anchors", "Constraints", "BorderWidth", "Visible"})
    EXPECT_FALSE(IsInertProperty(acted)) << acted;
  EXPECT_TRUE(IsInertProperty("autosize"));
}

TEST(InertProperties, ThoseSetToAnotherValueThanTheirDefault) {
  TOwned<TPanel> p(new TPanel(nullptr));
  EXPECT_TRUE(InertPropertiesSet(*p).empty());
  const TClassInfo& cls = p->ClassInfo();
  cls.FindProperty("DragMode")->SetOrd(*p, *cls.FindProperty("DragMode"), 1);
  cls.FindProperty("AutoSize")->SetOrd(*p, *cls.FindProperty("AutoSize"), 1);
  // One value of a sub-object is enough; the default again is no change.
  const TPropInfo& spacing = *cls.FindProperty("BorderSpacing");
  TPersistent* sub = spacing.GetObject(*p, spacing);
  const TPropInfo& left = *sub->ClassInfo().FindProperty("Left");
  left.SetOrd(*sub, left, 4);
  p->SetAlign(alClient);
  EXPECT_EQ(InertPropertiesSet(*p),
            (std::vector<std::string_view>{"AutoSize", "BorderSpacing", "DragMode"}));
  left.SetOrd(*sub, left, 0);
  cls.FindProperty("DragMode")->SetOrd(*p, *cls.FindProperty("DragMode"), 0);
  EXPECT_EQ(InertPropertiesSet(*p), (std::vector<std::string_view>{"AutoSize"}));
}

}  // namespace

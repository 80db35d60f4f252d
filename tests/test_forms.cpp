// SPDX-License-Identifier: MIT
#include "framework/forms.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/icons.h"
#include "framework/panels.h"
#include "framework/resources.h"
#include "framework/streaming.h"
#include "platform/headless/headless.h"
#include "tests/case_names.h"
#include "tests/headless_support.h"

using namespace bp;

namespace {

// ---- Placement and title ---------------------------------------------------------------------

struct TPlacementCase {
  // Handed to CaseName at the end of the suite to label the case in the test output.
  const char* Name;
  TSize Screen;
  TPosition Position;
  // Expected bounds in screen coordinates, checked against both the form and its window.
  TRect Shown;
};

// The headless screen size outlives a test, so TearDown puts 1024x768 back. Without it, tests that
// run later would start on whatever screen the last case chose.
class PlacementTest : public ::testing::TestWithParam<TPlacementCase> {
 protected:
  void TearDown() override { Headless().SetScreenSize({1024, 768}); }
};

// The form asks for (40, 30) with size 372x227 before its position mode is set. poDesigned must
// keep that place, while the centring modes replace the top-left and leave the size alone. The
// window is created before Show, and both the form and the window must agree on the final
// rectangle.
TEST_P(PlacementTest, WhenShown) {
  const TPlacementCase& c = GetParam();
  Headless().SetScreenSize(c.Screen);
  TOwned<TForm> f(new TForm(nullptr));
  f->SetBounds(40, 30, 372, 227);
  f->SetPosition(c.Position);
  f->HandleNeeded();
  f->Show();
  EXPECT_EQ(f->BoundsRect(), c.Shown);
  EXPECT_EQ(WindowOf(*f).Bounds(), c.Shown);
}

// FromBounds takes left, top, width and height. A centred coordinate is half of the spare room,
// rounded down: on 1024x768, left is (1024 - 372) / 2 = 326 and top is (768 - 227) / 2 = 270.5,
// giving 270. Negative room is clamped to 0 on each axis by itself, so the 300x600 screen gives
// left 0 but still centres top at 186.
INSTANTIATE_TEST_SUITE_P(
    Forms, PlacementTest,
    ::testing::Values(
        TPlacementCase{"Designed", {1024, 768}, poDesigned, TRect::FromBounds(40, 30, 372, 227)},
        TPlacementCase{"CentredOn1024x768",
                       {1024, 768},
                       poScreenCenter,
                       TRect::FromBounds(326, 270, 372, 227)},
        TPlacementCase{
            "CentredOn800x600", {800, 600}, poScreenCenter, TRect::FromBounds(214, 186, 372, 227)},
        // A screen smaller than the form: its top-left, where the title bar is, stays on it.
        TPlacementCase{
            "CentredOn200x100", {200, 100}, poScreenCenter, TRect::FromBounds(0, 0, 372, 227)},
        TPlacementCase{"CentredOnANarrowScreen",
                       {300, 600},
                       poScreenCenter,
                       TRect::FromBounds(0, 186, 372, 227)},
        TPlacementCase{
            "DesktopCentredOn1x1", {1, 1}, poDesktopCenter, TRect::FromBounds(0, 0, 372, 227)}),
    CaseName<TPlacementCase>);

// Covers both ways a caption reaches the window: "Before" is stored first and picked up when the
// window is created, "After" must be passed on to a window that exists.
TEST(FormWindow, TitleFollowsCaption) {
  Headless();
  TOwned<TForm> f(new TForm(nullptr));
  f->SetCaption("Before");
  f->HandleNeeded();
  EXPECT_EQ(WindowOf(*f).Title(), "Before");
  f->SetCaption("After");
  EXPECT_EQ(WindowOf(*f).Title(), "After");
}

// ---- The message loop ------------------------------------------------------------------------

class TClickFailed : public std::runtime_error {
 public:
  TClickFailed() : std::runtime_error("the first click fails") {}
};

// The only test here that runs the loop: the application runs it once per process.
TEST(MessageLoop, ReportsHandlerExceptionsGoesOnAndEndsWhenTheMainFormCloses) {
  // Terminated stays once the loop has ended, so a repeated run of this test has nothing to run.
  if (Application->Terminated()) GTEST_SKIP() << "the loop has run in this process already";
  THeadlessPlatform& hp = Headless();
  TForm* main = nullptr;
  Application->CreateForm(main);
  // The first form made through CreateForm becomes the main form, and closing that form is what
  // ends the loop below.
  ASSERT_EQ(Application->MainForm(), main);
  TPanel* panel = new TPanel(main);
  panel->SetParent(main);
  int clicks = 0;
  TSink sink;
  // Throws on the first click only, so a second count proves that the loop survived the exception.
  // The sink and the counter are captured by reference and must outlive Run.
  sink.Notify = [&](TObject*) {
    if (++clicks == 1) throw TClickFailed();
  };
  panel->OnClick = sink.NotifyEvent();

  THeadlessWindow& w = WindowOf(*main);
  // Both start at values that the expectations below reject, so the test fails if the queued call
  // does not run.
  int clicksSeenBetween = -1;
  bool terminatedBetween = true;
  // These steps are queued here and carried out in this order once Run starts: failing click,
  // probe, time passing, good click, close. The probe sits between the clicks to show that the
  // loop was still alive after the exception. The panel has no explicit bounds, so (20, 20) relies
  // on its default size covering that point.
  hp.Click(w, 20, 20);
  hp.Call([&] {
    clicksSeenBetween = clicks;
    terminatedBetween = Application->Terminated();
  });
  hp.Elapse(1000);
  hp.Click(w, 20, 20);
  hp.Close(w);

  // The exception report goes to stderr, so capturing must begin before Run and end right after
  // it.
  testing::internal::CaptureStderr();
  Application->Run();
  const std::string reported = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(Application->Terminated());
  // An empty queue shows that the loop got through every scripted step and did not stop early.
  EXPECT_EQ(hp.Pending(), 0u);
  EXPECT_EQ(clicksSeenBetween, 1);
  EXPECT_FALSE(terminatedBetween);
  EXPECT_EQ(clicks, 2);
  EXPECT_NE(reported.find("TClickFailed"), std::string::npos) << reported;
  EXPECT_NE(reported.find("the first click fails"), std::string::npos) << reported;
  EXPECT_FALSE(w.Visible());

  // Closing hid the form but did not destroy it, so it is freed here. Application must then drop
  // its pointer to it.
  main->Free();
  EXPECT_EQ(Application->MainForm(), nullptr);
}

// Binds its own OnCreate handler in the constructor, so the handler is in place when
// CreateFormInstance fires the event. The handler throws after the panel has been owned and
// parented, which leaves a half-finished form to inspect.
class TFailingForm : public TForm {
 public:
  explicit TFailingForm(TComponent* owner) : TForm(owner) {
    OnCreate = TNotifyEvent::Bind<&TFailingForm::FormCreate>(this);
  }
  TPanel* Built = nullptr;

 private:
  void FormCreate(TObject*) {
    Built = new TPanel(this);
    Built->SetParent(this);
    throw std::runtime_error("OnCreate gave up half way");
  }
};

// An exception from OnCreate is reported on stderr instead of reaching the caller, and the form is
// still returned. The panel built before the throw must remain in both lists: Controls through its
// parent, Components through its owner.
TEST(FormCreation, ExceptionFromOnCreateIsReportedAndTheFormStays) {
  Headless();
  testing::internal::CaptureStderr();
  TOwned<TFailingForm> f;
  EXPECT_NO_THROW(f.reset(CreateFormInstance<TFailingForm>(nullptr)));
  const std::string reported = testing::internal::GetCapturedStderr();
  ASSERT_NE(f, nullptr);
  EXPECT_NE(reported.find("OnCreate gave up half way"), std::string::npos) << reported;
  ASSERT_NE(f->Built, nullptr);
  EXPECT_EQ(f->Controls(), std::vector<TControl*>{f->Built});
  EXPECT_EQ(f->Components(), std::vector<TComponent*>{f->Built});
}

// A form class whose description in the resource list is broken.
class TBrokenForm : public TForm {
  BP_DECLARE_CLASS_INFO()
 public:
  using TForm::TForm;
};

// The name is the key under which the form's description is found in the resource list. The parent
// link lets the reader find inherited properties such as Left. A function-local static is built on
// first use, so it does not depend on initialization order between source files.
const TClassInfo& TBrokenForm::StaticClassInfo() {
  static const TClassInfo info{.Name = "TBrokenForm", .Parent = &TForm::StaticClassInfo()};
  return info;
}

// Left is an integer property but the description gives it a string, so reading must fail. Byte 28
// is where the value starts: a 4-byte signature, then three names each with a length byte, 1 + 11
// for TBrokenForm, 1 + 6 for Broken and 1 + 4 for Left.
TEST(FormCreation, ABrokenDescriptionSaysWhatWhereAndWhichResource) {
  Headless();
  GlobalResources().Add("TBrokenForm", "FORMDATA",
                        {ObjectTextToBinary("object Broken: TBrokenForm\n  Left = 'x'\nend\n")});
  try {
    TOwned<TBrokenForm> f(CreateFormInstance<TBrokenForm>(nullptr));
    FAIL() << "no error";
  } catch (const EFormError& e) {
    EXPECT_STREQ(e.what(),
                 "form description: property 'Left' of Broken: integer expected at byte 28 (in "
                 "the resource 'TBrokenForm', type FORMDATA)");
  }
}

TEST(FormCreation, AFormInsideAFormIsRefusedWhenRead) {
  Headless();
  const std::string bytes =
      ObjectTextToBinary("object Outer: TForm\n  object Inner: TForm\n  end\nend\n");
  // The count is compared afterwards to show that the failed read leaves no partly built form
  // registered with Screen.
  const int formsBefore = static_cast<int>(Screen->Forms().size());
  try {
    ReadComponent(bytes, nullptr);
    FAIL() << "no error";
  } catch (const EFormError& e) {
    EXPECT_NE(std::string(e.what()).find("object 'Inner': a form cannot be placed inside another "
                                         "control"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(static_cast<int>(Screen->Forms().size()), formsBefore);
  // The same rule applies when the parent is set from code, there with EComponentError. The
  // refused form must not be left in the control list of the other one.
  TOwned<TForm> outer(new TForm(nullptr)), inner(new TForm(nullptr));
  EXPECT_THROW(inner->SetParent(outer.get()), EComponentError);
  EXPECT_EQ(outer->ControlCount(), 0);
}

// The form keeps its logical width of 100000 while the window and its pixel surface are cut to
// kMaxWindowSide. Messages are processed before the pixel check so that the form has been painted
// up to the last column.
TEST(FormWindow, AFormLargerThanAWindowCanBeGetsTheLargestWindow) {
  Headless();
  TOwned<TForm> f(new TForm(nullptr));
  f->SetBounds(0, 0, 100000, 40);
  auto* p = new TPanel(f.get());
  p->SetParent(f.get());
  p->SetBounds(99000, 0, 500, 40);  // beyond what the window shows
  f->Show();
  Application->ProcessMessages();
  EXPECT_EQ(f->Width(), 100000);
  EXPECT_EQ(WindowOf(*f).Bounds().Width(), kMaxWindowSide);
  EXPECT_EQ(WindowOf(*f).Surface().Width, kMaxWindowSide);
  EXPECT_EQ(WindowOf(*f).PixelColor(kMaxWindowSide - 1, 20), 0xF0F0F0u);
  // The panel lies entirely past the surface, so painting it must be clipped to nothing rather
  // than write outside the buffer.
  p->Repaint();
  // A negative height reaches the window as 0, not as an inverted rectangle.
  f->SetBounds(0, 0, 200, -5);
  EXPECT_EQ(WindowOf(*f).Bounds(), (TRect{0, 0, 200, 0}));
}

// ---- The application icon --------------------------------------------------------------------

// Puts the program's resource list aside for the test and brings it back afterwards.
class IconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Headless();
    // The entries are copied before Clear, because the list itself is emptied for the test.
    for (int i = 0; i < GlobalResources().Count(); ++i)
      saved.push_back(GlobalResources()[i]);
    GlobalResources().Clear();
  }
  void TearDown() override {
    // Clearing first removes the MAINICON added by the test, so it does not mix with the restored
    // entries.
    GlobalResources().Clear();
    for (const TLResource& r : saved)
      GlobalResources().Add(r.Name, r.ValueType, {r.Value});
  }
  static void AddMainIcon(const std::string& bytes) {
    GlobalResources().Add("MAINICON", "ICO", {bytes});
  }

  std::vector<TLResource> saved;
};

// Makes an opaque square whose pixels depend on seed and position, so mixed-up images or shifted
// pixels show. The unsigned arithmetic wraps by definition and the mask keeps the low 24 bits:
// pixel 0 is 0xFF3779B1 for seed 1 and 0xFF6EF362 for seed 2.
TIconImage Image(int side, uint32_t seed) {
  TIconImage img{side, side, {}};
  for (int i = 0; i < side * side; ++i)
    img.Pixels.push_back(0xFF000000u |
                         ((seed * 2654435761u + static_cast<uint32_t>(i) * 40503u) & 0xFFFFFF));
  return img;
}

// Sends two sizes through WriteIcon, the resource list and Initialize, and expects the same images
// in the same order. A form whose window is created afterwards must carry both of them too.
TEST_F(IconTest, InitializeLoadsTheMainIcon) {
  const std::vector<TIconImage> images{Image(16, 1), Image(32, 2)};
  const std::vector<uint8_t> ico = WriteIcon(images);
  AddMainIcon(std::string(ico.begin(), ico.end()));
  Application->Initialize();
  const std::vector<TIconImage>& icon = Application->Icon();
  ASSERT_EQ(icon.size(), 2u);
  for (size_t i = 0; i < icon.size(); ++i) {
    EXPECT_EQ(icon[i].Width, images[i].Width);
    EXPECT_EQ(icon[i].Height, images[i].Height);
    EXPECT_EQ(icon[i].Pixels, images[i].Pixels);
  }
  TOwned<TForm> f(new TForm(nullptr));
  f->HandleNeeded();
  ASSERT_EQ(WindowOf(*f).Icon().size(), 2u);
  EXPECT_EQ(WindowOf(*f).Icon()[1].Pixels, images[1].Pixels);
}

TEST_F(IconTest, BrokenMainIconRaisesAClearException) {
  AddMainIcon("this is no icon");
  try {
    Application->Initialize();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    const std::string what = e.what();
    // rfind with position 0 tests for a prefix. The size check then asks for more than six
    // characters after "icon: ", so an empty explanation does not pass.
    EXPECT_EQ(what.rfind("icon: ", 0), 0u) << what;
    EXPECT_GT(what.size(), 12u) << what;
  }
}

TEST_F(IconTest, InitializeWithoutAMainIconLeavesTheIconAlone) {
  // A copy of the current icon, since an earlier test in the same process may have loaded one and
  // the list need not be empty.
  const std::vector<TIconImage> before = Application->Icon();
  EXPECT_NO_THROW(Application->Initialize());
  EXPECT_EQ(Application->Icon().size(), before.size());
}

// ---- Ownership -------------------------------------------------------------------------------

std::vector<std::string> gFreed;

class TRecorder : public TComponent {
 public:
  TRecorder(TComponent* owner, const char* name) : TComponent(owner) { SetName(name); }
  // This body runs before the TComponent destructor. For an owner's name to come after those of
  // its components, they must already be freed when the body starts.
  ~TRecorder() override { gFreed.push_back(Name()); }
};

// Owned components go in reverse order of creation, and each one takes its own along first: C, B,
// then A2 and A1 before A, and the owner last.
TEST(Ownership, OwnerFreesWhatItOwnsLastCreatedFirst) {
  gFreed.clear();
  auto* owner = new TRecorder(nullptr, "Owner");
  auto* a = new TRecorder(owner, "A");
  new TRecorder(a, "A1");
  new TRecorder(a, "A2");
  new TRecorder(owner, "B");
  new TRecorder(owner, "C");
  owner->Free();
  EXPECT_EQ(gFreed, (std::vector<std::string>{"C", "B", "A2", "A1", "A", "Owner"}));
}

// Freeing B takes B1 with it and removes B from the owner's list, keeping the order of A and C.
// The owner must not free B again later, so B appears once in the final record.
TEST(Ownership, ComponentFreedDirectlyLeavesItsOwnersList) {
  gFreed.clear();
  auto* owner = new TRecorder(nullptr, "Owner");
  auto* a = new TRecorder(owner, "A");
  auto* b = new TRecorder(owner, "B");
  new TRecorder(b, "B1");
  auto* c = new TRecorder(owner, "C");
  b->Free();
  EXPECT_EQ(gFreed, (std::vector<std::string>{"B1", "B"}));
  EXPECT_EQ(owner->Components(), (std::vector<TComponent*>{a, c}));
  EXPECT_EQ(owner->FindComponent("B"), nullptr);
  owner->Free();
  EXPECT_EQ(gFreed, (std::vector<std::string>{"B1", "B", "C", "A", "Owner"}));
}

// The form frees outer first, while inner is still its child, lies under the mouse and holds the
// capture. The press without a release is what keeps the capture. Parent links, hover and capture
// must all be cleared without touching a freed panel.
TEST(Ownership, ParentFreedBeforeItsHoveredChild) {
  THeadlessPlatform& hp = Headless();
  auto* f = new TForm(nullptr);
  f->HandleNeeded();
  f->Show();
  TPanel* inner = new TPanel(f);  // created first, so freed last
  TPanel* outer = new TPanel(f);
  outer->SetParent(f);
  inner->SetBounds(10, 10, 50, 20);
  inner->SetParent(outer);
  hp.MoveTo(WindowOf(*f), 20, 20);
  hp.Press(WindowOf(*f), 20, 20);
  Application->ProcessMessages();
  ASSERT_EQ(f->CaptureControl(), inner);
  f->Free();  // ASan reports any use of the panels after they went
  // Handles whatever is still queued for the form that has just gone.
  Application->ProcessMessages();
}

}  // namespace

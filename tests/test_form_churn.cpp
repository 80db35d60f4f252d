// SPDX-License-Identifier: MIT
// Forms made and freed many times over: the demo window is created from its description, shown,
// given a pointer over its panels, a press and a key, and freed, 10,000 times. Nothing may stay
// behind: not in the screen's list of forms, not among the backend's windows, and, in the
// sanitizer build, not as memory: LeakSanitizer looks when the program ends (a check half-way
// would take fontconfig's offset-encoded pointers for leaks).
#include <gtest/gtest.h>

#include "demo/testunit.h"
#include "platform/headless/headless.h"
#include "tests/headless_support.h"

using namespace bp;

namespace {

constexpr int kForms = 10000;

TEST(FormChurn, TenThousandFormsMadeAndFreedLeaveNothingBehind) {
  THeadlessPlatform& hp = Headless();
  Application->ProcessMessages();
  const size_t forms = Screen->Forms().size();
  const size_t windows = hp.Windows().size();
  for (int i = 0; i < kForms; ++i) {
    TForm1* form = CreateFormInstance<TForm1>(nullptr);
    form->Show();
    THeadlessWindow& w = WindowOf(*form);
    // Hover, capture and focus all hold references into the form when it goes, from inside
    // the loop as a handler would free it; the release queued after it is dropped with the
    // window.
    bool pressed = false;
    hp.MoveTo(w, 160, 35);
    hp.Elapse(1000);
    hp.Press(w, 160, 35);
    hp.Key(w, VK_ESCAPE, true);
    hp.Call([&] {
      pressed = form->BorderPanel2->BorderDirection() == bdDown;
      form->Free();
    });
    hp.Release(w, 160, 35);
    Application->ProcessMessages();
    ASSERT_TRUE(pressed) << "form " << i;
  }
  EXPECT_EQ(Screen->Forms().size(), forms);
  EXPECT_EQ(hp.Windows().size(), windows);
}

}  // namespace

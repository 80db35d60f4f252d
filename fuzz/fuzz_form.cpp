// SPDX-License-Identifier: MIT
// libFuzzer harness for the form-description reader into live components. The bytes are read
// into the demo's TForm1 as its own description is, written back and read again, then the form
// is finished as construction finishes it (OnCreate, which builds the border panels) and painted
// into a headless window. The window is bounded; what is placed in it is not.
//
// Button1Click switches the lamp panel that FormCreate builds, and a description may bind it to
// an event that fires while the form is read (OnResize): the form is given a lamp of its own
// beforehand, as it has one once built, so that runs go past that into the reader.
//
// The same bytes are also read as a component of a registered class for a TForm1 owner. A failed
// read must leave nothing behind, and what was read into the form must write a description that
// reads back to the same bytes. Any crash, sanitizer report or exception other than the framework's
// own is a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "demo/testunit.h"
#include "framework/streaming.h"
#include "fuzz/harness.h"
#include "fuzz/known_faults.h"
#include "platform/headless/headless.h"

using namespace bp;

namespace {

// Painting costs in proportion to the pixels it can touch: the harness bounds the pixels.
constexpr int kMaxSide = 400;

void Paint(TForm1& form) {
  form.SetBounds(form.Left(), form.Top(), std::min(form.Width(), kMaxSide),
                 std::min(form.Height(), kMaxSide));
  form.HandleNeeded();
  form.PaintDamage();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  known_faults::ReadFlag(argc, argv);
  Application->SetPlatform(std::make_unique<THeadlessPlatform>());
  // The font lookup and the glyph cache are set up once here, so that no run counts them as its
  // own allocations.
  TOwned<TForm1> form(CreateFormInstance<TForm1>(nullptr));
  Paint(*form);
  return 0;
}

// The other way in: a component of a registered class (a panel, a button, a form), made by the
// reader for an owner that binds its events.
void ReadOwnedComponent(std::string_view bytes, TBorderPanel& lamp) {
  TOwned<TForm1> owner(new TForm1(nullptr));
  owner->BorderPanel3 = &lamp;
  TComponent* c = nullptr;
  try {
    c = ReadComponent(bytes, owner.get());
  } catch (const EFormError&) {
    if (owner->ComponentCount() != 0 || owner->Button1) Fault("a failed read left components");
    return;
  }
  if (!c || c->Owner() != owner.get()) Fault("the component read is not the owner's");
  WriteComponent(*c, owner.get());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Freed after the forms, whose OnDestroy may still switch it.
  TOwned<TBorderPanel> lamp(new TBorderPanel(nullptr));
  lamp->SetMode(MLed);
  ReadOwnedComponent(bytes, *lamp);
  TOwned<TForm1> form(new TForm1(nullptr));
  form->BorderPanel3 = lamp.get();
  try {
    ReadRootComponent(*form, bytes);
  } catch (const EFormError&) {
    if (form->ComponentCount() != 0 || form->ControlCount() != 0 || form->Button1 ||
        form->IsLoading())
      Fault("a failed read left components behind");
    return 0;
  }
  if (form->IsLoading()) Fault("the form is still loading after the read");

  const std::string written = WriteRootComponent(*form);
  {
    TOwned<TForm1> again(new TForm1(nullptr));
    again->BorderPanel3 = lamp.get();
    try {
      ReadRootComponent(*again, written);
    } catch (const EFormError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      Fault("the description written from a form does not read back");
    }
    const std::string rewritten = WriteRootComponent(*again);
    if (rewritten != written && !known_faults::ReadsBackOtherwise(*form)) {
      ShowDifference(written, rewritten);
      Fault("the description written from a form reads back to another one");
    }
  }

  // As construction goes on after the read; a form whose description does not bind FormCreate
  // gets its panels all the same.
  if (form->OnCreate) {
    try {
      form->OnCreate(form.get());
    } catch (const Exception&) {
    }
  }
  if (form->BorderPanel3 == lamp.get()) form->CreateBorderPanels();
  try {
    Paint(*form);
  } catch (const Exception&) {
    // A handler bound to OnPaint may raise; the application would report it.
  }
  return 0;
}

// SPDX-License-Identifier: MIT
// What the control tests share: a custom-drawn probe control that logs its paints and the
// messages it handles, and a fixture with a shown form on the headless backend.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/controls.h"
#include "framework/forms.h"
#include "platform/headless/headless.h"
#include "tests/headless_support.h"

using namespace bp;

namespace {

// Controls append "name:event" entries to this one log, so a test can check the order of events
// across several controls. Input given to the backend reaches a probe through the message table
// its class info carries, and a handler notes the message before passing it on. SetUp empties the
// log last, after the form's first paint, so a test sees only entries of its own making.
std::vector<std::string> gLog;

// A custom-drawn control that logs its paints and the messages it handles (before handing them
// on), through its own message table.
class TProbe : public TCustomControl {
  BP_DECLARE_CLASS_INFO()
 public:
  static constexpr uint32_t CM_PROBE = CM_BASE + 100;
  // Neither table below has an entry for this one.
  static constexpr uint32_t CM_UNBOUND = CM_BASE + 101;

  explicit TProbe(TComponent* owner) : TCustomControl(owner) {}
  // Repaint runs here before the base destructors, when any part added by a derived class is
  // already gone.
  ~TProbe() override {
    if (RepaintWhenDestroyed) Repaint();
  }
  bool RepaintWhenDestroyed = false;

 protected:
  void Paint() override {
    Note("paint");
    TCustomControl::Paint();
  }
  // Reads the message's first 32 bits as its number, logs it in decimal and goes no further: the
  // inherited handler is not called.
  void DefaultHandler(void* message) override {
    Note("default " + std::to_string(*static_cast<uint32_t*>(message)));
  }
  void Note(const std::string& what) { gLog.push_back(Name() + ":" + what); }

 private:
  // A string literal cannot be a template argument, so each word is a named array, and each gives
  // a handler of its own to bind.
  template <const char* What>
  void Mouse(TLMMouse& m) {
    Note(What);
    Inherited<TCustomControl>(m);
  }
  void Enter(TLMessage& m) {
    // LParam is zero or a pointer to a live control: "Outer" told of "Inner" logs
    // "Outer:enter<-Inner".
    Note(m.LParam ? "enter<-" + reinterpret_cast<TControl*>(m.LParam)->Name() : "enter");
    Inherited<TCustomControl>(m);
  }
  void Leave(TLMessage& m) {
    Note(m.LParam ? "leave<-" + reinterpret_cast<TControl*>(m.LParam)->Name() : "leave");
    Inherited<TCustomControl>(m);
  }
  void Probe(TLMessage& m) {
    Note("probe");
    m.Result = 42 + static_cast<intptr_t>(m.WParam);
  }
};

constexpr char kMove[] = "move";
constexpr char kDown[] = "down";
constexpr char kUp[] = "up";
constexpr char kDouble[] = "double";
constexpr char kTriple[] = "triple";
constexpr char kQuad[] = "quad";

const TClassInfo& TProbe::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TProbe", .Parent = &TCustomControl::StaticClassInfo()};
    c.Messages = {
        MessageEntry<LM_MOUSEMOVE, &TProbe::Mouse<kMove>>(),
        MessageEntry<LM_LBUTTONDOWN, &TProbe::Mouse<kDown>>(),
        MessageEntry<LM_LBUTTONUP, &TProbe::Mouse<kUp>>(),
        MessageEntry<LM_LBUTTONDBLCLK, &TProbe::Mouse<kDouble>>(),
        MessageEntry<LM_LBUTTONTRIPLECLK, &TProbe::Mouse<kTriple>>(),
        MessageEntry<LM_LBUTTONQUADCLK, &TProbe::Mouse<kQuad>>(),
        MessageEntry<CM_MOUSEENTER, &TProbe::Enter>(),
        MessageEntry<CM_MOUSELEAVE, &TProbe::Leave>(),
        MessageEntry<CM_PROBE, &TProbe::Probe>(),
    };
    return c;
  }();
  return info;
}

// Binds CM_PROBE again and hands it to the inherited handling.
class TDerivedProbe : public TProbe {
  BP_DECLARE_CLASS_INFO()
 public:
  using TProbe::TProbe;

 private:
  void Probe(TLMessage& m) {
    Note("derived probe");
    Inherited<TProbe>(m);
    // Doubled after the inherited handler, which overwrites Result: WParam 8 gives 42 + 8 = 50,
    // then 100.
    m.Result *= 2;
  }
};

const TClassInfo& TDerivedProbe::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{.Name = "TDerivedProbe", .Parent = &TProbe::StaticClassInfo()};
    c.Messages = {MessageEntry<CM_PROBE, &TDerivedProbe::Probe>()};
    return c;
  }();
  return info;
}

// Matches anywhere in an entry, the control's name included, so "paint" also drops every entry of
// a control named "paintbox".
inline std::vector<std::string> Without(const std::vector<std::string>& log,
                                        const std::string& what) {
  std::vector<std::string> out;
  for (const std::string& s : log)
    if (s.find(what) == std::string::npos) out.push_back(s);
  return out;
}

// A shown 320 x 240 form at (0, 0) on the headless backend, freed after the test.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first, as it installs the backend the form's window is made on; the backend outlives
    // each test, so its keyboard state is reset.
    hp = &Headless();
    hp->SetKeyboardState({});
    form.reset(new TForm(nullptr));
    form->HandleNeeded();
    form->Show();
    Flush();
    gLog.clear();
  }
  void TearDown() override {
    form.reset();
    Flush();  // nothing of this test stays queued for the next one
    gLog.clear();
  }

  THeadlessWindow& Win() { return *static_cast<THeadlessWindow*>(form->Window()); }
  void Flush() { Application->ProcessMessages(); }

  template <class T>
  T* Make(TWinControl* parent, const char* name, int x, int y, int w, int h) {
    // The form is the owner whatever the parent. The name is set first so that anything logged
    // from then on carries it.
    T* c = new T(form.get());
    c->SetName(name);
    c->SetBounds(x, y, w, h);
    c->SetParent(parent ? parent : form.get());
    return c;
  }
  TProbe* Probe(const char* name, int x, int y, int w, int h, TWinControl* parent = nullptr) {
    return Make<TProbe>(parent, name, x, y, w, h);
  }

  // Row by row in window coordinates, Right and Bottom excluded: for (10, 20) to (13, 22), pixel
  // (12, 21) is at index 1 * 3 + 2 = 5.
  std::vector<uint32_t> Pixels(const TRect& r) {
    std::vector<uint32_t> out;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        out.push_back(Win().PixelColor(x, y));
    return out;
  }

  // Not owned: Application holds the backend.
  THeadlessPlatform* hp = nullptr;
  TOwned<TForm> form;
};

}  // namespace

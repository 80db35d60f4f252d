// SPDX-License-Identifier: MIT
// The previewer: renders a form on the headless backend at its real size and writes it as a PNG,
// no display needed. Without --form it is the demonstration window Form1, built as the program
// builds it (its FormCreate adds the three border panels); with --form, any form description,
// text or binary. With --size, the form is first resized to that client size, so that its layout
// can be looked at; with --scale, the window is made at that scale, as on a high-density screen,
// and the picture is in its device pixels. Pointer actions run next, in the order given, each on
// the middle of the control named:
//   screenshot OUT.png [--form FILE] [--size WxH] [--scale S] [--hover NAME] [--press NAME]
//              [--click NAME]...
// In a described form of a class this tool does not have, the events named do nothing.
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/testunit.h"
#include "framework/files.h"
#include "framework/icons.h"
#include "framework/streaming.h"
#include "platform/headless/headless.h"
#include "tools/formtools.h"

using namespace bp;

namespace {

constexpr std::string_view kUsage =
    "usage: screenshot OUT.png [--form FILE] [--size WxH] [--scale S] [--hover NAME]\n"
    "                  [--press NAME] [--click NAME]...\n"
    "Renders a form headless at its real size and writes it as a PNG.\n"
    "  --form FILE    the form description to render (text or binary); without it, the\n"
    "                 demonstration window Form1 with the panels its FormCreate adds\n"
    "  --size WxH     resize the form to a client area of W x H pixels first (1 to 16384\n"
    "                 a side; the form's constraints still hold it)\n"
    "  --scale S      device pixels per logical pixel: 1 to 4 in steps of 0.25 (default 1);\n"
    "                 the picture is the form's size times S\n"
    "  --hover NAME   move the pointer to the middle of the control NAME\n"
    "  --press NAME   move there and press the left button (and keep it down)\n"
    "  --click NAME   move there, press and release the left button\n"
    "  --help         show this text\n"
    "Actions run in the order given, before the picture is taken.\n";

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

enum class TActionKind { Hover, Press, Click };

struct TAction {
  TActionKind Kind;
  std::string Name;
};

struct TOptions {
  std::string Output;
  std::optional<std::string> Form;
  std::optional<TSize> Size;
  std::optional<double> Scale;
  std::vector<TAction> Actions;
};

struct TUsageError {
  std::string Problem;
};

// "WxH", each side a decimal number of 1 to kMaxPngSide.
TSize ParseSize(const std::string& text) {
  const TUsageError bad{"--size takes WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxPngSide) +
                        ", got '" + text + "'"};
  const size_t x = text.find('x');
  if (x == std::string::npos) throw bad;
  auto side = [&](std::string_view digits) {
    if (digits.empty() || digits.size() > 5) throw bad;
    int v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') throw bad;
      v = v * 10 + (c - '0');
    }
    if (v < 1 || v > kMaxPngSide) throw bad;
    return v;
  };
  const std::string_view all = text;
  return {side(all.substr(0, x)), side(all.substr(x + 1))};
}

// A multiple of 0.25 from 1 to kMaxWindowScale, written as a decimal number.
double ParseScale(const std::string& text) {
  const TUsageError bad{"--scale takes 1 to " + std::to_string(static_cast<int>(kMaxWindowScale)) +
                        " in steps of 0.25, got '" + text + "'"};
  if (text.size() > 8 || text.find_first_not_of("0123456789.") != std::string::npos) throw bad;
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    throw bad;
  }
  if (used != text.size() || LimitWindowScale(v) != v) throw bad;
  return v;
}

TOptions ParseArguments(int argc, char** argv, bool& help) {
  TOptions options;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positional.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      help = true;
      return options;
    }
    const bool takesValue = arg == "--form" || arg == "--size" || arg == "--scale" ||
                            arg == "--hover" || arg == "--press" || arg == "--click";
    if (!takesValue) throw TUsageError{"unknown option '" + std::string(arg) + "'"};
    if (i + 1 >= argc) throw TUsageError{std::string(arg) + " needs a value"};
    const std::string value = argv[++i];
    if (value.empty()) throw TUsageError{std::string(arg) + " needs a value"};
    if (arg == "--form") {
      if (options.Form) throw TUsageError{"--form given twice"};
      options.Form = value;
    } else if (arg == "--size") {
      if (options.Size) throw TUsageError{"--size given twice"};
      options.Size = ParseSize(value);
    } else if (arg == "--scale") {
      if (options.Scale) throw TUsageError{"--scale given twice"};
      options.Scale = ParseScale(value);
    } else {
      const TActionKind kind = arg == "--hover"   ? TActionKind::Hover
                               : arg == "--press" ? TActionKind::Press
                                                  : TActionKind::Click;
      options.Actions.push_back({kind, value});
    }
  }
  if (positional.empty()) throw TUsageError{"no output file given"};
  if (positional.size() > 1)
    throw TUsageError{"one output file expected, got also '" + positional[1] + "'"};
  options.Output = positional[0];
  return options;
}

// A control of the form by its name: the form itself, a component it owns, or one of the
// extra names the caller knows (the demo's panels, which are fields without a name).
TControl* FindControl(TCustomForm& form, const std::string& name,
                      const std::vector<std::pair<std::string_view, TControl*>>& extra) {
  auto control = [&](TComponent* c) -> TControl* {
    auto* result = dynamic_cast<TControl*>(c);
    if (!result)
      throw Exception("'" + name + "' is a " + std::string(c->ClassName()) + ", not a control");
    return result;
  };
  if (SameText(form.Name(), name)) return &form;
  if (TComponent* c = form.FindComponent(name)) return control(c);
  for (const auto& [known, c] : extra)
    if (SameText(known, name)) return c;
  throw Exception("no control named '" + name + "' in " + form.Name());
}

void Act(THeadlessPlatform& headless, THeadlessWindow& window, const TAction& action,
         const TControl& control) {
  const TRect r = control.FormRect();
  if (r.IsEmpty())
    throw Exception("control '" + action.Name + "' shows no pixel on the form to point at");
  // The middle, in the window's device pixels.
  const int q = static_cast<int>(window.WindowScale() * 4);
  const int x = static_cast<int>(((int64_t{r.Left} + r.Right) / 2 * q) >> 2);
  const int y = static_cast<int>(((int64_t{r.Top} + r.Bottom) / 2 * q) >> 2);
  headless.Elapse(1000);  // apart enough not to make a double click with the action before
  switch (action.Kind) {
    case TActionKind::Hover:
      headless.MoveTo(window, x, y);
      break;
    case TActionKind::Press:
      headless.MoveTo(window, x, y);
      headless.Press(window, x, y);
      break;
    case TActionKind::Click:
      headless.Click(window, x, y);
      break;
  }
  Application->ProcessMessages();
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  bool help = false;
  try {
    options = ParseArguments(argc, argv, help);
  } catch (const TUsageError& e) {
    std::cerr << "screenshot: " << e.Problem << " (screenshot --help for usage)\n";
    return kBadUsage;
  }
  if (help) {
    std::cout << kUsage;
    return 0;
  }

  try {
    auto platform = std::make_unique<THeadlessPlatform>();
    THeadlessPlatform& headless = *platform;
    if (options.Scale) headless.SetScale(*options.Scale);
    Application->SetPlatform(std::move(platform));
    Application->Initialize();

    TOwned<TCustomForm> described;
    TCustomForm* form = nullptr;
    std::vector<std::pair<std::string_view, TControl*>> extra;
    if (options.Form) {
      const std::string data = ReadFileBytes(*options.Form);
      RegisterKnownClasses();
      try {
        described = ReadFormDescription(data);
        CheckPreviewSize(*described);
      } catch (const EFormError& e) {
        throw Exception(*options.Form + ": " + e.what());
      }
      form = described.get();
    } else {
      Application->CreateForm(Form1);
      form = Form1;
      CheckPreviewSize(*form);
      extra = {{"BorderPanel1", Form1->BorderPanel1},
               {"BorderPanel2", Form1->BorderPanel2},
               {"BorderPanel3", Form1->BorderPanel3}};
    }
    form->Show();
    Application->ProcessMessages();
    if (options.Size) {
      form->SetBounds(form->Left(), form->Top(), options.Size->Width, options.Size->Height);
      Application->ProcessMessages();
      if (form->ClientWidth() != options.Size->Width ||
          form->ClientHeight() != options.Size->Height)
        std::cerr << "screenshot: note: the constraints of " << form->Name() << " hold it to "
                  << form->ClientWidth() << "x" << form->ClientHeight() << "\n";
    }
    auto& window = *static_cast<THeadlessWindow*>(form->Window());
    for (const TAction& action : options.Actions)
      Act(headless, window, action, *FindControl(*form, action.Name, extra));
    const TPixelBuffer& picture = window.Surface();
    if (picture.Width > kMaxPngSide || picture.Height > kMaxPngSide)
      throw Exception("the picture of " + form->Name() + " would be " +
                      std::to_string(picture.Width) + "x" + std::to_string(picture.Height) +
                      " pixels; a picture has at most " + std::to_string(kMaxPngSide) + " a side");
    WritePng(options.Output, picture);
  } catch (const std::exception& e) {
    std::cerr << "screenshot: " << e.what() << std::endl;
    return kFailed;
  }
  return 0;
}

// The form-description tool: converts between the text form (resources/*.lfm) and the binary
// form the programs carry, checks a description by reading it into live components, and lists
// the published properties of a class.
//
// Every failure is one line on standard error saying what and where, with a non-zero status;
// an output file is replaced only by a complete new one.
#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/control_props.h"
#include "framework/files.h"
#include "framework/streaming.h"
#include "platform/headless/headless.h"
#include "tools/formtools.h"

namespace {

constexpr std::string_view kUsage =
    "usage: formconv --to-binary IN.lfm OUT.bin   convert a text description to binary\n"
    "       formconv --to-text IN.bin OUT.lfm     convert a binary description to text\n"
    "       formconv --check FILE                 read FILE (text or binary) into live\n"
    "                                             components; silent when it is valid, and\n"
    "                                             a form must fit a preview picture\n"
    "       formconv --list-properties [--own] [--markdown] CLASS\n"
    "                                             the published properties of a class, with\n"
    "                                             type and stored default (--own: only those\n"
    "                                             the class adds; --markdown: as a table)\n"
    "       formconv --help\n"
    "A name after -- is a file or class name even where it starts with '-'.\n";

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

int BadUsage(const std::string& problem) {
  std::cerr << "formconv: " << problem << " (formconv --help for usage)\n";
  return kBadUsage;
}

int Failed(const std::string& message) {
  std::cerr << "formconv: " << message << "\n";
  return kFailed;
}

int Convert(bool toBinary, const std::string& in, const std::string& out) {
  std::string data;
  try {
    data = ReadFileBytes(in);
  } catch (const Exception& e) {
    return Failed(e.what());
  }
  std::string result;
  try {
    if (toBinary && IsBinaryDescription(data))
      return Failed(in + ": already a binary form description");
    result = toBinary ? ObjectTextToBinary(data) : ObjectBinaryToText(data);
  } catch (const EFormError& e) {
    return Failed(in + ": " + e.what());
  }
  try {
    WriteFileReplacing(out, result);
  } catch (const Exception& e) {
    return Failed(e.what());
  }
  return 0;
}

// Once per file: the properties set that the framework keeps but does not act on.
void NoteInertProperties(const std::string& file, const TComponent& root) {
  std::string set;
  auto note = [&](const TComponent& c) {
    for (std::string_view name : InertPropertiesSet(c))
      set += (set.empty() ? "" : ", ") + std::string(c.Name()) + "." + std::string(name);
  };
  note(root);
  for (const TComponent* c : root.Components())
    note(*c);
  if (!set.empty())
    std::cerr << "formconv: " << file << ": note: set, but kept without effect: " << set << "\n";
}

int Check(const std::string& file) {
  std::string data;
  try {
    data = ReadFileBytes(file);
  } catch (const Exception& e) {
    return Failed(e.what());
  }
  try {
    // The controls read may ask the backend for colours and sizes: a headless one answers.
    Application->SetPlatform(std::make_unique<THeadlessPlatform>());
    RegisterKnownClasses();
    const TOwned<TComponent> root = ReadDescription(data);
    // A form is also one the previewer can picture.
    if (const auto* form = dynamic_cast<const TCustomForm*>(root.get())) CheckPreviewSize(*form);
    NoteInertProperties(file, *root);
  } catch (const std::exception& e) {
    return Failed(file + ": " + e.what());
  }
  return 0;
}

int List(const std::string& className, bool ownOnly, bool markdown) {
  RegisterKnownClasses();
  try {
    std::cout << ListProperties(className, ownOnly, markdown);
    std::string inert;
    if (const TClassInfo* cls = FindClass(className))
      for (const TPropInfo* p : cls->AllProperties()) {
        const bool own = std::any_of(cls->Properties.begin(), cls->Properties.end(),
                                     [&](const TPropInfo& q) { return &q == p; });
        if (IsInertProperty(p->Name) && (own || !ownOnly))
          inert += (inert.empty() ? "" : ", ") + std::string(p->Name);
      }
    if (!inert.empty()) std::cout << "\nKept without effect: " << inert << "\n";
  } catch (const Exception& e) {
    return Failed(e.what());
  }
  std::cout.flush();
  if (!std::cout) return Failed("cannot write the listing to standard output");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return BadUsage("no command given");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h") {
    std::cout << kUsage;
    return 0;
  }
  // Nothing after the command may look like an option unless the command takes it, up to a
  // "--": what follows that is a file or class name, whatever it starts with.
  std::vector<std::string> names, options;
  bool ended = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (!ended && args[i] == "--")
      ended = true;
    else if (!ended && args[i].size() > 1 && args[i][0] == '-')
      options.push_back(args[i]);
    else
      names.push_back(args[i]);
  }
  auto unknown = [&](const std::vector<std::string_view>& known) -> std::string {
    for (const std::string& o : options)
      if (std::find(known.begin(), known.end(), o) == known.end())
        return "unknown option '" + o + "'";
    return "";
  };
  auto operands = [&](size_t count) -> std::string {
    if (std::string problem = unknown({}); !problem.empty()) return problem;
    if (names.size() != count)
      return command + " takes " + std::to_string(count) + " file name" + (count > 1 ? "s" : "") +
             ", got " + std::to_string(names.size());
    return "";
  };
  if (command == "--to-binary" || command == "--to-text") {
    if (std::string problem = operands(2); !problem.empty()) return BadUsage(problem);
    return Convert(command == "--to-binary", names[0], names[1]);
  }
  if (command == "--check") {
    if (std::string problem = operands(1); !problem.empty()) return BadUsage(problem);
    return Check(names[0]);
  }
  if (command == "--list-properties") {
    if (std::string problem = unknown({"--own", "--markdown"}); !problem.empty())
      return BadUsage(problem);
    if (names.size() != 1)
      return BadUsage("--list-properties takes one class name, got " +
                      std::to_string(names.size()));
    const auto given = [&](std::string_view o) {
      return std::find(options.begin(), options.end(), o) != options.end();
    };
    return List(names[0], given("--own"), given("--markdown"));
  }
  if (command.size() > 1 && command[0] == '-') return BadUsage("unknown option '" + command + "'");
  return BadUsage("'" + command + "' is not a command");
}

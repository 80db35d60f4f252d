// The form-description tool: converts between the text form (resources/*.lfm) and the binary
// form the programs carry, checks a description by reading it into live components, and lists
// the published properties of a class.
//
// Every failure is one line on standard error saying what and where, with a non-zero status;
// an output file is replaced only by a complete new one.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/files.h"
#include "framework/streaming.h"
#include "platform/headless/headless.h"
#include "tools/formtools.h"

namespace {

constexpr std::string_view kUsage =
    "usage: formconv --to-binary IN.lfm OUT.bin   convert a text description to binary\n"
    "       formconv --to-text IN.bin OUT.lfm     convert a binary description to text\n"
    "       formconv --check FILE                 read FILE (text or binary) into live\n"
    "                                             components; silent when it is valid\n"
    "       formconv --list-properties [--own] [--markdown] CLASS\n"
    "                                             the published properties of a class, with\n"
    "                                             type and stored default (--own: only those\n"
    "                                             the class adds; --markdown: as a table)\n"
    "       formconv --help\n";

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
    ReadDescription(data);
  } catch (const std::exception& e) {
    return Failed(file + ": " + e.what());
  }
  return 0;
}

int List(const std::string& className, bool ownOnly, bool markdown) {
  RegisterKnownClasses();
  try {
    std::cout << ListProperties(className, ownOnly, markdown);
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
  // Nothing after the command may look like an option unless the command takes it; a file
  // whose name starts with '-' is given as ./-name.
  auto operands = [&](size_t first, size_t count) -> std::string {
    for (size_t i = first; i < args.size(); ++i)
      if (args[i].size() > 1 && args[i][0] == '-') return "unknown option '" + args[i] + "'";
    if (args.size() - first != count)
      return command + " takes " + std::to_string(count) + " file name" + (count > 1 ? "s" : "") +
             ", got " + std::to_string(args.size() - first);
    return "";
  };
  if (command == "--to-binary" || command == "--to-text") {
    if (std::string problem = operands(1, 2); !problem.empty()) return BadUsage(problem);
    return Convert(command == "--to-binary", args[1], args[2]);
  }
  if (command == "--check") {
    if (std::string problem = operands(1, 1); !problem.empty()) return BadUsage(problem);
    return Check(args[1]);
  }
  if (command == "--list-properties") {
    bool ownOnly = false, markdown = false;
    std::vector<std::string> names;
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--own")
        ownOnly = true;
      else if (args[i] == "--markdown")
        markdown = true;
      else if (args[i].size() > 1 && args[i][0] == '-')
        return BadUsage("unknown option '" + args[i] + "'");
      else
        names.push_back(args[i]);
    }
    if (names.size() != 1)
      return BadUsage("--list-properties takes one class name, got " +
                      std::to_string(names.size()));
    return List(names[0], ownOnly, markdown);
  }
  if (command.size() > 1 && command[0] == '-') return BadUsage("unknown option '" + command + "'");
  return BadUsage("'" + command + "' is not a command");
}

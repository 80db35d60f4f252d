// SPDX-License-Identifier: MIT
// embed --symbol NAME [--pieces N] [--] input output.cpp
//
// Writes a C++ source defining `extern const std::span<const std::string_view> NAME` as the bytes
// of the input file cut into N consecutive pieces (the last takes the remainder), each a view of
// one array, so that they lie one after another in memory. All of it is
// constant-initialised, so other translation units may read it during their static
// initialisation. Consumers declare the symbol themselves.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/exceptions.h"
#include "framework/files.h"

using namespace bp;

namespace {

// Characters of source text per line inside a literal, before the quotes and indent.
constexpr size_t kLineChars = 68;
constexpr long kMaxPieces = 1000000;

struct TOptions {
  std::string Symbol;
  long Pieces = 1;
  std::string Input;
  std::string Output;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "embed: " << problem << " (embed --help for usage)\n";
  std::exit(2);
}

bool IsIdentifier(std::string_view s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!alpha && !(digit && i > 0)) return false;
  }
  return true;
}

TOptions ParseArguments(int argc, char** argv) {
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
      std::cout << "usage: embed --symbol NAME [--pieces N] [--] input output.cpp\n"
                   "(after --, a name starting with '-' is a file name)\n";
      std::exit(0);
    }
    if (arg == "--symbol" || arg == "--pieces") {
      if (i + 1 >= argc) Usage(std::string(arg) + " needs a value");
      const std::string_view value = argv[++i];
      if (arg == "--symbol") {
        if (!IsIdentifier(value)) Usage("symbol '" + std::string(value) + "' is no identifier");
        options.Symbol = value;
      } else {
        long n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > kMaxPieces)
          Usage("piece count '" + std::string(value) + "' is not a number from 1 to " +
                std::to_string(kMaxPieces));
        options.Pieces = n;
      }
    } else {
      Usage("unknown option '" + std::string(arg) + "'");
    }
  }
  if (options.Symbol.empty()) Usage("--symbol is missing");
  if (positional.size() != 2)
    Usage("expected an input and an output file, got " + std::to_string(positional.size()) +
          " file name(s)");
  options.Input = positional[0];
  options.Output = positional[1];
  return options;
}

// Three-digit octal escapes end by themselves, so the next character can never extend them.
void AppendEscaped(std::string& out, unsigned char c) {
  if (c == '"' || c == '\\' || c == '?') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c >= 0x20 && c < 0x7F) {
    out += static_cast<char>(c);
  } else {
    out += '\\';
    out += static_cast<char>('0' + ((c >> 6) & 7));
    out += static_cast<char>('0' + ((c >> 3) & 7));
    out += static_cast<char>('0' + (c & 7));
  }
}

// The source text on its way to the output file, in pieces of a bounded size: a large input
// never has its whole text (four times its size) in memory.
class TSourceWriter {
 public:
  explicit TSourceWriter(TFileReplacement& file) : FFile(file) { FText.reserve(kFlushAt + 256); }
  TSourceWriter& operator<<(std::string_view s) {
    FText += s;
    if (FText.size() >= kFlushAt) Flush();
    return *this;
  }
  TSourceWriter& operator<<(uint64_t n) { return *this << std::string_view(std::to_string(n)); }
  TSourceWriter& operator<<(long n) { return *this << std::string_view(std::to_string(n)); }
  // One byte of a literal, with the line broken before it where the line is full.
  void LiteralByte(unsigned char c) {
    if (FLine >= kLineChars) {
      *this << "\"\n                          \"";
      FLine = 0;
    }
    const size_t before = FText.size();
    AppendEscaped(FText, c);
    FLine += FText.size() - before;
    if (FText.size() >= kFlushAt) Flush();
  }
  void StartLiteral() { FLine = 0; }
  void Flush() {
    FFile.Write(FText);
    FText.clear();
  }

 private:
  static constexpr size_t kFlushAt = 1 << 20;
  TFileReplacement& FFile;
  std::string FText;
  size_t FLine = 0;  // characters of the current line inside the literal's quotes
};

// The input's bytes, read as they are needed. A regular file's size is known from the start; a
// pipe's or a device's only at its end, so such an input is read whole first.
class TInput {
 public:
  explicit TInput(const std::string& path) : FPath(path), FReader(path) {
    if (FReader.Size() >= 0) {
      FSize = static_cast<uint64_t>(FReader.Size());
      return;
    }
    FHeld = ReadRest();
    FSize = FHeld.size();
  }
  uint64_t Size() const { return FSize; }
  // The next bytes, at most max of them; empty only at the end.
  std::string_view Next(size_t max) {
    if (FHeldAt < FHeld.size()) {
      const std::string_view held = std::string_view(FHeld).substr(FHeldAt, max);
      FHeldAt += held.size();
      return held;
    }
    const size_t n = FReader.Read(FBuffer, std::min(max, sizeof FBuffer));
    return std::string_view(FBuffer, n);
  }
  // Whether the input ends where it was measured: a file that grew or shrank while it was read
  // would give a source that is neither its old content nor its new.
  void ExpectEnd(uint64_t read) {
    if (read != FSize || !Next(1).empty())
      throw Exception("cannot read '" + FPath + "': it changed while it was read");
  }

 private:
  std::string ReadRest() {
    std::string data;
    while (const size_t n = FReader.Read(FBuffer, sizeof FBuffer))
      data.append(FBuffer, n);
    return data;
  }

  std::string FPath;
  TFileReader FReader;
  uint64_t FSize = 0;
  std::string FHeld;
  size_t FHeldAt = 0;
  char FBuffer[1 << 16];
};

void Generate(const TOptions& options, TInput& input, TSourceWriter& out) {
  const uint64_t size = input.Size();
  // One literal holds every byte, so the pieces lie one after another: a reader may take them
  // as one view rather than joining them.
  out << "// Generated by embed from " << options.Input << "; do not edit.\n"
      << "#include <span>\n#include <string_view>\n\n"
      << "extern const std::span<const std::string_view> " << options.Symbol << ";\n\n"
      << "namespace {\n"
      << "// " << size << " bytes in " << options.Pieces << " pieces.\n"
      << "constexpr char kBytes[] = \"";
  out.StartLiteral();
  uint64_t read = 0;
  for (uint64_t left = size; left > 0;) {
    const std::string_view bytes =
        input.Next(static_cast<size_t>(std::min<uint64_t>(left, 1 << 16)));
    if (bytes.empty()) input.ExpectEnd(read);
    for (const char c : bytes)
      out.LiteralByte(static_cast<unsigned char>(c));
    left -= bytes.size();
    read += bytes.size();
  }
  input.ExpectEnd(read);
  out << "\";\n"
      << "constexpr std::string_view kPieces[] = {\n";
  const uint64_t count = static_cast<uint64_t>(options.Pieces);
  const uint64_t share = size / count;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t length = i + 1 == count ? size - i * share : share;
    out << "    std::string_view(kBytes + " << i * share << ", " << length << "),\n";
  }
  out << "};\n}  // namespace\n\n"
      << "constinit const std::span<const std::string_view> " << options.Symbol << " = kPieces;\n";
  out.Flush();
}

}  // namespace

int main(int argc, char** argv) {
  const TOptions options = ParseArguments(argc, argv);
  try {
    TInput input(options.Input);
    TFileReplacement output(options.Output);
    TSourceWriter out(output);
    Generate(options, input, out);
    output.Commit();
  } catch (const std::exception& e) {
    std::cerr << "embed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// Converts a form description between its text form (resources/*.lfm) and the binary form the
// programs carry:
//   formconv --to-binary in.lfm out.bin
//   formconv --to-text in.bin out.lfm
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "framework/streaming.h"

namespace {

bool ReadFile(const std::string& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return false;
  data = s.str();
  return true;
}

bool WriteFile(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  return static_cast<bool>(out);
}

int Usage() {
  std::cerr << "usage: formconv --to-binary in.lfm out.bin\n"
               "       formconv --to-text in.bin out.lfm\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  const std::string_view mode = argv[1];
  const std::string in = argv[2], out = argv[3];
  if (mode != "--to-binary" && mode != "--to-text") return Usage();

  std::string data;
  if (!ReadFile(in, data)) {
    std::cerr << "formconv: cannot read '" << in << "'\n";
    return 1;
  }
  std::string result;
  try {
    result = mode == "--to-binary" ? ObjectTextToBinary(data) : ObjectBinaryToText(data);
  } catch (const EFormError& e) {
    std::cerr << "formconv: " << in << ": " << e.what() << "\n";
    return 1;
  }
  if (!WriteFile(out, result)) {
    std::cerr << "formconv: cannot write '" << out << "'\n";
    // A half-written output must not pass for a converted one in the next build.
    std::remove(out.c_str());
    return 1;
  }
  return 0;
}

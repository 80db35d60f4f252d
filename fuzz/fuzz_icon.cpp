// libFuzzer harness for ReadIcon; not part of the CMake build. From the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. fuzz/fuzz_icon.cpp \
//     framework/icons.cpp -lpng -o fuzz_icon && ./fuzz_icon -rss_limit_mb=2048
// Any crash, sanitizer report or exception other than Exception is a bug.
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/components.h"
#include "framework/icons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const auto images = ReadIcon(std::span<const uint8_t>(data, size));
    for (const TIconImage& image : images)
      if (image.Pixels.size() != static_cast<size_t>(image.Width) * image.Height) __builtin_trap();
  } catch (const Exception&) {
  }
  return 0;
}

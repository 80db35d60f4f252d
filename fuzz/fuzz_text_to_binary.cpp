// SPDX-License-Identifier: MIT
// libFuzzer harness for the conversion of a form description's text form to binary. A binary the
// converter writes must convert to text, and that text back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/streaming.h"
#include "fuzz/harness.h"
#include "fuzz/known_faults.h"

using namespace bp;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  known_faults::ReadFlag(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string binary;
  try {
    binary = ObjectTextToBinary(text);
  } catch (const EFormError&) {
    return 0;
  }
  std::string back;
  try {
    back = ObjectBinaryToText(binary);
  } catch (const EFormError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Fault("a binary written by the converter does not convert to text");
  }
  if (ObjectTextToBinary(back) != binary) Fault("the text of a converted binary gives other bytes");
  return 0;
}

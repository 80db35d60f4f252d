// SPDX-License-Identifier: MIT
// libFuzzer harness for the conversion of a binary form description to its text form. Text the
// converter writes must convert back, and the binary it gives is canonical: converted to text and
// back it stays the same bytes, and its text is the text it came from.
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
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text;
  try {
    text = ObjectBinaryToText(bytes);
  } catch (const EFormError&) {
    return 0;
  }
  std::string canonical;
  try {
    canonical = ObjectTextToBinary(text);
  } catch (const EFormError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Fault("text written by the converter does not convert back");
  }
  std::string again;
  try {
    again = ObjectBinaryToText(canonical);
  } catch (const EFormError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Fault("the binary converted from the converter's text does not convert to text");
  }
  if (again != text) Fault("the canonical binary converts to other text");
  if (ObjectTextToBinary(again) != canonical) Fault("the canonical binary is not a fixed point");
  return 0;
}

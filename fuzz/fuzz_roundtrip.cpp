// SPDX-License-Identifier: MIT
// libFuzzer harness for the road of a text description through live components: the text is
// converted to binary and read into components of the registered classes as `formconv --check`
// reads it (a form class the tool does not have becomes a stand-in form); the live root is
// written back to binary and that to text.
//
// What is written from live components is stable: read again the same way and written again it
// gives the same bytes (write, read, write is a fixed point), both convert to the same text, and
// that text converts back to those bytes. A failed read is fine; an exception other than the
// framework's EFormError from the reader, a write or read of what was written that fails, and any
// crash or sanitizer report are faults.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "framework/application.h"
#include "framework/streaming.h"
#include "fuzz/harness.h"
#include "fuzz/known_faults.h"
#include "platform/headless/headless.h"
#include "tools/formtools.h"

using namespace bp;

namespace {

std::string Written(TComponent& root, const char* what) {
  try {
    return WriteRootComponent(root);
  } catch (const EFormError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Fault(what);
  }
}

std::string AsText(std::string_view binary, const char* what) {
  try {
    return ObjectBinaryToText(binary);
  } catch (const EFormError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Fault(what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  known_faults::ReadFlag(argc, argv);
  // As formconv --check: the controls read may ask the backend for colours and sizes.
  Application->SetPlatform(std::make_unique<THeadlessPlatform>());
  RegisterKnownClasses();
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
  TOwned<TComponent> live;
  try {
    live = ReadDescription(binary);
  } catch (const EFormError&) {
    return 0;
  }

  const std::string written = Written(*live, "a root read from a description does not write");
  const std::string writtenText =
      AsText(written, "the description written from live components does not convert to text");
  try {
    if (ObjectTextToBinary(writtenText) != written)
      Fault("the text of a written description converts to other bytes");
  } catch (const EFormError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Fault("the text of a written description does not convert back");
  }

  TOwned<TComponent> again;
  try {
    again = ReadDescription(written);
  } catch (const EFormError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Fault("the description written from live components does not read back");
  }
  const std::string rewritten =
      Written(*again, "a root read from a written description does not write");
  const bool same = rewritten == written;
  if (!same && !known_faults::ReadsBackOtherwise(*live)) {
    ShowDifference(written, rewritten);
    Fault("write, read, write gives other bytes");
  }
  // Also where the bytes differ by design: the text shows every difference of the bytes.
  const std::string rewrittenText =
      AsText(rewritten, "a description written twice does not convert to text");
  if ((rewrittenText == writtenText) != same)
    Fault(same ? "the same bytes convert to other text" : "other bytes convert to the same text");
  return 0;
}

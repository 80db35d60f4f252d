// Faults the harnesses have found and that are not mended yet. A harness steps around them, so
// that the fuzzer goes on to look for new ones; with -unguarded=1 on the command line it runs
// into them (the inputs are kept in fuzz/regressions/<harness>/). Each guard goes when its fault
// is mended.
#pragma once

#include <cstring>
#include <string_view>

namespace known_faults {

inline bool gUnguarded = false;

// libFuzzer passes its command line on; it warns about the flag and goes on.
inline void ReadFlag(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    gUnguarded = gUnguarded || std::strcmp((*argv)[i], "-unguarded=1") == 0;
}

// The text converter writes a class name of 240 to 255 bytes with a length byte of $F0 to $FF,
// which every binary reader takes for the flags byte of an object header.
inline bool LongClassName(std::string_view text) {
  if (gUnguarded) return false;
  size_t run = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool ident = c >= 0x80 || c == '_' || c == '.' || (c >= '0' && c <= '9') ||
                       (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    run = ident ? run + 1 : 0;
    if (run >= 240) return true;
  }
  return false;
}

}  // namespace known_faults

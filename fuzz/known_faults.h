// What the harnesses step around: values that by design do not read back as they were written
// (see fuzz/README.md). With -unguarded=1 on the command line a harness runs into them (the
// inputs are kept in fuzz/regressions/<harness>/).
#pragma once

#include <cstring>

namespace known_faults {

inline bool gUnguarded = false;

// libFuzzer passes its command line on; it warns about the flag and goes on.
inline void ReadFlag(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    gUnguarded = gUnguarded || std::strcmp((*argv)[i], "-unguarded=1") == 0;
}

}  // namespace known_faults

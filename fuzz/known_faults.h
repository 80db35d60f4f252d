// SPDX-License-Identifier: MIT
// What the harnesses step around: values that by design do not read back as they were written
// (see fuzz/README.md). A fault the harnesses find is mended, its input kept in
// fuzz/regressions/<harness>/; it gets no guard here. With -unguarded=1 on the command line a
// harness steps around nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "component/borderpanel.h"
#include "framework/components.h"

using namespace bp;

namespace known_faults {

inline bool gUnguarded = false;

// libFuzzer passes its command line on; it warns about the flag and goes on.
inline void ReadFlag(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    gUnguarded = gUnguarded || std::strcmp((*argv)[i], "-unguarded=1") == 0;
}

// Calls f with the root and every component it owns: what a description of the root holds.
template <class F>
void ForEachOwned(const TComponent& root, F&& f) {
  f(root);
  for (const TComponent* c : root.Components())
    f(*c);
}

template <class F>
bool AnyOwned(const TComponent& root, F&& pred) {
  bool any = false;
  ForEachOwned(root, [&](const TComponent& c) { any = any || pred(c); });
  return any;
}

// ---- By design ---------------------------------------------------------------------------------

// BorderWidthNew is limited to half the panel's smaller side when it is set, and a later resize
// does not revisit the limit, so a panel may hold a border wider than half its size. A reader
// sets BorderWidthNew after the size (before it, a panel being read has no size yet and would
// limit it to 0), so such a panel reads back with the limit: no order of the properties keeps
// that value, and the limit on a write and its not being revisited are how the panel is meant
// to behave (regressions/*/border-width-new-beyond-half-after-resize*).
inline bool BorderWidthNewBeyondLimit(const TComponent& root) {
  if (gUnguarded) return false;
  return AnyOwned(root, [](const TComponent& c) {
    const auto* p = dynamic_cast<const TBorderPanel*>(&c);
    if (!p) return false;
    const int64_t n = p->GetBorderWidthNew(), h = p->Height(), w = p->Width();
    return n != 6 && (2 * n >= h || 2 * n >= w) && n != std::min(h / 2, w / 2);
  });
}

// Whether the root's description may read back to another one by design.
inline bool ReadsBackOtherwise(const TComponent& root) {
  return BorderWidthNewBeyondLimit(root);
}

}  // namespace known_faults

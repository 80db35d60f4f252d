// SPDX-License-Identifier: MIT
#include "framework/resources.h"

#include <cctype>

#include "framework/properties.h"

namespace bp {

namespace {

// The pieces as one view when each non-empty one starts where the one before ends; else none.
bool ViewOfAdjacent(std::span<const std::string_view> pieces, std::string_view& whole) {
  const char* start = nullptr;
  const char* end = nullptr;
  for (std::string_view p : pieces) {
    // An empty piece can point anywhere or nowhere, so comparing its address would break a run
    // that is otherwise unbroken.
    if (p.empty()) continue;
    if (start == nullptr) {
      start = p.data();
    } else if (p.data() != end) {
      return false;
    }
    end = p.data() + p.size();
  }
  whole = start != nullptr ? std::string_view(start, static_cast<size_t>(end - start))
                           : std::string_view();
  return true;
}

}  // namespace

void TLResourceList::Add(std::string_view name, std::string_view valueType,
                         std::span<const std::string_view> pieces, TResourceBytes bytes) {
  if (pieces.empty()) return;
  auto r = std::make_unique<TLResource>();
  r->Name = std::string(name);
  r->ValueType.reserve(valueType.size());
  for (char c : valueType)
    r->ValueType.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  // Copied bytes go straight to the joining below. For static ones, ViewOfAdjacent sets Value
  // itself when it succeeds, and FHeld then stays empty.
  if (bytes != TResourceBytes::Static || !ViewOfAdjacent(pieces, r->Value)) {
    size_t total = 0;
    for (std::string_view p : pieces)
      total += p.size();
    r->FHeld.reserve(total);
    for (std::string_view p : pieces)
      r->FHeld.append(p);
    r->FValueHeld = true;
    // Taken only after the last append, since growing FHeld could move its characters. The entry
    // lives behind a unique_ptr, so a growing FList never moves FHeld either and the view stays
    // good.
    r->Value = r->FHeld;
  }
  FList.push_back(std::move(r));
}

// A linear search in order of adding: of two entries with one name, the earlier hides the later.
// The pointer holds until Clear or the list's end.
const TLResource* TLResourceList::Find(std::string_view name) const {
  for (const auto& r : FList)
    if (SameText(r->Name, name)) return r.get();
  return nullptr;
}

TLResourceList& GlobalResources() {
  static TLResourceList list;
  return list;
}

}  // namespace bp

// SPDX-License-Identifier: MIT
#include "framework/resources.h"

#include <cctype>

#include "framework/properties.h"

namespace bp {

void TLResourceList::Add(std::string_view name, std::string_view valueType,
                         std::span<const std::string_view> pieces) {
  if (pieces.empty()) return;
  auto r = std::make_unique<TLResource>();
  r->Name = std::string(name);
  r->ValueType.reserve(valueType.size());
  for (char c : valueType)
    r->ValueType.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  size_t total = 0;
  for (std::string_view p : pieces)
    total += p.size();
  r->Value.reserve(total);
  for (std::string_view p : pieces)
    r->Value.append(p);
  FList.push_back(std::move(r));
}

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

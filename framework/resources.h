// SPDX-License-Identifier: MIT
// The global resource list: named, typed byte strings that a program registers at start-up (form
// descriptions as "FORMDATA", the application icon as "ICO") and the framework finds by name.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/export.h"

namespace bp {

struct TLResource {
  std::string Name;
  std::string ValueType;  // held in upper case
  std::string Value;
};

class BP_API TLResourceList {
 public:
  // Appends an entry: the name unchanged, the type in upper case, the value the pieces joined in
  // order. No existing entry is looked for; with no pieces nothing is added.
  void Add(std::string_view name, std::string_view valueType,
           std::span<const std::string_view> pieces);
  void Add(std::string_view name, std::string_view valueType,
           std::initializer_list<std::string_view> pieces) {
    Add(name, valueType, std::span<const std::string_view>(pieces.begin(), pieces.size()));
  }
  // The first entry whose name equals the given one, letter case ignored, or nullptr.
  const TLResource* Find(std::string_view name) const;
  int Count() const { return static_cast<int>(FList.size()); }
  const TLResource& operator[](int i) const { return *FList[static_cast<size_t>(i)]; }
  void Clear() { FList.clear(); }

 private:
  std::vector<std::unique_ptr<TLResource>> FList;
};

// The program's list, made on first use so that registrations from static initialisers of any
// module find it.
BP_API TLResourceList& GlobalResources();

}  // namespace bp

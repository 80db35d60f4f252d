// SPDX-License-Identifier: MIT
// The global resource list: named, typed byte strings that a program registers at start-up (form
// descriptions as "FORMDATA", the application icon as "ICO") and the framework finds by name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/export.h"

namespace bp {

// How Add holds the bytes it is given.
enum class TResourceBytes : uint8_t {
  // Joined into the entry's own storage: the caller's bytes may go as soon as Add returns.
  Copied,
  // The caller's bytes outlive the list (data embedded in the program, as `embed` writes it):
  // pieces that lie one after another in memory are viewed where they are, not copied. Pieces
  // that do not are joined as with Copied.
  Static,
};

struct TLResource {
  std::string Name;
  std::string ValueType;  // held in upper case
  // The bytes: the caller's own where they were added as static data, else the entry's copy.
  std::string_view Value;

  TLResource() = default;
  // A copy holds its own copy of what the original holds, and views what the original views.
  TLResource(const TLResource& other) { *this = other; }
  TLResource& operator=(const TLResource& other) {
    if (this == &other) return *this;
    Name = other.Name;
    ValueType = other.ValueType;
    FHeld = other.FHeld;
    FValueHeld = other.FValueHeld;
    Value = FValueHeld ? std::string_view(FHeld) : other.Value;
    return *this;
  }

 private:
  friend class TLResourceList;
  std::string FHeld;
  bool FValueHeld = false;  // Value views FHeld
};

class BP_API TLResourceList {
 public:
  // Appends an entry: the name unchanged, the type in upper case, the value the pieces joined in
  // order. No existing entry is looked for; with no pieces nothing is added.
  void Add(std::string_view name, std::string_view valueType,
           std::span<const std::string_view> pieces, TResourceBytes bytes = TResourceBytes::Copied);
  void Add(std::string_view name, std::string_view valueType,
           std::initializer_list<std::string_view> pieces,
           TResourceBytes bytes = TResourceBytes::Copied) {
    Add(name, valueType, std::span<const std::string_view>(pieces.begin(), pieces.size()), bytes);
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

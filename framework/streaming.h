// SPDX-License-Identifier: MIT
// Form descriptions: the binary component-stream format (signature "TPF0") that programs carry,
// and its text form kept in resources/. The reader and the writer work from the published
// property tables alone; the text converter needs no tables at all.
//
// Binary layout: "TPF0", then one object. An object is [flags byte $F0|flags, only when flags are
// set] class name, object name (both short strings: a length byte and the bytes), its properties,
// a 0 byte, its child objects, a 0 byte. A property is its name (short string; dotted for a
// sub-object's property, "Font.Color") followed by a value: a type byte and the data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/components.h"
#include "framework/export.h"

namespace bp {

// Value type bytes.
enum TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,  // short string: length byte, bytes
  vaIdent = 7,   // short string
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,      // short strings up to an empty one
  vaLString = 12,  // 32-bit length, bytes
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,  // 32-bit count of UTF-16 code units, little endian
  vaInt64 = 19,
  vaUTF8String = 20,  // 32-bit length, bytes
};

// Raised for any malformed or unreadable description; the message says what and where:
// "form description: property 'Left' of Form1: integer expected at byte 23".
class BP_API EFormError : public Exception {
 public:
  static constexpr size_t kNoByte = static_cast<size_t>(-1);

  using Exception::Exception;
  // An error found at a place: a byte of the binary form, or a line and a column of the text
  // form (both from 1, the column counted in characters). Reason is what was wrong without the
  // place or the "form description: " that leads the message.
  EFormError(const std::string& message, std::string reason, size_t byte, int line = 0,
             int column = 0)
      : Exception(message), Reason(std::move(reason)), Byte(byte), Line(line), Column(column) {}

  std::string Reason;
  size_t Byte = kNoByte;
  int Line = 0;
  int Column = 0;
};

// Every error of a description, up to a limit, for a tool that shows them all. A read or a
// conversion given one goes on after an error that concerns one property or one object (an
// unknown property or class, a value its property refuses, a name taken; in the text, a
// malformed line), with the next property or object; an error that leaves the rest unreadable
// ends it. A read still fails, raising the first error, when it found any.
struct BP_API TFormErrors {
  size_t Limit = 20;
  // The errors in the order found. When there were more than Limit, the one past the limit is
  // kept as the last, for its place, and TooMany is set.
  std::vector<EFormError> List;
  bool TooMany = false;

  // Adds an error; false once it is past the limit (the caller stops).
  bool Add(const EFormError& e);
};

// Where a byte of the binary form came from in the text form it was converted from.
struct TTextMark {
  size_t Byte = 0;
  int Line = 1;
  int Column = 1;
};

// Reads a description into an existing root component (a form): the root's own properties, then
// its child objects, each created with the root as owner, placed with SetParentComponent in the
// object it is nested in and stored in the root's published field of its name; events are bound
// to the root's published methods. The root's class name must match the description's. Every
// component read is in the loading state while the description is read; Loaded is called for
// each of them afterwards, the root first, in the order read. On an error every component the
// reader created is freed again, the root leaves the loading state, and EFormError propagates.
BP_API void ReadRootComponent(TComponent& root, std::string_view bytes);
BP_API void ReadRootComponent(TComponent& root, std::string_view bytes, TFormErrors& errors);

// Reads a description whose class is looked up in the class registry, creating the component
// with the given owner (which is also the root binding events, when given).
BP_API TComponent* ReadComponent(std::string_view bytes, TComponent* owner);
BP_API TComponent* ReadComponent(std::string_view bytes, TComponent* owner, TFormErrors& errors);

// Writes the root and the children GetChildren reports for it. Ordinal properties equal to their
// stored default and properties whose stored function says no are left out; strings are written
// when not empty, events when assigned (as the root's published method name), sub-objects as
// their written properties under a dotted prefix.
BP_API std::string WriteRootComponent(TComponent& root);
BP_API std::string WriteComponent(TComponent& component, TComponent* root);

// Conversions between the binary and the text form ("object Form1: TForm1 ... end").
BP_API std::string ObjectBinaryToText(std::string_view bytes);
// An error of the text says its line and column ("at line 4, column 11"). With errors given,
// nothing is raised: the conversion goes on to the next property or object after a malformed
// one, and returns the binary form of what it could read, the malformed properties left out
// (empty when what is left is no whole description: an object's header or its end was
// malformed, or the errors were too many). With marks given, they are filled with the place in
// the text of each object, name, property and value of the binary form, in the order of the
// bytes.
BP_API std::string ObjectTextToBinary(std::string_view text);
BP_API std::string ObjectTextToBinary(std::string_view text, TFormErrors& errors,
                                      std::vector<TTextMark>* marks = nullptr);

}  // namespace bp

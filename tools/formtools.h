// SPDX-License-Identifier: MIT
// Form descriptions as the tools meet them: files in the text form or the binary form, read into
// live components of the registered classes. A form class the tool does not have is read as a
// plain TForm that answers to the description's class name and publishes every method the
// description's events name, so the description is checked as far as anything but the program
// owning the class can check it. For a text description, an error of the reader says the line
// and column it comes from rather than a byte of the converted form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/components.h"
#include "framework/forms.h"

using namespace bp;

// Registers the classes a description may name: the framework's and TBorderPanel.
void RegisterKnownClasses();

// Whether the bytes are a binary description (signature "TPF0") rather than text.
bool IsBinaryDescription(std::string_view data);

// A description read into live components: the root and everything it owns. Raises EFormError
// with what and where (for text, the line and column).
TOwned<TComponent> ReadDescription(std::string_view data);

// One error of a description: for the text form at its line and column (from 1, the column in
// characters), for the binary form with Line 0 and the byte in the message.
struct TDescriptionError {
  int Line = 0;
  int Column = 0;
  std::string Message;  // what is wrong, without the place in the text
};

struct TDescriptionCheck {
  std::vector<TDescriptionError> Errors;
  // More errors than the limit: the last of Errors is the first past it, kept for its place.
  bool TooMany = false;
  std::string Binary;  // the binary form, when there is no error
};

// Every error of a description up to `limit`, as far as converting it to the binary form finds
// them, or, with `read`, also reading it into live components (and picturing a form).
TDescriptionCheck CheckDescription(std::string_view data, size_t limit, bool read);

// The same, for a description whose root must be a form.
TOwned<TCustomForm> ReadFormDescription(std::string_view data);

// Raises EFormError when the previewer cannot picture the form: its client area must be 1 to
// kMaxPngSide pixels a side, as a PNG is. Checked before a window is made for the form, so that
// a form of 100000 x 100000 is refused before it costs a buffer of the largest window.
void CheckPreviewSize(const TCustomForm& form);

// The published property listing of a registered class: every property from the root class
// down (or only the class's own), with its type and stored default, as aligned text or as a
// Markdown table. Raises Exception for a class that is not registered.
std::string ListProperties(std::string_view className, bool ownOnly, bool markdown);

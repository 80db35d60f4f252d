// SPDX-License-Identifier: MIT
// The sub-objects a control carries for its form descriptions (border spacing, anchor sides,
// child sizing): their properties are read, kept and written, and nothing else in the framework
// acts on them. (The size constraints, which a control holds its size to, are in controls.h.)
#pragma once

#include "framework/components.h"

namespace bp {

class TControlBorderSpacing : public TPersistent {
  BP_DECLARE_CLASS_INFO()
};
class TAnchorSide : public TPersistent {
  BP_DECLARE_CLASS_INFO()
};
class TControlChildSizing : public TPersistent {
  BP_DECLARE_CLASS_INFO()
};

// A control's own (TWinControl holds its child sizing apart).
struct TControlParts {
  TControlBorderSpacing BorderSpacing;
  TAnchorSide AnchorSides[4];
};

}  // namespace bp

// SPDX-License-Identifier: MIT
// The sub-objects a control carries for its form descriptions (border spacing, size constraints,
// anchor sides, child sizing): their properties are read, kept and written, and nothing else in
// the framework acts on them.
#pragma once

#include "framework/components.h"

namespace bp {

class TControlBorderSpacing : public TPersistent {
  BP_DECLARE_CLASS_INFO()
};
class TSizeConstraints : public TPersistent {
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
  TSizeConstraints Constraints;
  TAnchorSide AnchorSides[4];
};

}  // namespace bp

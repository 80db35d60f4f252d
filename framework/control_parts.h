// The sub-objects a control carries for its form descriptions. Size constraints limit the
// control's size; border spacing, anchor sides and child sizing are read, kept and written, and
// nothing else in the framework acts on them.
#pragma once

#include <algorithm>

#include "framework/components.h"
#include "framework/events.h"

class TControlBorderSpacing : public TPersistent {
  DECLARE_CLASS_INFO()
};

// The least and the largest width and height of a control; 0 is no limit, a negative value is 0.
// A minimum above the maximum wins. A change notifies OnChange (the control, which takes the
// limits on at once).
class TSizeConstraints : public TPersistent {
  DECLARE_CLASS_INFO()
 public:
  int MinWidth() const { return FMinWidth; }
  int MinHeight() const { return FMinHeight; }
  int MaxWidth() const { return FMaxWidth; }
  int MaxHeight() const { return FMaxHeight; }
  void SetMinWidth(int v) { Change(FMinWidth, v); }
  void SetMinHeight(int v) { Change(FMinHeight, v); }
  void SetMaxWidth(int v) { Change(FMaxWidth, v); }
  void SetMaxHeight(int v) { Change(FMaxHeight, v); }
  // A size held to the limits.
  int ConstrainWidth(int w) const { return Constrain(w, FMinWidth, FMaxWidth); }
  int ConstrainHeight(int h) const { return Constrain(h, FMinHeight, FMaxHeight); }
  static int Constrain(int v, int least, int most) {
    if (most > 0) v = std::min(v, most);
    return std::max(v, least);
  }
  TPersistent* GetOwner() const override { return FOwner; }
  void SetOwner(TPersistent* owner) { FOwner = owner; }

  TNotifyEvent OnChange;

 private:
  void Change(int& field, int v);

  TPersistent* FOwner = nullptr;
  int FMinWidth = 0;
  int FMinHeight = 0;
  int FMaxWidth = 0;
  int FMaxHeight = 0;
};
class TAnchorSide : public TPersistent {
  DECLARE_CLASS_INFO()
};
class TControlChildSizing : public TPersistent {
  DECLARE_CLASS_INFO()
};

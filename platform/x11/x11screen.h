// SPDX-License-Identifier: MIT
// TX11ScreenScale: the scale the X11 backend draws a screen's windows at, read from the root
// window's resources (or BP_SCALE) as the program starts, and read again whenever the desktop
// sets its resources anew. A bad value is told of on stderr once, until it changes.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace bp {

class TX11ScreenScale {
 public:
  TX11ScreenScale(Display* display, Window root);

  double Scale() const { return FScale; }
  // Whether ev is a change of one of the root window's properties.
  bool OfRoot(const XEvent& ev) const {
    return ev.type == PropertyNotify && ev.xproperty.window == FRoot;
  }
  // A change of the root's properties came: whether it changed the scale.
  bool Changed(const XEvent& ev);

 private:
  void Read();

  Display* FDisplay;
  Window FRoot;
  bool FSet = false;  // by BP_SCALE, which the desktop's resources do not change
  double FScale = 1.0;
  std::string FComplaint;  // the last said
};

}  // namespace bp

// SPDX-License-Identifier: MIT
#include "platform/x11/x11screen.h"

#include <X11/Xatom.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/x11/x11scale.h"

namespace bp {

TX11ScreenScale::TX11ScreenScale(Display* display, Window root) : FDisplay(display), FRoot(root) {
  const char* setting = std::getenv(kScaleVariable);
  // Must agree with the test in ScreenScale, where an empty setting also counts as none; otherwise
  // the resources would be used without being watched, or the reverse.
  FSet = setting && *setting;
  // Told of changes to the resources before they are read, so that none is missed.
  if (!FSet) XSelectInput(FDisplay, FRoot, PropertyChangeMask);
  Read();
}

// Reads the property again itself, so a caller needs only Scale() after true. A new text that
// gives the same scale returns false, though a new complaint is still printed.
bool TX11ScreenScale::Changed(const XEvent& ev) {
  if (FSet || !OfRoot(ev) || ev.xproperty.atom != XA_RESOURCE_MANAGER) return false;
  const double before = FScale;
  Read();
  return FScale != before;
}

void TX11ScreenScale::Read() {
  std::string resources;
  if (!FSet) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    constexpr long kMostUnits = 1 << 20;  // 4 MiB, far more than a desktop's resources
    if (XGetWindowProperty(FDisplay, FRoot, XA_RESOURCE_MANAGER, 0, kMostUnits, False, XA_STRING,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
      resources.assign(reinterpret_cast<const char*>(data), count);
    // Freed whatever the format, as Xlib may hand back data that the test above turned down.
    if (data) XFree(data);
  }
  TScaleReading r = ScreenScale(std::getenv(kScaleVariable), resources);
  if (!r.Complaint.empty() && r.Complaint != FComplaint)
    std::fprintf(stderr, "%s\n", r.Complaint.c_str());
  // Stored even when empty, so that a bad value which returns after a good one is reported again.
  FComplaint = std::move(r.Complaint);
  FScale = r.Scale;
}

}  // namespace bp

// x11_icon_check WINDOW ICON.ico
//
// Checks that the window's _NET_WM_ICON holds the images of the icon file, in their order, pixel
// for pixel (each image: width, height, then 0xAARRGGBB pixels row by row). A 256-pixel icon
// makes the property far larger than xprop prints, so it is read here, piece by piece as the
// server hands it out. WINDOW is an id, decimal or 0x hex, as xdotool and xwininfo give it.
// Prints one line; exits 0 when the images match.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "framework/components.h"
#include "framework/files.h"
#include "framework/icons.h"

namespace {

int Fail(const std::string& why) {
  std::cout << "FAIL: " << why << "\n";
  return 1;
}

// The property's 32-bit items; an empty vector when it is missing or of another kind.
std::vector<unsigned long> ReadCardinals(Display* d, Window w, Atom property) {
  std::vector<unsigned long> items;
  long offset = 0;
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Offsets and lengths count 32-bit units; the items come back as longs.
    if (XGetWindowProperty(d, w, property, offset, 1 << 16, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success)
      return {};
    if (type != XA_CARDINAL || format != 32) {
      if (data) XFree(data);
      return {};
    }
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.insert(items.end(), values, values + count);
    XFree(data);
    offset += static_cast<long>(count);
    if (after == 0) return items;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: x11_icon_check WINDOW ICON.ico\n";
    return 2;
  }
  char* end = nullptr;
  const Window window = std::strtoul(argv[1], &end, 0);
  if (*argv[1] == 0 || *end != 0) return Fail(std::string("'") + argv[1] + "' is no window id");

  std::vector<TIconImage> images;
  try {
    const std::string bytes = ReadFileBytes(argv[2]);
    images = ReadIcon({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  } catch (const Exception& e) {
    return Fail(e.what());
  }

  Display* d = XOpenDisplay(nullptr);
  if (!d) return Fail("cannot open the X display");
  const std::vector<unsigned long> items =
      ReadCardinals(d, window, XInternAtom(d, "_NET_WM_ICON", False));
  XCloseDisplay(d);
  if (items.empty()) return Fail("the window has no _NET_WM_ICON of 32-bit cardinals");

  size_t at = 0;
  std::string sizes;
  for (size_t i = 0; i < images.size(); ++i) {
    const TIconImage& image = images[i];
    const std::string which = "image " + std::to_string(i + 1) + " (" +
                              std::to_string(image.Width) + "x" + std::to_string(image.Height) +
                              ")";
    if (items.size() - at < 2) return Fail("_NET_WM_ICON ends before " + which);
    if (items[at] != static_cast<unsigned long>(image.Width) ||
        items[at + 1] != static_cast<unsigned long>(image.Height))
      return Fail("_NET_WM_ICON has " + std::to_string(items[at]) + "x" +
                  std::to_string(items[at + 1]) + " where the icon has " + which);
    at += 2;
    const size_t n = static_cast<size_t>(image.Width) * image.Height;
    if (items.size() - at < n) return Fail("_NET_WM_ICON ends inside " + which);
    for (size_t k = 0; k < n; ++k)
      if ((items[at + k] & 0xFFFFFFFFul) != image.Pixels[k])
        return Fail("pixel " + std::to_string(k) + " of " + which + " differs");
    at += n;
    sizes += (sizes.empty() ? "" : ", ") + std::to_string(image.Width);
  }
  if (at != items.size())
    return Fail("_NET_WM_ICON holds " + std::to_string(items.size() - at) +
                " items after the icon's images");
  std::cout << "ok: _NET_WM_ICON holds the icon's " << images.size() << " images (" << sizes
            << " pixels a side)\n";
  return 0;
}

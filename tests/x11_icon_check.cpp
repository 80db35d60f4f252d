// SPDX-License-Identifier: MIT
// x11_icon_check WINDOW ICON.ico
//
// Checks that the window's _NET_WM_ICON holds the images of the icon file, in their order, pixel
// for pixel (each image: width, height, then 0xAARRGGBB pixels row by row). A 256-pixel icon
// makes the property far larger than xprop prints, so it is read here, whole in one reply, as it
// stands at one moment. The program sets it after its first frame, and a window manager may
// give the window an icon of its own until then: the property is read again until it matches,
// for up to 20 s, and the last difference found is reported. WINDOW is an id, decimal or 0x hex,
// as xdotool and xwininfo give it. Prints one line; exits 0 when the images match.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "framework/components.h"
#include "framework/files.h"
#include "framework/icons.h"

using namespace bp;

namespace {

int Fail(const std::string& why) {
  std::cout << "FAIL: " << why << "\n";
  return 1;
}

// The property's 32-bit items, in one request; an empty vector when it is missing or of another
// kind.
std::vector<unsigned long> ReadCardinals(Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Lengths count 32-bit units; the items come back as longs. 64 MB is more than any icon.
  if (XGetWindowProperty(d, w, property, 0, 1L << 24, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) != Success)
    return {};
  std::vector<unsigned long> items;
  if (type == XA_CARDINAL && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data) XFree(data);
  return items;
}

// What differs between the property's items and the images; empty when they match.
std::string Difference(const std::vector<unsigned long>& items,
                       const std::vector<TIconImage>& images) {
  if (items.empty()) return "the window has no _NET_WM_ICON of 32-bit cardinals";
  size_t at = 0;
  for (size_t i = 0; i < images.size(); ++i) {
    const TIconImage& image = images[i];
    const std::string which = "image " + std::to_string(i + 1) + " (" +
                              std::to_string(image.Width) + "x" + std::to_string(image.Height) +
                              ")";
    if (items.size() - at < 2) return "_NET_WM_ICON ends before " + which;
    if (items[at] != static_cast<unsigned long>(image.Width) ||
        items[at + 1] != static_cast<unsigned long>(image.Height))
      return "_NET_WM_ICON has " + std::to_string(items[at]) + "x" + std::to_string(items[at + 1]) +
             " where the icon has " + which;
    at += 2;
    const size_t n = static_cast<size_t>(image.Width) * image.Height;
    if (items.size() - at < n) return "_NET_WM_ICON ends inside " + which;
    for (size_t k = 0; k < n; ++k)
      if ((items[at + k] & 0xFFFFFFFFul) != image.Pixels[k])
        return "pixel " + std::to_string(k) + " of " + which + " differs";
    at += n;
  }
  if (at != items.size())
    return "_NET_WM_ICON holds " + std::to_string(items.size() - at) +
           " items after the icon's images";
  return {};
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
  const Atom property = XInternAtom(d, "_NET_WM_ICON", False);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string difference;
  for (;;) {
    difference = Difference(ReadCardinals(d, window, property), images);
    if (difference.empty() || std::chrono::steady_clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XCloseDisplay(d);
  if (!difference.empty()) return Fail(difference);

  std::string sizes;
  for (const TIconImage& image : images)
    sizes += (sizes.empty() ? "" : ", ") + std::to_string(image.Width);
  std::cout << "ok: _NET_WM_ICON holds the icon's " << images.size() << " images (" << sizes
            << " pixels a side)\n";
  return 0;
}

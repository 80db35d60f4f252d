// SPDX-License-Identifier: MIT
// iconpng ICON.ico SIZE OUT.png
//
// Writes the SIZE x SIZE image of an ICO file as a PNG with its alpha: the application icon's
// own images become the desktop's icon theme files (hicolor/SIZExSIZE/apps/NAME.png).
#include <charconv>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/exceptions.h"
#include "framework/files.h"
#include "framework/icons.h"

using namespace bp;

namespace {

// Settles the whole command line before touching a file, then decodes the icon, takes the first
// image of the wanted size and writes it out as a PNG. The exit status is 0 for success or help, 2
// for a bad command line and 1 for a failure after that.
constexpr std::string_view kUsage = "usage: iconpng ICON.ico SIZE OUT.png\n";

int BadUsage(const std::string& problem) {
  std::cerr << "iconpng: " << problem << " (iconpng --help for usage)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  // A lone "-" passes as a name; a size of "-5" is refused here as an unknown option, before it is
  // parsed.
  for (const std::string_view arg : args)
    if (arg.size() > 1 && arg[0] == '-')
      return BadUsage("unknown option '" + std::string(arg) + "'");
  if (args.size() != 3)
    return BadUsage("expected an icon, a size and an output, got " + std::to_string(args.size()) +
                    " argument(s)");
  const std::string icon(args[0]), out(args[2]);
  int size = 0;
  const auto [end, ec] = std::from_chars(args[1].data(), args[1].data() + args[1].size(), size);
  // Parsing stops at the first character that is not a digit, so "48px" yields 48 without an
  // error; only the comparison of end with the argument's end rejects it.
  if (ec != std::errc() || end != args[1].data() + args[1].size() || size < 1 || size > 256)
    return BadUsage("size '" + std::string(args[1]) + "' is not a number from 1 to 256");

  try {
    const std::string bytes = ReadFileBytes(icon);
    std::vector<TIconImage> images;
    try {
      images = ReadIcon({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    } catch (const Exception& e) {
      // Puts the icon's name before a decoding error; the outer handler prints it.
      throw Exception(icon + ": " + e.what());
    }
    for (const TIconImage& image : images) {
      if (image.Width != size || image.Height != size) continue;
      const std::vector<uint8_t> png = EncodePng(image);
      // Encoding has finished by now, so its failure leaves an existing output untouched.
      WriteFileReplacing(out, {reinterpret_cast<const char*>(png.data()), png.size()});
      return 0;
    }
    throw Exception(icon + ": no " + std::to_string(size) + "x" + std::to_string(size) +
                    " image among its " + std::to_string(images.size()));
  } catch (const std::exception& e) {
    std::cerr << "iconpng: " << e.what() << "\n";
    return 1;
  }
}

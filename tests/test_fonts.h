// SPDX-License-Identifier: MIT
// The fonts the text tests draw with: a fontconfig configuration that knows only a directory of
// links to the fonts the set-up script installs, in a temporary directory of the process, set
// (FONTCONFIG_FILE) before the text renderer is first made, so that what else a machine has
// changes nothing. In the unnamed namespace of the one test file of a program that includes it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fontconfig configuration that knows a directory of links to the test fonts, in a temporary
// directory of the process, set before the text renderer is first made.
struct TTestFonts {
  TTestFonts() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/bp-fonts-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      Missing.push_back("a temporary directory");
      return;
    }
    Dir = pattern;
    fs::create_directory(Dir + "/fonts");
    for (const char* file :
         {"dejavu/DejaVuSans.ttf", "dejavu/DejaVuSans-Bold.ttf", "noto/NotoSans-Regular.ttf",
          "noto/NotoSansArabic-Regular.ttf", "noto/NotoSansHebrew-Regular.ttf",
          "noto/NotoSansDevanagari-Regular.ttf", "wqy/wqy-microhei.ttc",
          "noto/NotoColorEmoji.ttf"}) {
      const fs::path from = fs::path("/usr/share/fonts/truetype") / file;
      std::error_code ec;
      if (!fs::exists(from))
        Missing.push_back(from.string());
      else
        fs::create_symlink(from, Dir + "/fonts/" + from.filename().string(), ec);
    }
    const std::string conf = Dir + "/fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                        << "<fontconfig>\n  <dir>" << Dir << "/fonts</dir>\n  <cachedir>" << Dir
                        << "/cache</cachedir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  }
  ~TTestFonts() {
    std::error_code ec;
    if (!Dir.empty()) fs::remove_all(Dir, ec);
  }
  std::string Dir;
  std::vector<std::string> Missing;
};
TTestFonts gTestFonts;

::testing::AssertionResult FontsInstalled() {
  if (gTestFonts.Missing.empty()) return ::testing::AssertionSuccess();
  std::string all;
  for (const std::string& m : gTestFonts.Missing)
    all += " " + m;
  return ::testing::AssertionFailure() << "missing (scripts/install-deps.sh installs them):" << all;
}

}  // namespace

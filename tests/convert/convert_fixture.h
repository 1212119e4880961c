// Shared set-up for the conversion tests: a fresh OutputDir on disk, the
// program-wide streams and error slot reset, and the fixed page texts written out
// by hand, so that an expected page reads like the page itself.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "io/str255.h"

namespace txtsite::test {

inline const std::string Crlf = "\r\n";

// The lines every page shares, each with its line end.
inline const std::string ParagraphOpen = "<p align=\"justify\"><font face=\"Arial\" size=\"2\">\r\n";
inline const std::string ParagraphClose = "</font></p>\r\n";
inline const std::string PageEnd = "</body>\r\n</html>\r\n";

// The nine header lines with the given title line (line 5) and heading line
// (line 9), both without their line ends.
std::string HeaderWith(const std::string& titleLine, const std::string& headingLine);

// The nine header lines of a page whose title fits both composed lines whole.
std::string Header(const std::string& title);

// n bytes that never repeat within 36, so a cut at the wrong byte shows.
std::string Filler(std::size_t n, char first = 'a');

Str255 Str(std::string_view text);

class ConvertTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // dir_ + "\" + name, the way the program composes paths.
  Str255 PathTo(std::string_view name) const;
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;

  // Runs what in a death test with standard output caught, and expects it to
  // stop the run with exit status 1 after printing exactly the line given.
  void ExpectStop(const std::function<void()>& what, const std::string& line);

  std::filesystem::path dir_;
};

}  // namespace txtsite::test

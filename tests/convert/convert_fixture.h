// Shared set-up for the conversion tests: a fresh OutputDir on disk, and the
// program-wide streams and error slot reset. The fixed page texts come from
// support/expected_text.h.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "io/str255.h"
#include "support/expected_text.h"

namespace txtsite::test {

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

  // As the program runs under a file-size limit: writes past it fail, no kill.
  static void LimitFileSize(unsigned long bytes);

  std::filesystem::path dir_;
};

}  // namespace txtsite::test

// Shared set-up for the conversion tests.
#include "convert_fixture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "convert/batch.h"
#include "io/directory.h"
#include "io/text_stream.h"
#include "run/run.h"
#include "support/run_program.h"

namespace txtsite::test {

// Prepares what each conversion test runs on and clears it up afterwards. SetUp puts the global
// streams, the search record and the error slot back to a closed state, then points SourceDir and
// OutputDir at one new temporary directory; TearDown closes what a test left open before it
// removes that directory. ExpectStop runs code in a forked child, so the parent's globals keep
// their values and the output comes back through a file.
std::string Filler(std::size_t n, char first) {
  static constexpr std::string_view cycle = "abcdefghijklmnopqrstuvwxyz0123456789";
  // The position of first sets the phase: 'k' sits at 10, so byte i is cycle[(10 + i) % 36].
  std::size_t start = cycle.find(first);
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += cycle[(start + i) % cycle.size()];
  }
  return text;
}

Str255 Str(std::string_view text) {
  Str255 str;
  StrAssign(str, text);
  return str;
}

namespace {

void CloseQuietly(TextStream& stream) {
  if (stream.Mode != StreamMode::Closed) {
    IoError = 0;
    TextClose(stream);
  }
  stream = ClosedTextStream;
}

}  // namespace

void ConvertTest::SetUp() {
  // The fixture's files must be visible to the test after a death test's child
  // has run, which only the forking style gives.
  GTEST_FLAG_SET(death_test_style, "fast");
  static const bool consoleReady = (ConsoleReady(), true);
  (void)consoleReady;
  IoError = 0;
  ArticleSource = ClosedTextStream;
  ArticlePage = ClosedTextStream;
  IndexPage = ClosedTextStream;
  Search = SearchRecord{platform::OsInvalidHandle, 0, 0, {}, {}};
  SearchStatus = 0;
  dir_ = MakeTempDir("convert");
  StrAssign(OutputDir, dir_.string());
  StrAssign(SourceDir, dir_.string());
}

void ConvertTest::TearDown() {
  CloseQuietly(ArticleSource);
  CloseQuietly(ArticlePage);
  CloseQuietly(IndexPage);
  IoError = 0;
  RemoveTree(dir_);
}

Str255 ConvertTest::PathTo(std::string_view name) const { return StrJoin({dir_.string(), "\\", name}); }

void ConvertTest::WriteFile(const std::string& name, const std::string& bytes) const {
  WriteFileBytes(dir_ / name, bytes);
}

std::string ConvertTest::ReadFile(const std::string& name) const { return ReadFileBytes(dir_ / name); }

void ConvertTest::LimitFileSize(unsigned long bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  // The hard limit drops too, so an unprivileged process cannot raise it again; call this only
  // inside ExpectStop's child.
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

void ConvertTest::ExpectStop(const std::function<void()>& what, const std::string& line) {
  std::filesystem::path caught = dir_ / "stdout.caught";
  // The matcher of EXPECT_EXIT sees only standard error, so standard output goes to a file. If
  // what returns, the child has not exited and the expectation fails.
  EXPECT_EXIT(
      {
        int fd = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        close(fd);
        what();
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(Printable(line), Printable(ReadFileBytes(caught))) << "standard output of the stop";
}

}  // namespace txtsite::test

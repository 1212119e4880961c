// Run set-up over the fake platform: the two directories from the arguments or
// the current directory, the order of the directory calls, the trimming, and the
// quiet and the checked directory steps.
#include "run/run.h"
#include "run/setup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "io/text_stream.h"
#include "support/expected_text.h"
#include "support/fake_platform.h"

namespace txtsite {
namespace {

using fake::Op;
using test::Banner;

Str255 S(std::string_view text) { return StrJoin({text}); }
std::string Text(const Str255& str) { return std::string(StrView(str)); }

// The directory calls in order: "pwd", "cd PATH", "mkdir PATH", "alias PATH".
std::vector<std::string> DirectoryTrace() {
  std::vector<std::string> trace;
  for (const fake::Call& call : fake::Calls()) {
    switch (call.op) {
      case Op::GetCurrentDirectory: trace.push_back("pwd"); break;
      case Op::SetCurrentDirectory: trace.push_back("cd " + call.path); break;
      case Op::CreateDirectory: trace.push_back("mkdir " + call.path); break;
      case Op::CreateFolderAlias: trace.push_back("alias " + call.path); break;
      default: break;
    }
  }
  return trace;
}

// Where in the call log the first write to standard output is; -1 for none.
int FirstConsoleWrite() {
  const std::vector<fake::Call>& calls = fake::Calls();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].op == Op::WriteFile && calls[i].key == fake::StdOutName) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int LastChangeOfDirectory() {
  const std::vector<fake::Call>& calls = fake::Calls();
  for (std::size_t i = calls.size(); i-- > 0;) {
    if (calls[i].op == Op::SetCurrentDirectory) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

class RunTest : public testing::Test {
 protected:
  void SetUp() override { Fresh("C:\\work"); }

  // A fresh fake with cwd as the current directory, and no run state left over.
  void Fresh(const std::string& cwd) {
    fake::Reset();
    fake::AddDirectory(cwd);
    fake::SetCurrentDirectoryText(cwd);
    TakeArguments({});
    SourceDir = Str255{};
    OutputDir = Str255{};
  }
};

TEST_F(RunTest, PrepareRunSetsTheDirectoriesInItsOrder) {
  const std::string longArg = "C:\\" + std::string(297, 'd');
  const std::string longArg255 = longArg.substr(0, 255);
  const std::string longCwd = "C:\\" + std::string(297, 'w');
  const std::string longCwd255 = longCwd.substr(0, 255);
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string cwd;
    std::vector<std::string> folders;  // folders there before the run
    std::string source;                // SourceDir afterwards
    std::string output;                // OutputDir afterwards
    std::vector<std::string> trace;
    std::string message = "";  // the stop message, if the run stops
  };
  const std::vector<Row> rows = {
      {"no arguments: the current directory for both",
       {},
       "C:\\work",
       {},
       "C:\\work",
       "C:\\work",
       {"pwd", "pwd", "cd C:\\work", "cd C:\\work", "mkdir C:\\work\\OBRAZKY", "alias C:\\work\\obrazky",
        "alias C:\\work\\Obrazky"}},
      {"no arguments at a drive root",
       {},
       "C:\\",
       {},
       "C:",
       "C:",
       {"pwd", "pwd", "cd C:\\", "cd C:\\", "mkdir C:\\\\OBRAZKY", "alias C:\\\\obrazky",
        "alias C:\\\\Obrazky"}},
      {"one argument: the pages go beside the articles",
       {"C:\\src"},
       "C:\\work",
       {"C:\\src"},
       "C:\\src",
       "C:\\src",
       {"pwd", "cd C:\\src", "cd C:\\work", "mkdir C:\\src\\OBRAZKY", "alias C:\\src\\obrazky",
        "alias C:\\src\\Obrazky"}},
      {"two arguments: the output is made before the check",
       {"C:\\src", "C:\\out"},
       "C:\\work",
       {"C:\\src"},
       "C:\\src",
       "C:\\out",
       {"mkdir C:\\out", "pwd", "cd C:\\src", "cd C:\\work", "mkdir C:\\out\\OBRAZKY",
        "alias C:\\out\\obrazky", "alias C:\\out\\Obrazky"}},
      {"a third argument is ignored",
       {"C:\\src", "C:\\out", "C:\\extra"},
       "C:\\work",
       {"C:\\src"},
       "C:\\src",
       "C:\\out",
       {"mkdir C:\\out", "pwd", "cd C:\\src", "cd C:\\work", "mkdir C:\\out\\OBRAZKY",
        "alias C:\\out\\obrazky", "alias C:\\out\\Obrazky"}},
      {"two arguments, the source missing: the output is made all the same",
       {"C:\\nosrc", "C:\\out"},
       "C:\\work",
       {},
       "",
       "",
       {"mkdir C:\\out", "pwd", "cd C:\\nosrc", "cd C:\\work"},
       "Zadana cesta (C:\\nosrc) neexistuje!\r\n"},
      {"an option is taken as the source",
       {"/?"},
       "C:\\work",
       {},
       "",
       "",
       {"pwd", "cd \\?", "cd C:\\work"},
       "Zadana cesta (/?) neexistuje!\r\n"},
      {"one trailing backslash trimmed, after the check and the picture folder",
       {"C:\\src\\", "C:\\out\\"},
       "C:\\work",
       {"C:\\src"},
       "C:\\src",
       "C:\\out",
       {"mkdir C:\\out\\", "pwd", "cd C:\\src\\", "cd C:\\work", "mkdir C:\\out\\\\OBRAZKY",
        "alias C:\\out\\\\obrazky", "alias C:\\out\\\\Obrazky"}},
      {"of two trailing backslashes only one is trimmed",
       {"C:\\src\\\\"},
       "C:\\work",
       {"C:\\src"},
       "C:\\src\\",
       "C:\\src\\",
       {"pwd", "cd C:\\src\\\\", "cd C:\\work", "mkdir C:\\src\\\\\\OBRAZKY", "alias C:\\src\\\\\\obrazky",
        "alias C:\\src\\\\\\Obrazky"}},
      {"a trailing slash is not trimmed",
       {"C:/src/"},
       "C:\\work",
       {"C:\\src"},
       "C:/src/",
       "C:/src/",
       {"pwd", "cd C:\\src\\", "cd C:\\work", "mkdir C:\\src\\\\OBRAZKY", "alias C:\\src\\\\obrazky",
        "alias C:\\src\\\\Obrazky"}},
      {"an empty argument: no check, the picture folder at the drive root",
       {""},
       "C:\\work",
       {},
       "",
       "",
       {"pwd", "cd C:\\work", "mkdir \\OBRAZKY", "alias \\obrazky", "alias \\Obrazky"}},
      {"a long argument is cut to 255 bytes, and so is the picture folder's path",
       {longArg},
       "C:\\work",
       {longArg255},
       longArg255,
       longArg255,
       {"pwd", "cd " + longArg255, "cd C:\\work", "mkdir " + longArg255, "alias " + longArg255,
        "alias " + longArg255}},
      {"a long current directory is cut to 255 bytes",
       {},
       longCwd,
       {longCwd255},
       longCwd255,
       longCwd255,
       {"pwd", "pwd", "cd " + longCwd255, "cd " + longCwd255, "mkdir " + longCwd255, "alias " + longCwd255,
        "alias " + longCwd255}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh(row.cwd);
    for (const std::string& folder : row.folders) {
      fake::AddDirectory(folder);
    }
    TakeArguments(row.args);
    int status = fake::RunUntilExit([] { PrepareRun(); });
    EXPECT_EQ(row.trace, DirectoryTrace());
    EXPECT_EQ(Banner + row.message, fake::StdOut());
    if (row.message.empty()) {
      EXPECT_EQ(fake::NoExit, status);
      EXPECT_EQ(row.source, Text(SourceDir));
      EXPECT_EQ(row.output, Text(OutputDir));
      EXPECT_EQ(0, IoError);
    } else {
      EXPECT_EQ(1, status);
    }
    if (row.args.size() >= 2) {
      EXPECT_TRUE(fake::DirectoryExists(row.args[1])) << "the output directory was made";
    }
  }
}

TEST_F(RunTest, BannerLinesAreWrittenOneByOne) {
  fake::AddDirectory("C:\\src");
  TakeArguments({"C:\\src"});
  EXPECT_EQ(fake::NoExit, fake::RunUntilExit([] { PrepareRun(); }));
  EXPECT_EQ((std::vector<std::uint32_t>{2, 42, 2}), fake::WriteSizes(fake::StdOutName));
}

TEST_F(RunTest, PendingErrorFromTheChangeBackIsSwallowedByThePictureFolderStep) {
  fake::AddDirectory("C:\\src");
  TakeArguments({"C:\\src"});
  fake::FailCall(Op::SetCurrentDirectory, 2, 5);
  EXPECT_EQ(fake::NoExit, fake::RunUntilExit([] { PrepareRun(); }));
  EXPECT_EQ((std::vector<std::string>{"pwd", "cd C:\\src", "cd C:\\work", "alias C:\\src\\obrazky",
                                      "alias C:\\src\\Obrazky"}),
            DirectoryTrace())
      << "no picture folder is made while the error is pending";
  EXPECT_EQ(0, IoError);
  EXPECT_EQ(Banner, fake::StdOut());
  EXPECT_EQ("C:\\src", Text(SourceDir));
}

// ---- RequireDirectory ----------------------------------------------------------------

TEST_F(RunTest, RequireDirectoryComesBackToTheCurrentDirectory) {
  fake::AddDirectory("C:\\src");
  int status = fake::RunUntilExit([] { RequireDirectory(S("C:\\src")); });
  EXPECT_EQ(fake::NoExit, status);
  EXPECT_EQ((std::vector<std::string>{"pwd", "cd C:\\src", "cd C:\\work"}), DirectoryTrace());
  EXPECT_EQ("C:\\work", fake::CurrentDirectoryText());
  EXPECT_EQ(0, IoError);
  EXPECT_EQ("", fake::StdOut());
}

TEST_F(RunTest, RequireDirectoryFailsWithItsLineAfterComingBack) {
  struct Row {
    const char* name;
    std::string path;
    std::function<void()> setup;
  };
  const std::vector<Row> rows = {
      {"missing folder", "C:\\nosrc", [] {}},
      {"missing parent", "C:\\no\\src", [] {}},
      {"a file, not a folder", "C:\\src\\A.TXT", [] { fake::AddFile("C:\\src\\A.TXT", "text"); }},
      {"refused", "C:\\locked",
       [] {
         fake::AddDirectory("C:\\locked");
         fake::FailCall(Op::SetCurrentDirectory, 1, 5);
       }},
      {"refused, and the change back fails too", "C:\\locked",
       [] {
         fake::AddDirectory("C:\\locked");
         fake::FailCall(Op::SetCurrentDirectory, 1, 5, fake::Repeat::FromThenOn);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh("C:\\work");
    row.setup();
    int status = fake::RunUntilExit([&] { RequireDirectory(S(row.path)); });
    EXPECT_EQ(1, status);
    EXPECT_EQ("Zadana cesta (" + row.path + ") neexistuje!\r\n", fake::StdOut());
    EXPECT_EQ((std::vector<std::string>{"pwd", "cd " + row.path, "cd C:\\work"}), DirectoryTrace());
    EXPECT_LT(LastChangeOfDirectory(), FirstConsoleWrite()) << "the message comes after the change back";
    EXPECT_EQ("C:\\work", fake::CurrentDirectoryText());
  }
}

TEST_F(RunTest, RequireDirectoryLeavesAFailedChangeBackPending) {
  struct Row {
    std::uint32_t code;
    std::uint16_t pending;
  };
  for (const Row& row : std::vector<Row>{{5, 5}, {2, 3}, {21, 152}}) {
    SCOPED_TRACE("change back fails with " + std::to_string(row.code));
    Fresh("C:\\work");
    fake::AddDirectory("C:\\src");
    fake::FailCall(Op::SetCurrentDirectory, 2, row.code);
    int status = fake::RunUntilExit([] { RequireDirectory(S("C:\\src")); });
    EXPECT_EQ(fake::NoExit, status);
    EXPECT_EQ(row.pending, IoError);
    EXPECT_EQ("", fake::StdOut());
  }
}

TEST_F(RunTest, RequireDirectoryPassesAnEmptyPathWithoutLooking) {
  int status = fake::RunUntilExit([] { RequireDirectory(S("")); });
  EXPECT_EQ(fake::NoExit, status);
  EXPECT_EQ((std::vector<std::string>{"pwd", "cd C:\\work"}), DirectoryTrace());
  EXPECT_EQ(0, IoError);
}

// ---- MakeDirQuiet --------------------------------------------------------------------

TEST_F(RunTest, MakeDirQuietNeverReportsAndLeavesNoError) {
  struct Row {
    const char* name;
    std::string path;
    std::function<void()> setup;
    std::vector<std::string> trace;
    bool made;  // the folder exists afterwards
  };
  const std::vector<Row> rows = {
      {"new folder", "C:\\out", [] {}, {"mkdir C:\\out"}, true},
      {"folder already there", "C:\\out", [] { fake::AddDirectory("C:\\out"); }, {"mkdir C:\\out"}, true},
      {"parent missing", "C:\\no\\out", [] {}, {"mkdir C:\\no\\out"}, false},
      {"refused", "C:\\out", [] { fake::FailCall(Op::CreateDirectory, 1, 19); }, {"mkdir C:\\out"}, false},
      {"empty path", "", [] {}, {}, false},
      {"error already pending: swallowed, nothing made", "C:\\out", [] { IoError = 7; }, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh("C:\\work");
    row.setup();
    int status = fake::RunUntilExit([&] { MakeDirQuiet(S(row.path)); });
    EXPECT_EQ(fake::NoExit, status);
    EXPECT_EQ(row.trace, DirectoryTrace());
    EXPECT_EQ(0, IoError);
    EXPECT_EQ("", fake::StdOut());
    if (!row.path.empty()) {
      EXPECT_EQ(row.made, fake::DirectoryExists(row.path));
    }
  }
}

}  // namespace
}  // namespace txtsite

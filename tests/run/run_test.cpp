// Run set-up over the fake platform: the two directories from the arguments or
// the current directory, the order of the directory calls, the trimming, and the
// quiet and the checked directory steps.
#include "run/run.h"
#include "run/setup.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The directory calls in order: "pwd", "cd PATH", "test PATH" (can it be entered),
// "mkdir PATH", "inside PATH" (does it stay in its folder), "alias PATH".
std::vector<std::string> DirectoryTrace() {
  // Paths appear as the platform received them, not as they were typed: an argument C:/src/ shows
  // up as C:\src\. No expected trace has a cd, so a run that changes the current directory fails
  // the comparison.
  std::vector<std::string> trace;
  for (const fake::Call& call : fake::Calls()) {
    switch (call.op) {
      case Op::GetCurrentDirectory: trace.push_back("pwd"); break;
      case Op::SetCurrentDirectory: trace.push_back("cd " + call.path); break;
      case Op::CanEnterDirectory: trace.push_back("test " + call.path); break;
      case Op::CreateDirectory: trace.push_back("mkdir " + call.path); break;
      case Op::FolderStaysInside: trace.push_back("inside " + call.path); break;
      case Op::CreateFolderAlias: trace.push_back("alias " + call.path); break;
      // Other operations, such as the console writes of the banner, are no part of the trace.
      default: break;
    }
  }
  return trace;
}

// The arguments, SourceDir and OutputDir are globals of the program and outlive a test, so each
// test and each table row has to start from Fresh.
class RunTest : public testing::Test {
 protected:
  void SetUp() override { Fresh("C:\\work"); }

  // A fresh fake with cwd as the current directory, and no run state left over.
  void Fresh(const std::string& cwd) {
    // Comes first because it empties the fake; folders or failures set before it would be lost.
    fake::Reset();
    fake::AddDirectory(cwd);
    fake::SetCurrentDirectoryText(cwd);
    TakeArguments({});
    // Cleared so that a row cannot pass on the directories a former row left.
    SourceDir = Str255{};
    OutputDir = Str255{};
  }
};

TEST_F(RunTest, PrepareRunSetsTheDirectoriesInItsOrder) {
  // 3 + 297 = 300 bytes, 45 more than a path holds. When \OBRAZKY is joined to the cut 255 bytes
  // nothing of it fits, so the picture folder's path comes out equal to the folder itself, and the
  // last steps of the trace name that same path.
  const std::string longArg = "C:\\" + std::string(297, 'd');
  const std::string longArg255 = longArg.substr(0, 255);
  const std::string longCwd = "C:\\" + std::string(297, 'w');
  const std::string longCwd255 = longCwd.substr(0, 255);
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string cwd;
    std::vector<std::string> folders;  // folders there before the run
    // Compared only when the run does not stop; the stopping rows leave both directories empty.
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
       {"pwd", "test C:\\work", "mkdir C:\\work\\OBRAZKY", "inside C:\\work\\OBRAZKY",
        "alias C:\\work\\obrazky", "alias C:\\work\\Obrazky"}},
      {"no arguments at a drive root",
       {},
       "C:\\",
       {},
       "C:",
       "C:",
       {"pwd", "test C:\\", "mkdir C:\\\\OBRAZKY", "inside C:\\\\OBRAZKY", "alias C:\\\\obrazky",
        "alias C:\\\\Obrazky"}},
      {"one argument: the pages go beside the articles",
       {"C:\\src"},
       "C:\\work",
       {"C:\\src"},
       "C:\\src",
       "C:\\src",
       {"test C:\\src", "mkdir C:\\src\\OBRAZKY", "inside C:\\src\\OBRAZKY", "alias C:\\src\\obrazky",
        "alias C:\\src\\Obrazky"}},
      {"two arguments: the output is made before the check",
       {"C:\\src", "C:\\out"},
       "C:\\work",
       {"C:\\src"},
       "C:\\src",
       "C:\\out",
       {"mkdir C:\\out", "test C:\\src", "mkdir C:\\out\\OBRAZKY", "inside C:\\out\\OBRAZKY",
        "alias C:\\out\\obrazky", "alias C:\\out\\Obrazky"}},
      {"a third argument is ignored",
       {"C:\\src", "C:\\out", "C:\\extra"},
       "C:\\work",
       {"C:\\src"},
       "C:\\src",
       "C:\\out",
       {"mkdir C:\\out", "test C:\\src", "mkdir C:\\out\\OBRAZKY", "inside C:\\out\\OBRAZKY",
        "alias C:\\out\\obrazky", "alias C:\\out\\Obrazky"}},
      {"two arguments, the source missing: the output is made all the same",
       {"C:\\nosrc", "C:\\out"},
       "C:\\work",
       {},
       "",
       "",
       {"mkdir C:\\out", "test C:\\nosrc"},
       "Zadana cesta (C:\\nosrc) neexistuje!\r\n"},
      {"an option is taken as the source",
       {"/?"},
       "C:\\work",
       {},
       "",
       "",
       {"test \\?"},
       "Zadana cesta (/?) neexistuje!\r\n"},
      {"one trailing backslash trimmed, after the check and the picture folder",
       {"C:\\src\\", "C:\\out\\"},
       "C:\\work",
       {"C:\\src"},
       "C:\\src",
       "C:\\out",
       {"mkdir C:\\out\\", "test C:\\src\\", "mkdir C:\\out\\\\OBRAZKY", "inside C:\\out\\\\OBRAZKY",
        "alias C:\\out\\\\obrazky", "alias C:\\out\\\\Obrazky"}},
      {"of two trailing backslashes only one is trimmed",
       {"C:\\src\\\\"},
       "C:\\work",
       {"C:\\src"},
       "C:\\src\\",
       "C:\\src\\",
       {"test C:\\src\\\\", "mkdir C:\\src\\\\\\OBRAZKY", "inside C:\\src\\\\\\OBRAZKY",
        "alias C:\\src\\\\\\obrazky", "alias C:\\src\\\\\\Obrazky"}},
      {"a trailing slash is not trimmed",
       {"C:/src/"},
       "C:\\work",
       {"C:\\src"},
       "C:/src/",
       "C:/src/",
       {"test C:\\src\\", "mkdir C:\\src\\\\OBRAZKY", "inside C:\\src\\\\OBRAZKY", "alias C:\\src\\\\obrazky",
        "alias C:\\src\\\\Obrazky"}},
      // An empty folder would list and write at the root of the drive.
      {"an empty argument stops before anything is made",
       {""},
       "C:\\work",
       {},
       "",
       "",
       {},
       "Zadana cesta () neexistuje!\r\n"},
      {"an empty second argument stops before the output is made",
       {"C:\\src", ""},
       "C:\\work",
       {"C:\\src"},
       "",
       "",
       {},
       "Zadana cesta () neexistuje!\r\n"},
      {"an empty first argument stops although the second is good",
       {"", "C:\\out"},
       "C:\\work",
       {},
       "",
       "",
       {},
       "Zadana cesta () neexistuje!\r\n"},
      {"the root asked for is no empty folder",
       {"\\"},
       "C:\\work",
       {"\\"},
       "",
       "",
       {"test \\", "mkdir \\\\OBRAZKY", "inside \\\\OBRAZKY", "alias \\\\obrazky", "alias \\\\Obrazky"}},
      {"a long argument is cut to 255 bytes, and so is the picture folder's path",
       {longArg},
       "C:\\work",
       {longArg255},
       longArg255,
       longArg255,
       {"test " + longArg255, "mkdir " + longArg255, "inside " + longArg255, "alias " + longArg255,
        "alias " + longArg255}},
      {"a long current directory is cut to 255 bytes",
       {},
       longCwd,
       {longCwd255},
       longCwd255,
       longCwd255,
       {"pwd", "test " + longCwd255, "mkdir " + longCwd255, "inside " + longCwd255, "alias " + longCwd255,
        "alias " + longCwd255}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh(row.cwd);
    for (const std::string& folder : row.folders) {
      fake::AddDirectory(folder);
    }
    // Has to follow Fresh, which empties the arguments.
    TakeArguments(row.args);
    int status = fake::RunUntilExit([] { PrepareRun(); });
    EXPECT_EQ(row.trace, DirectoryTrace());
    // The banner comes out before the directories are looked at, so a stopping run shows it too.
    EXPECT_EQ(Banner + row.message, fake::StdOut());
    if (row.message.empty()) {
      EXPECT_EQ(fake::NoExit, status);
      EXPECT_EQ(row.source, Text(SourceDir));
      EXPECT_EQ(row.output, Text(OutputDir));
      EXPECT_EQ(0, IoError);
    } else {
      EXPECT_EQ(1, status);
    }
    // With a missing source and a good output, C:\out must exist although the run stopped; with an
    // empty first argument it must not. An empty second argument leaves no folder to ask about.
    if (row.args.size() >= 2 && !row.args[1].empty()) {
      // Made before the check, unless an empty folder stopped the run before anything.
      bool empty = row.args[0].empty() || row.args[1].empty();
      EXPECT_EQ(!empty, fake::DirectoryExists(row.args[1])) << "the output directory was made";
    }
  }
}

TEST_F(RunTest, BannerLinesAreWrittenOneByOne) {
  fake::AddDirectory("C:\\src");
  TakeArguments({"C:\\src"});
  EXPECT_EQ(fake::NoExit, fake::RunUntilExit([] { PrepareRun(); }));
  // The banner is 46 bytes in three writes, one for each line. If the console were written out
  // only when its buffer is full or at the end, a single 46 would stand here.
  EXPECT_EQ((std::vector<std::uint32_t>{2, 42, 2}), fake::WriteSizes(fake::StdOutName));
}

TEST_F(RunTest, CurrentDirectoryThatCannotBeHadStopsBeforeAnythingIsMade) {
  // Without arguments the path comes from this call. Its failure gives an empty path, which stops
  // the run in the same way as an empty argument, with nothing between the brackets.
  fake::FailCall(Op::GetCurrentDirectory, 1, 2);
  EXPECT_EQ(1, fake::RunUntilExit([] { PrepareRun(); }));
  EXPECT_EQ(Banner + "Zadana cesta () neexistuje!\r\n", fake::StdOut());
  EXPECT_EQ(std::vector<std::string>{"pwd"}, DirectoryTrace());
}

TEST_F(RunTest, PictureFolderThatLeadsOutOfTheOutputStopsBeforeItsSpellingsAreMade) {
  fake::AddDirectory("C:\\src");
  TakeArguments({"C:\\src\\"});
  // The picture folder itself has already been made when this answer comes; the trace ends here
  // and has no alias.
  fake::FailCall(Op::FolderStaysInside, 1, 5);
  EXPECT_EQ(1, fake::RunUntilExit([] { PrepareRun(); }));
  EXPECT_EQ(Banner + "Nelze zalozit soubor C:\\src\\\\OBRAZKY\r\n", fake::StdOut()) << "named untrimmed";
  EXPECT_EQ(
      (std::vector<std::string>{"test C:\\src\\", "mkdir C:\\src\\\\OBRAZKY", "inside C:\\src\\\\OBRAZKY"}),
      DirectoryTrace());
}

TEST_F(RunTest, SpellingThatIsAnotherEntryStopsWithItsPath) {
  struct Row {
    // 1 is obrazky and 2 is Obrazky, the order in which they are asked for.
    int failing;  // which of the two spellings is taken by something else
    std::string message;
    // Equal to the failing number, since the run stops at the first spelling refused and asks for
    // no more.
    std::size_t aliases;  // spellings asked for
  };
  for (const Row& row : std::vector<Row>{{1, "Nelze zalozit soubor C:\\out\\obrazky\r\n", 1},
                                         {2, "Nelze zalozit soubor C:\\out\\Obrazky\r\n", 2}}) {
    SCOPED_TRACE(row.message);
    Fresh("C:\\work");
    fake::AddDirectory("C:\\src");
    TakeArguments({"C:\\src", "C:\\out"});
    fake::FailCall(Op::CreateFolderAlias, row.failing, 183);
    EXPECT_EQ(1, fake::RunUntilExit([] { PrepareRun(); }));
    EXPECT_EQ(Banner + row.message, fake::StdOut());
    std::vector<std::string> trace = DirectoryTrace();
    EXPECT_EQ(row.aliases,
              static_cast<std::size_t>(std::count_if(trace.begin(), trace.end(), [](const std::string& t) {
                // rfind from position 0 can match only at the start, so this asks whether the
                // entry begins with the word.
                return t.rfind("alias ", 0) == 0;
              })));
  }
}

// ---- RequireDirectory ----------------------------------------------------------------

TEST_F(RunTest, RequireDirectoryAsksOnceAndLeavesTheCurrentDirectory) {
  fake::AddDirectory("C:\\src");
  int status = fake::RunUntilExit([] { RequireDirectory(S("C:\\src")); });
  EXPECT_EQ(fake::NoExit, status);
  // A single question answers the check. Entering the folder and going back would leave cd entries
  // here and could end in another current directory.
  EXPECT_EQ(std::vector<std::string>{"test C:\\src"}, DirectoryTrace());
  EXPECT_EQ("C:\\work", fake::CurrentDirectoryText());
  EXPECT_EQ(0, IoError);
  EXPECT_EQ("", fake::StdOut());
}

TEST_F(RunTest, RequireDirectoryFailsWithItsLine) {
  struct Row {
    const char* name;
    std::string path;
    std::function<void()> setup;
    std::vector<std::string> trace;
  };
  // Whatever the cause, the same line with the row's path must come out. The last row has an empty
  // trace, because a pending error is taken before the platform is asked, though C:\src exists.
  const std::vector<Row> rows = {
      {"missing folder", "C:\\nosrc", [] {}, {"test C:\\nosrc"}},
      {"missing parent", "C:\\no\\src", [] {}, {"test C:\\no\\src"}},
      {"a file, not a folder",
       "C:\\src\\A.TXT",
       [] { fake::AddFile("C:\\src\\A.TXT", "text"); },
       {"test C:\\src\\A.TXT"}},
      {"refused",
       "C:\\locked",
       [] {
         // The folder exists, so the armed refusal is the only cause of the stop.
         fake::AddDirectory("C:\\locked");
         fake::FailCall(Op::CanEnterDirectory, 1, 5);
       },
       {"test C:\\locked"}},
      // The pending code is the test's failure; taken first, it cannot swallow the line.
      {"an error already pending",
       "C:\\src",
       [] {
         fake::AddDirectory("C:\\src");
         IoError = 31;
       },
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh("C:\\work");
    // Has to follow Fresh, which would wipe the folders and failures set up here.
    row.setup();
    int status = fake::RunUntilExit([&] { RequireDirectory(S(row.path)); });
    EXPECT_EQ(1, status);
    EXPECT_EQ("Zadana cesta (" + row.path + ") neexistuje!\r\n", fake::StdOut());
    EXPECT_EQ(row.trace, DirectoryTrace());
    EXPECT_EQ("C:\\work", fake::CurrentDirectoryText());
  }
}

TEST_F(RunTest, RequireDirectoryPassesAnEmptyPathWithoutLooking) {
  // An empty path is let through here without a look. PrepareRun's own stop on an empty folder has
  // to come earlier, or the run would go on with it and use the root of the drive.
  int status = fake::RunUntilExit([] { RequireDirectory(S("")); });
  EXPECT_EQ(fake::NoExit, status);
  EXPECT_EQ(std::vector<std::string>{}, DirectoryTrace());
  EXPECT_EQ(0, IoError);
}

// ---- MakeDirQuiet --------------------------------------------------------------------

TEST_F(RunTest, MakeDirQuietNeverReportsAndLeavesNoError) {
  struct Row {
    const char* name;
    std::string path;
    std::function<void()> setup;
    std::vector<std::string> trace;
    // Says whether the folder is there at the end, not who made it: a folder already present
    // counts as true.
    bool made;  // the folder exists afterwards
  };
  // A failing mkdir and an error left by someone else end alike: no message, no stop, IoError back
  // at zero. The pending error also costs the folder, which is then not even asked for: the trace
  // is empty and C:\out does not exist.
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
    // An empty path names no folder, so there is nothing to look up.
    if (!row.path.empty()) {
      EXPECT_EQ(row.made, fake::DirectoryExists(row.path));
    }
  }
}

}  // namespace
}  // namespace txtsite

// Picture collector and copier: which entries reach OBRAZKY, under which names and
// with which bytes, and how a copy that cannot go on ends the run.
#include "pictures/pictures.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "io/str255.h"
#include "io/text_stream.h"
#include "platform/platform.h"
#include "run/run.h"
#include "support/expected_text.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace txtsite;
using namespace txtsite::test;

namespace {

using Tree = std::map<std::string, std::string>;

Str255 S(std::string_view text) {
  Str255 str;
  StrAssign(str, text);
  return str;
}

// Bytes that a text-mode or NUL-terminated copy would mangle: 0, CR, LF and 26 all
// turn up within the first 256 bytes, and the pattern does not repeat at 2048.
std::string PatternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 131 + i / 256 + 7) % 256);
  }
  return bytes;
}

// Runs inside the work folder with SourceDir "src" and OutputDir "out", as
// "txtsite src out" leaves them, so that messages read as they do for a user.
class PicturesTest : public testing::Test {
 public:
  void SetUp() override {
    work_ = MakeTempDir("pictures");
    home_ = fs::current_path();
    fs::current_path(work_);
    Reset("src", "out");
  }

  void TearDown() override {
    fs::current_path(home_);
    RemoveTree(work_);
  }

  // Fresh, empty source and picture folders, and the run state a copy starts from.
  void Reset(const std::string& source, const std::string& output) {
    for (const auto& entry : fs::directory_iterator(work_)) {
      RemoveTree(entry.path());
    }
    fs::create_directories(work_ / source);
    fs::create_directories(work_ / output / "OBRAZKY");
    StrAssign(SourceDir, source);
    StrAssign(OutputDir, output);
    IoError = 0;
    platform::OsStartProcess();  // a new run: no file is its own yet
    ConsoleReady();
  }

  void Put(const std::string& relative, const std::string& bytes) { WriteFileBytes(work_ / relative, bytes); }

  Tree Pictures() const { return SnapshotTree(work_ / "out" / "OBRAZKY"); }

  Tree WholeTree() const {
    Tree tree = SnapshotTree(work_);
    tree.erase("console");
    return tree;
  }

  // What the product writes to standard output while run runs.
  std::string Console(const std::function<void()>& run) {
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    SendConsoleToFile();
    run();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return ReadFileBytes(work_ / "console");
  }

  // For a death test's child, which never comes back to restore standard output.
  void SendConsoleToFile() {
    int fd = open((work_ / "console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }

  // As the program runs: a file-size limit is a failure code, not a kill.
  static void LimitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
  }

  std::string ConsoleFile() const { return ReadFileBytes(work_ / "console"); }

  fs::path work_;
  fs::path home_;
};

using PicturesDeathTest = PicturesTest;

TEST_F(PicturesTest, EntryNamesDecideWhetherAndUnderWhichNameAFileIsCopied) {
  struct Row {
    std::string entry;
    std::string copy;  // the name in OBRAZKY, or empty when nothing is copied
  };
  const std::vector<Row> rows = {
      {"notes.txt", ""},
      {"NOTES.TXT", ""},
      {"notes.TxtOld", ""},  // only three bytes of the extension count
      {"a.b.txt", ""},       // extension B.T, but the path holds ".TXT"
      {"a.png.txt.png", ""},
      {"index.htm", ""},
      {"page.html", ""},
      {"x.Htm.jpg", ""},
      {"photo.jpeg", "PHOTO.JPEG"},
      {"Foto.Jpg", "FOTO.JPG"},  // found under its own name, stored in upper case
      {"README", "README"},
      {"data.tx", "DATA.TX"},
      {"a.xhtml", "A.XHTML"},  // ".XHTML" does not hold ".HTM"
      {"ahtm.png", "AHTM.PNG"},
      {"noext.", "NOEXT."},
      // Names on disk are UTF-8; the letters from 128 up keep their case.
      {"\u010Dern\u00FD.gif", "\u010DERN\u00FD.GIF"},
      {"\u010CERN\u00DD-\u010D.png", "\u010CERN\u00DD-\u010D.PNG"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("entry " + Printable(row.entry));
    Reset("src", "out");
    std::string bytes = "bytes of " + row.entry;
    Put("src/" + row.entry, bytes);
    std::string console = Console([] { CollectPictures(); });
    Tree want;
    if (!row.copy.empty()) {
      want[row.copy] = bytes;
    }
    EXPECT_EQ(want, Pictures());
    EXPECT_EQ("", Printable(console));
    EXPECT_EQ(bytes, ReadFileBytes(work_ / "src" / row.entry)) << "the source changed";
  }
}

TEST_F(PicturesTest, CopiesEveryBlockByteForByte) {
  for (std::size_t size : {0, 1, 2047, 2048, 2049, 4096, 5000}) {
    SCOPED_TRACE("size " + std::to_string(size));
    Reset("src", "out");
    std::string bytes = PatternBytes(size);
    Put("src/pic.bin", bytes);
    std::string console = Console([] { CopyToPictureFolder(S("src\\pic.bin"), S("out\\OBRAZKY")); });
    std::string copy = ReadFileBytes(work_ / "out" / "OBRAZKY" / "PIC.BIN");
    EXPECT_EQ(bytes.size(), copy.size());
    EXPECT_TRUE(bytes == copy) << "the copy differs from the source";
    EXPECT_EQ("", console);
  }
}

TEST_F(PicturesTest, ASourceFolderNamedLikeAnArticleOrPageCopiesNothing) {
  for (std::string folder : {"web.htm", "Site.Txt", "a.HTM.b", "deep/pages.html"}) {
    SCOPED_TRACE("source folder " + folder);
    Reset(folder, "out");
    Put(folder + "/foto.jpg", "picture");
    Put(folder + "/README", "readme");
    std::string console = Console([] { CollectPictures(); });
    EXPECT_EQ(Tree{}, Pictures());
    EXPECT_EQ("", console);
  }
}

TEST_F(PicturesTest, OnlyTheSourcePathIsTestedForArticleAndPageNames) {
  Reset("src", "out.htm");
  Put("src/foto.jpg", "picture");
  std::string console = Console([] { CollectPictures(); });
  EXPECT_EQ((Tree{{"FOTO.JPG", "picture"}}), SnapshotTree(work_ / "out.htm" / "OBRAZKY"));
  EXPECT_EQ("", console);
}

TEST_F(PicturesTest, ACopyReplacesAFileOfTheSameName) {
  Put("out/OBRAZKY/FOTO.JPG", std::string(5000, 'o'));
  Put("src/foto.jpg", "new");
  Console([] { CollectPictures(); });
  EXPECT_EQ((Tree{{"FOTO.JPG", "new"}}), Pictures());
}

TEST_F(PicturesDeathTest, NamesThatDifferOnlyInCaseStopAtTheSecondCopy) {
  // Listed by upper-cased name, ties by raw bytes: FOTO.JPG comes before foto.jpg.
  // A copy left by an earlier run is written over once; the second copy of this
  // run onto the same name stops before it empties the first.
  for (bool leftOver : {false, true}) {
    SCOPED_TRACE(leftOver ? "a copy left by an earlier run" : "a fresh picture folder");
    Reset("src", "out");
    if (leftOver) {
      Put("out/OBRAZKY/FOTO.JPG", "earlier run");
    }
    Put("src/FOTO.JPG", "upper");
    Put("src/foto.jpg", "lower");
    EXPECT_EXIT(
        {
          SendConsoleToFile();
          CollectPictures();
        },
        testing::ExitedWithCode(1), "^$");
    EXPECT_EQ("Nelze zalozit soubor out\\OBRAZKY\\FOTO.JPG\r\n", ConsoleFile());
    EXPECT_EQ((Tree{{"FOTO.JPG", "upper"}}), Pictures());
  }
}

TEST_F(PicturesTest, ADestinationPathLongerThan255BytesIsCut) {
  // "src\" and 250 bytes still fit; "out\OBRAZKY\" leaves room for 243 of them.
  std::string name = std::string(246, 'p') + ".png";
  Put("src/" + name, "long");
  std::string console = Console([] { CollectPictures(); });
  EXPECT_EQ((Tree{{std::string(243, 'P'), "long"}}), Pictures());
  EXPECT_EQ("", console);
}

TEST_F(PicturesTest, OnlyVisiblePlainFilesAreVisited) {
  Put("src/keep.png", "keep");
  Put("src/sub/inner.png", "inner");
  Put("src/.hidden.png", "hidden");
  Put("src/.cache/cached.png", "cached");
  fs::create_symlink("sub", work_ / "src" / "dirlink");
  fs::create_symlink("nowhere.png", work_ / "src" / "dangling.png");
  fs::create_symlink("keep.png", work_ / "src" / "alias.png");  // a plain file once followed
  ASSERT_EQ(0, mkfifo((work_ / "src" / "pipe.png").c_str(), 0644));
  std::string console = Console([] { CollectPictures(); });
  EXPECT_EQ((Tree{{"ALIAS.PNG", "keep"}, {"KEEP.PNG", "keep"}}), Pictures());
  EXPECT_EQ("", console);
}

TEST_F(PicturesDeathTest, ACopyThatCannotStartStopsTheRunAndLeavesTheFilesAlone) {
  struct Row {
    std::string name;
    std::function<void(PicturesTest&)> arrange;
    std::string source;  // as handed to the copier
    std::string line;    // the one console line, without its line end
  };
  const std::vector<Row> rows = {
      {"missing source", [](PicturesTest&) {}, "src\\gone.png", "Nelze otevrit soubor SRC\\GONE.PNG"},
      {"read-only source",
       [](PicturesTest& t) {
         t.Put("src/ro.png", "read only");
         fs::permissions(t.work_ / "src" / "ro.png", fs::perms(0444));
       },
       "src\\ro.png", "Nelze otevrit soubor SRC\\RO.PNG"},
      {"source is a folder", [](PicturesTest& t) { fs::create_directories(t.work_ / "src" / "sub.png"); },
       "src\\sub.png", "Nelze otevrit soubor SRC\\SUB.PNG"},
      {"picture folder missing",
       [](PicturesTest& t) {
         t.Put("src/foto.jpg", "picture");
         fs::remove(t.work_ / "out" / "OBRAZKY");
       },
       "src\\foto.jpg", "Nelze zalozit soubor out\\OBRAZKY\\FOTO.JPG"},
      {"picture folder is a file",
       [](PicturesTest& t) {
         t.Put("src/foto.jpg", "picture");
         fs::remove(t.work_ / "out" / "OBRAZKY");
         t.Put("out/OBRAZKY", "a file");
       },
       "src\\foto.jpg", "Nelze zalozit soubor out\\OBRAZKY\\FOTO.JPG"},
      {"read-only copy in the way",
       [](PicturesTest& t) {
         t.Put("src/foto.jpg", "picture");
         t.Put("out/OBRAZKY/FOTO.JPG", "older copy");
         fs::permissions(t.work_ / "out" / "OBRAZKY" / "FOTO.JPG", fs::perms(0444));
       },
       "src\\foto.jpg", "Nelze zalozit soubor out\\OBRAZKY\\FOTO.JPG"},
      {"source is a link that leads out of its folder",
       [](PicturesTest& t) {
         t.Put("private/id_rsa", "key");
         fs::create_symlink("../private/id_rsa", t.work_ / "src" / "photo.jpg");
       },
       "src\\photo.jpg", "Nelze otevrit soubor SRC\\PHOTO.JPG"},
      {"link in the way, to a file elsewhere",
       [](PicturesTest& t) {
         t.Put("src/foto.jpg", "picture");
         t.Put("mine.jpg", "the user's own");
         fs::create_symlink("../../mine.jpg", t.work_ / "out" / "OBRAZKY" / "FOTO.JPG");
       },
       "src\\foto.jpg", "Nelze zalozit soubor out\\OBRAZKY\\FOTO.JPG"},
      {"second name of another file in the way",
       [](PicturesTest& t) {
         t.Put("src/foto.jpg", "picture");
         t.Put("mine.jpg", "the user's own");
         fs::create_hard_link(t.work_ / "mine.jpg", t.work_ / "out" / "OBRAZKY" / "FOTO.JPG");
       },
       "src\\foto.jpg", "Nelze zalozit soubor out\\OBRAZKY\\FOTO.JPG"},
      {"folder in the way",
       [](PicturesTest& t) {
         t.Put("src/foto.jpg", "picture");
         fs::create_directories(t.work_ / "out" / "OBRAZKY" / "FOTO.JPG");
       },
       "src\\foto.jpg", "Nelze zalozit soubor out\\OBRAZKY\\FOTO.JPG"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset("src", "out");
    row.arrange(*this);
    Tree before = WholeTree();
    EXPECT_EXIT(
        {
          SendConsoleToFile();
          CopyToPictureFolder(S(row.source), S("out\\OBRAZKY"));
        },
        testing::ExitedWithCode(1), "^$");
    EXPECT_EQ(Printable(row.line + "\r\n"), Printable(ConsoleFile()));
    EXPECT_EQ(before, WholeTree());
  }
}

TEST_F(PicturesDeathTest, AShortWriteStopsTheRunAndKeepsWhatWasWritten) {
  // A file-size limit lets the second block through only in part, as a full disk would.
  std::string bytes = PatternBytes(5000);
  Put("src/big.png", bytes);
  EXPECT_EXIT(
      {
        SendConsoleToFile();
        LimitFileSize(3000);
        CopyToPictureFolder(S("src\\big.png"), S("out\\OBRAZKY"));
      },
      testing::ExitedWithCode(1), "^$");
  EXPECT_EQ("Chyba pri kopirovani souboru SRC\\BIG.PNG\r\n", ConsoleFile());
  std::string copy = ReadFileBytes(work_ / "out" / "OBRAZKY" / "BIG.PNG");
  EXPECT_EQ(3000u, copy.size());
  EXPECT_TRUE(bytes.substr(0, 3000) == copy) << "the copy does not hold the bytes written before the failure";
  EXPECT_EQ(bytes, ReadFileBytes(work_ / "src" / "big.png"));
}

// The built program, for files that another process holds and for the whole run
// around a stop: pages finished, earlier copies kept, no closing line.
class ProgramPicturesTest : public testing::Test {
 protected:
  void SetUp() override { work_ = MakeTempDir("pictures-run"); }
  void TearDown() override { RemoveTree(work_); }

  // Holds path the way another program holding it open would, until Release.
  void Hold(const fs::path& path) {
    held_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held_, 0);
    ASSERT_EQ(0, flock(held_, LOCK_EX | LOCK_NB));
  }
  void Release() {
    if (held_ >= 0) {
      close(held_);
      held_ = -1;
    }
  }

  fs::path work_;
  int held_ = -1;
};

TEST_F(ProgramPicturesTest, ASourceThatCannotBeOpenedStopsAfterTheEarlierCopies) {
  for (std::string how : {"held", "read-only"}) {
    SCOPED_TRACE(how);
    RemoveTree(work_);
    fs::create_directories(work_);
    WriteFileBytes(work_ / "src" / "a.png", "first");
    WriteFileBytes(work_ / "src" / "b.png", "second");
    WriteFileBytes(work_ / "src" / "c.png", "third");
    if (how == "held") {
      Hold(work_ / "src" / "b.png");
    } else {
      fs::permissions(work_ / "src" / "b.png", fs::perms(0444));
    }
    ProgramResult result = RunProgram({"src", "out"}, work_);
    Release();
    EXPECT_EQ(Printable(Banner + "Nelze otevrit soubor SRC\\B.PNG\r\n"), Printable(result.out));
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.err);
    EXPECT_EQ((Tree{{"A.PNG", "first"}}), SnapshotTree(work_ / "out" / "OBRAZKY"));
    EXPECT_EQ("second", ReadFileBytes(work_ / "src" / "b.png"));
    std::string index = ReadFileBytes(work_ / "out" / "index.htm");
    EXPECT_TRUE(index.ends_with("</body>\r\n</html>\r\n")) << "index.htm unfinished: " << Printable(index);
  }
}

TEST_F(ProgramPicturesTest, AHeldCopyInThePictureFolderStopsTheRunAndStaysAsItWas) {
  WriteFileBytes(work_ / "src" / "foto.jpg", "new picture");
  WriteFileBytes(work_ / "out" / "OBRAZKY" / "FOTO.JPG", "held picture");
  Hold(work_ / "out" / "OBRAZKY" / "FOTO.JPG");
  ProgramResult result = RunProgram({"src", "out"}, work_);
  Release();
  EXPECT_EQ(Printable(Banner + "Nelze zalozit soubor out\\OBRAZKY\\FOTO.JPG\r\n"), Printable(result.out));
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("", result.err);
  EXPECT_EQ("held picture", ReadFileBytes(work_ / "out" / "OBRAZKY" / "FOTO.JPG"));
}

}  // namespace

// Directory services over the real POSIX backend: walks, making and changing
// directories, and the current directory.
//
// Each test runs in a fresh temporary folder that is also the current directory.
#include "io/directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "io/text_stream.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace txtsite;
using txtsite::test::MakeTempDir;
using txtsite::test::RemoveTree;

// Counts live allocations made through operator new in this test binary, so that
// a search record that is dropped without being released shows as growth.
namespace {
// The count is signed and atomic: the leak test subtracts an earlier reading from a later one, and
// an allocation on another thread must not lose an update.
std::atomic<long> LiveAllocations{0};
}

void* operator new(std::size_t size) {
  // A request for zero bytes asks malloc for one, because malloc(0) may return null and that would
  // be taken for a lack of memory.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  ++LiveAllocations;
  return block;
}

void operator delete(void* block) noexcept {
  // Deleting a null pointer is legal and had no matching increment, so counting it would push the
  // total below the true number of live blocks.
  if (block != nullptr) {
    --LiveAllocations;
    std::free(block);
  }
}

// Both forms must lower the same counter. The array forms need no replacement, since the library's
// defaults call these.
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

constexpr std::uint16_t Mask = AttrArchive;  // the mask both walks of a run pass

Str255 S(const std::string& text) {
  Str255 str;
  StrAssign(str, text);
  return str;
}

// A file with these bytes, the path taken from the current directory.
void Put(const fs::path& file, const std::string& bytes) {
  // The relative path is resolved when Put runs, so it lands in the temporary folder only after
  // SetUp has moved there.
  txtsite::test::WriteFileBytes(fs::absolute(file), bytes);
}

class DirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The starting folder has to be read before the move, or TearDown would have nowhere to return
    // to.
    home_ = fs::current_path();
    root_ = MakeTempDir("directory");
    fs::current_path(root_);
    IoError = 0;
  }
  void TearDown() override {
    TakeIoError();
    // The process leaves the temporary folder before it is removed; otherwise its current
    // directory would be gone and the next SetUp could not read it.
    fs::current_path(home_);
    RemoveTree(root_);
  }
  fs::path home_;
  fs::path root_;
};

// FindFirstEntry is also given records that still hold a search, so a new record must carry the
// invalid handle and not a chance value.
SearchRecord FreshRecord() { return SearchRecord{platform::OsInvalidHandle, 0, 0, {}, {}}; }

// The names a whole walk reports, in order; *status receives the SearchStatus
// that ended it.
std::vector<std::string> Walk(const std::string& pattern, SearchRecord& record,
                              std::int16_t* status = nullptr) {
  std::vector<std::string> names;
  FindFirstEntry(S(pattern), Mask, record);
  while (SearchStatus == 0) {
    // The name is copied out before FindNextEntry puts the next entry into the same record.
    names.emplace_back(StrView(record.Name));
    FindNextEntry(record);
  }
  if (status != nullptr) {
    *status = SearchStatus;
  }
  return names;
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  // The iterator's own descriptor is counted as well. It adds the same amount to each reading, so
  // only the difference between two readings means anything.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// ---- Walks ------------------------------------------------------------------

TEST_F(DirectoryTest, WalkReportsPlainFilesOnly) {
  fs::create_directory("src");
  for (const char* name :
       {"src/a.txt", "src/B.TXT", "src/c.Txt", "src/r.txt", "src/.h.txt", "src/pic.gif", "src/readme"}) {
    Put(name, "x");
  }
  fs::permissions("src/r.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory("src/d.txt");
  // A link target is resolved from the folder that holds the link, so "d.txt" here means
  // src/d.txt. A link to a folder is left out, a link to a file is reported, and a dangling one is
  // left out.
  fs::create_directory_symlink("d.txt", "src/k.txt");
  fs::create_symlink("a.txt", "src/m.txt");
  fs::create_symlink("gone", "src/l.txt");
  ASSERT_EQ(0, mkfifo("src/f.txt", 0666));

  struct Row {
    const char* pattern;
    std::vector<std::string> names;
  };
  // Order ignores case: B.TXT stands between a.txt and c.Txt, though byte order would put it
  // first. The pattern *.* also takes "readme", which has no dot, while .h.txt matches neither
  // pattern.
  const Row rows[] = {
      {"src\\*.TXT", {"a.txt", "B.TXT", "c.Txt", "m.txt", "r.txt"}},
      {"src\\*.*", {"a.txt", "B.TXT", "c.Txt", "m.txt", "pic.gif", "r.txt", "readme"}},
  };
  for (const Row& row : rows) {
    SearchRecord record = FreshRecord();
    std::int16_t status = 0;
    EXPECT_EQ(row.names, Walk(row.pattern, record, &status)) << row.pattern;
    EXPECT_EQ(18, status) << row.pattern;
    EXPECT_EQ(0, IoError) << "a walk never touches IoError";
  }
}

TEST_F(DirectoryTest, WalkThatFindsNothingEndsAtOnce) {
  fs::create_directory("empty");
  fs::create_directories("skipped/sub");
  Put("skipped/.hidden.txt", "x");
  fs::create_symlink("nowhere", "skipped/dangling.txt");
  Put("file.txt", "x");
  struct Row {
    const char* pattern;
    std::int16_t status;
  };
  // Status 18 means the folder exists but holds nothing to report; 3 means the folder part of the
  // pattern is missing or names a file.
  const Row rows[] = {
      {"empty\\*.*", 18},  {"empty\\*.TXT", 18},        {"skipped\\*.*", 18},
      {"missing\\*.*", 3}, {"missing\\deeper\\*.*", 3}, {"file.txt\\*.*", 3},
  };
  for (const Row& row : rows) {
    SearchRecord record = FreshRecord();
    FindFirstEntry(S(row.pattern), Mask, record);
    EXPECT_EQ(row.status, SearchStatus) << row.pattern;
  }
}

TEST_F(DirectoryTest, WalkRunsWhileAnErrorIsPending) {
  Put("a.txt", "x");
  // The outcome of a walk goes to SearchStatus, so a code already in IoError neither stops the
  // walk nor is replaced by it.
  IoError = 2;
  SearchRecord record = FreshRecord();
  EXPECT_EQ(std::vector<std::string>{"a.txt"}, Walk("*.TXT", record));
  EXPECT_EQ(2, IoError);
}

TEST_F(DirectoryTest, LongestNameComesBackWhole) {
  std::string name = std::string(251, 'n') + ".txt";  // 255 bytes, the most a name holds
  // With its folder in front the name makes 257 bytes, more than a Str255 holds, so the walk must
  // not depend on fitting the joined path into one.
  fs::create_directory("s");
  Put("s/" + name, "x");
  SearchRecord record = FreshRecord();
  EXPECT_EQ(std::vector<std::string>{name}, Walk("s\\*.TXT", record));
}

TEST_F(DirectoryTest, FinishedAndAbandonedWalksHoldNothing) {
  for (char letter = 'a'; letter <= 't'; ++letter) {
    Put(std::string(1, letter) + ".txt", "x");
  }
  SearchRecord record = FreshRecord();
  Walk("*.TXT", record);  // the first walk may set up what the library keeps for good
  // Both baselines are read after one complete walk, so that one-time set-up is not taken for a
  // leak.
  std::size_t descriptors = OpenDescriptors();
  long allocations = LiveAllocations;

  constexpr int Rounds = 300;
  for (int round = 0; round < Rounds; ++round) {
    Walk("*.TXT", record);                     // to its end
    FindFirstEntry(S("*.TXT"), Mask, record);  // left after two entries...
    FindNextEntry(record);
    FindFirstEntry(S("*.*"), Mask, record);           // ...and started over
    FindFirstEntry(S("missing\\*.*"), Mask, record);  // and a walk that never starts
  }
  EXPECT_EQ(descriptors, OpenDescriptors());
  // One search lost per round would add at least 300 blocks, while a little growth that does not
  // depend on the rounds still passes.
  EXPECT_LT(LiveAllocations - allocations, Rounds) << "searches left allocated";
}

// ---- MakeDirectory and ChangeDirectory --------------------------------------

TEST_F(DirectoryTest, MakeDirectoryReportsThroughIoError) {
  fs::create_directory("dir");
  Put("file", "x");
  struct Row {
    const char* path;
    std::uint16_t code;
    const char* made;  // the folder that must exist afterwards, or nullptr
  };
  // A name already taken by a folder or a file gives 5, a parent that is missing or is a file
  // gives 3, and an empty path does nothing and reports nothing.
  const Row rows[] = {
      {"new", 0, "new"},
      {"dir\\inner", 0, "dir/inner"},
      {"dir/slashed", 0, "dir/slashed"},
      {"dir", 5, nullptr},
      {"file", 5, nullptr},
      {"nodir\\sub", 3, nullptr},
      {"file\\sub", 3, nullptr},
      {"", 0, nullptr},
  };
  for (const Row& row : rows) {
    MakeDirectory(S(row.path));
    // Taking the code also clears it; left pending, it would turn the next row's call into a
    // no-op.
    EXPECT_EQ(row.code, TakeIoError()) << "'" << row.path << "'";
    if (row.made != nullptr) {
      EXPECT_TRUE(fs::is_directory(row.made)) << row.path;
    }
  }
  EXPECT_FALSE(fs::exists("nodir"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) {
    ++entries;
  }
  // The count does not go into subfolders, so "inner" and "slashed" are not in it. A backslash
  // kept as part of a name would show up here as an extra entry.
  EXPECT_EQ(3u, entries) << "dir, file and new only";
}

TEST_F(DirectoryTest, MakeDirectoryDoesNothingWhileAnErrorIsPending) {
  IoError = 2;
  MakeDirectory(S("new"));
  EXPECT_EQ(2, IoError);
  EXPECT_FALSE(fs::exists("new"));
}

TEST_F(DirectoryTest, ChangeDirectoryReportsThroughIoError) {
  fs::create_directories("dir/sub");
  Put("file", "x");
  const fs::path start = fs::current_path();
  struct Row {
    const char* path;
    std::uint16_t code;
    fs::path landed;  // relative to the start
  };
  const Row rows[] = {
      {"dir", 0, "dir"},           {"dir\\sub", 0, "dir/sub"}, {"dir/sub", 0, "dir/sub"},
      {"missing", 3, "."},  // the platform says 2 here; a folder is "path not found"
      {"missing\\deeper", 3, "."}, {"file", 3, "."},           {"", 0, "."},
  };
  for (const Row& row : rows) {
    ChangeDirectory(S(row.path));
    EXPECT_EQ(row.code, TakeIoError()) << "'" << row.path << "'";
    // canonical removes the "." of the failing rows and resolves links, giving the form in which
    // the system reports the current directory.
    EXPECT_EQ(fs::canonical(start / row.landed), fs::current_path()) << "'" << row.path << "'";
    // The rows use relative paths, so each has to begin from the same folder.
    fs::current_path(start);
  }
}

TEST_F(DirectoryTest, ChangeDirectoryDoesNothingWhileAnErrorIsPending) {
  fs::create_directory("dir");
  const fs::path start = fs::current_path();
  IoError = 5;
  ChangeDirectory(S("dir"));
  EXPECT_EQ(5, IoError);
  EXPECT_EQ(start, fs::current_path());
}

// ---- CurrentDirectory -------------------------------------------------------

TEST_F(DirectoryTest, CurrentDirectoryIsTheFullPathWithoutTrailingSeparator) {
  fs::create_directory("dir");
  fs::current_path("dir");
  std::string expected = fs::current_path().string();
  EXPECT_EQ(expected, std::string(StrView(CurrentDirectory())));
  // At the root the separator is the whole path and must stay.
  fs::current_path("/");
  EXPECT_EQ("/", std::string(StrView(CurrentDirectory())));
}

TEST_F(DirectoryTest, CurrentDirectoryRunsWhileAnErrorIsPendingAndLeavesIt) {
  std::string expected = fs::current_path().string();
  IoError = 104;
  EXPECT_EQ(expected, std::string(StrView(CurrentDirectory())));
  EXPECT_EQ(104, IoError);
}

// Cut, it would name another folder or none; the run refuses the empty answer.
TEST_F(DirectoryTest, CurrentDirectoryDeeperThan255BytesIsNoDirectory) {
  fs::path deep = root_;
  // Three names of 120 bytes, each with its separator, add 363 bytes to the root: every name is
  // legal alone, but the path exceeds 255.
  for (int level = 0; level < 3; ++level) {
    deep /= std::string(120, static_cast<char>('p' + level));
  }
  fs::create_directories(deep);
  fs::current_path(deep);
  EXPECT_EQ("", std::string(StrView(CurrentDirectory())));
  EXPECT_EQ(0, IoError) << "reading the current directory records no failure";
}

}  // namespace

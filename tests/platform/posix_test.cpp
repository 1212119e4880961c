// POSIX backend: the Windows behaviour it promises, checked on a real file system.
//
// Every test runs in a fresh temporary folder that is also the current directory,
// so paths stay short and relative. Checks that would hang, change process-wide
// state for good, or need another process run in a forked child.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace txtsite::platform;
using txtsite::test::MakeTempDir;
using txtsite::test::ReadFileBytes;
using txtsite::test::RemoveTree;

namespace {

// A file with these bytes, the path taken from the current directory.
void Put(const fs::path& file, const std::string& bytes) {
  // The path is bound to the current directory at the time of the call. Tests put files such as
  // src/a.txt before any src exists, so they rely on the helper making missing parent folders.
  txtsite::test::WriteFileBytes(fs::absolute(file), bytes);
}

// Fixture shared by the tests. It remembers where the test program was started, moves into a new
// folder, and goes back at the end, so tests may change the current directory as they like and
// still leave the next one a valid start.
class PosixTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    root_ = MakeTempDir("posix");
    fs::current_path(root_);
    OsStartProcess();  // a new run: no file is its own yet
  }
  void TearDown() override {
    // Leave before removing: a process whose current directory is deleted can no longer ask for
    // its path, and the next SetUp begins with just that question.
    fs::current_path(home_);
    RemoveTree(root_);
  }
  fs::path home_;
  fs::path root_;
};

// Runs body in a forked child and returns what it reports: "" when every check
// there held. A hang, a crash or a kill by a signal shows as a report too.
std::string InChild(const std::function<std::string()>& body) {
  // The child's half of the result. A gtest assertion that fails in a forked child would be lost
  // with it, so bodies return text, which travels through this pipe and is compared with "" in the
  // parent.
  int report[2];
  if (pipe(report) != 0) {
    return "pipe failed";
  }
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    // The default action of the alarm signal ends the child, so a body that blocks for 20 seconds
    // comes back as "child killed by signal" instead of hanging the test run.
    alarm(20);
    std::string failure = body();
    // An empty report writes zero bytes, which returns 0 and counts as success; a negative result
    // alone turns into exit status 2.
    if (write(report[1], failure.data(), failure.size()) < 0) {
      _exit(2);
    }
    // Leaves without running exit handlers or flushing copied stdio buffers. A plain return would
    // carry on with the rest of the test suite in the child as well.
    _exit(0);
  }
  // The parent must give up its own write end, or the read loop below would never see the end of
  // the pipe.
  close(report[1]);
  std::string failure;
  char buffer[512];
  // Drain the pipe before waiting. A child with a report larger than the pipe can hold would block
  // in write, and a parent already in waitpid would then wait for it forever.
  for (ssize_t got; (got = read(report[0], buffer, sizeof(buffer))) > 0;) {
    failure.append(buffer, static_cast<std::size_t>(got));
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // An abnormal end is added to whatever text arrived, so a child that died before it could report
  // still gives a non-empty result and fails the comparison with "".
  if (WIFSIGNALED(status)) {
    failure += " [child killed by signal " + std::to_string(WTERMSIG(status)) + "]";
  } else if (WEXITSTATUS(status) != 0) {
    failure += " [child exit status " + std::to_string(WEXITSTATUS(status)) + "]";
  }
  return failure;
}

OsHandle Open(const std::string& path, std::uint32_t access, std::uint32_t disposition) {
  return OsCreateFile(path.c_str(), access, disposition);
}

// Reads from the handle's present position in steps of 64 bytes. Success with zero bytes is the
// end; a failed read also stops the loop, and the bytes gathered so far are returned.
std::string ReadAll(OsHandle handle) {
  std::string bytes;
  char buffer[64];
  std::uint32_t done = 0;
  while (OsReadFile(handle, buffer, sizeof(buffer), &done) && done > 0) {
    bytes.append(buffer, done);
  }
  return bytes;
}

// Leaves a last-error code other than expected, so that a call which fails
// without setting its own code cannot pass by the leftover of an earlier one.
void PrimeLastErrorAwayFrom(std::uint32_t expected) {
  // Two failures are enough for any expected code: when 2 is wanted, making the existing "."
  // leaves 183; for all others, such as 183 or 32, opening a missing file leaves 2. No test may
  // therefore create a file named no-such-file-here.
  if (expected == 2) {
    OsCreateDirectory(".");  // 183
  } else {
    OsCreateFile("no-such-file-here", OsGenericRead, OsOpenExisting);  // 2
  }
}

// The entries a search reports, "." and ".." left out; *firstFailure receives the
// code when the search could not even start (0 otherwise).
std::vector<std::pair<std::string, std::uint32_t>> Search(const std::string& pattern,
                                                          std::uint32_t* firstFailure = nullptr) {
  std::vector<std::pair<std::string, std::uint32_t>> found;
  OsFindData data;
  OsHandle search = OsFindFirstFile(pattern.c_str(), &data);
  // The code is taken directly after the start of the search, before another call of the layer can
  // replace it. A search that started reports 0 here, even if it goes on to yield nothing but "."
  // and "..".
  if (firstFailure != nullptr) {
    *firstFailure = search == OsInvalidHandle ? OsGetLastError() : 0;
  }
  if (search == OsInvalidHandle) {
    return found;
  }
  // The first entry is already in data when the search opens, so it is handled before the first
  // call for a next one.
  do {
    if (std::strcmp(data.name, ".") != 0 && std::strcmp(data.name, "..") != 0) {
      found.emplace_back(data.name, data.attributes);
    }
  } while (OsFindNextFile(search, &data));
  // Each listing also checks its own end: the loop stops on any false result, and this tells a
  // finished listing from one broken off by an error.
  EXPECT_EQ(OsErrorNoMoreFiles, OsGetLastError()) << "end of " << pattern;
  OsFindClose(search);
  return found;
}

// Keeps the order of the search, so comparing the result with a list of names checks the sorting
// as well as the selection.
std::vector<std::string> Names(const std::vector<std::pair<std::string, std::uint32_t>>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) {
    names.push_back(entry.first);
  }
  return names;
}

// The assertions here return from this helper alone; the calling test goes on and meets the
// missing socket in its own checks.
void MakeSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and one byte is held back, so the copied path stays terminated. The
  // field is small, which is one more reason to pass a short relative name.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address))) << path;
  close(fd);  // the socket file stays behind
}

// ---- Failure codes ----------------------------------------------------------

enum class Op { OpenRead, OpenWrite, Create, MakeDir, ChangeDir, Find };

// Runs one operation and gives its failure code, or 0 when it succeeded.
std::uint32_t CodeOf(Op op, const std::string& path) {
  // Each case reads the last-error code straight after the failing call, and undoes or closes what
  // succeeded, so that one probe leaves no lock, open search or changed directory for the next.
  switch (op) {
    case Op::OpenRead:
    case Op::OpenWrite:
    case Op::Create: {
      OsHandle handle = Open(path, op == Op::OpenRead ? OsGenericRead : OsGenericWrite,
                             op == Op::Create ? OsCreateAlways : OsOpenExisting);
      if (handle == OsInvalidHandle) {
        return OsGetLastError();
      }
      OsCloseHandle(handle);
      return 0;
    }
    case Op::MakeDir: return OsCreateDirectory(path.c_str()) ? 0 : OsGetLastError();
    case Op::ChangeDir: {
      // Entering a folder would shift the meaning of every later relative path, so a success goes
      // back to where it started. A failed change has nothing to undo.
      fs::path before = fs::current_path();
      if (!OsSetCurrentDirectory(path.c_str())) {
        return OsGetLastError();
      }
      fs::current_path(before);
      return 0;
    }
    case Op::Find: {
      OsFindData data;
      OsHandle search = OsFindFirstFile(path.c_str(), &data);
      if (search == OsInvalidHandle) {
        return OsGetLastError();
      }
      OsFindClose(search);
      return 0;
    }
  }
  return 0;
}

TEST_F(PosixTest, ErrnoBecomesTheWindowsCode) {
  Put("file.txt", "text");
  Put("ro.txt", "kept");
  fs::permissions("ro.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory("dir");
  // The folder exists and the last part alone is 300 bytes, above the 255 that common file systems
  // allow for one name. The failure thus comes from the name's length and not from a missing
  // folder.
  const std::string tooLong = "dir\\" + std::string(300, 'a');
  struct Row {
    const char* what;
    Op op;
    std::string path;
    std::uint32_t code;
  };
  // Codes 2 and 3 differ by where the path breaks. If just the last part is missing, as in
  // dir\missing.txt, the code is 2; if an earlier part is missing or is a file, as in nodir\x.txt
  // or file.txt\x, it is 3. Entering folders follows the same split: nodir gives 2, nodir\sub
  // gives 3.
  const Row rows[] = {
      {"missing file in an existing folder", Op::OpenRead, "dir\\missing.txt", 2},
      {"missing file in the current folder", Op::OpenRead, "missing.txt", 2},
      {"missing file at the root", Op::OpenRead, "/txtsite-no-such-file", 2},
      {"file in a missing folder", Op::OpenRead, "nodir\\x.txt", 3},
      {"new file in a missing folder", Op::Create, "nodir\\x.txt", 3},
      {"path through a file", Op::OpenRead, "file.txt\\x", 3},
      {"new file under a file", Op::Create, "file.txt\\x", 3},
      {"empty path", Op::OpenRead, "", 3},
      {"existing folder made again", Op::MakeDir, "dir", 183},
      {"folder over a file", Op::MakeDir, "file.txt", 183},
      {"folder in a missing folder", Op::MakeDir, "nodir\\sub", 3},
      {"folder under a file", Op::MakeDir, "file.txt\\sub", 3},
      {"missing folder entered", Op::ChangeDir, "nodir", 2},
      {"folder in a missing folder entered", Op::ChangeDir, "nodir\\sub", 3},
      {"file entered as a folder", Op::ChangeDir, "file.txt", 3},
      {"read-only file opened for writing", Op::OpenWrite, "ro.txt", 5},
      {"read-only file created over", Op::Create, "ro.txt", 5},
      {"folder opened for reading", Op::OpenRead, "dir", 5},
      {"folder opened for writing", Op::OpenWrite, "dir", 5},
      {"over-long name opened", Op::OpenRead, tooLong, 206},
      {"over-long name created", Op::Create, tooLong, 206},
      {"over-long folder name made", Op::MakeDir, tooLong, 206},
      {"search in a missing folder", Op::Find, "nodir\\*.*", 3},
      {"search under a file", Op::Find, "file.txt\\*.*", 3},
      {"search that matches nothing", Op::Find, "dir\\*.TXT", 2},
  };
  for (const Row& row : rows) {
    PrimeLastErrorAwayFrom(row.code);
    EXPECT_EQ(row.code, CodeOf(row.op, row.path)) << row.what << ": " << row.path;
  }
  EXPECT_EQ("kept", ReadFileBytes("ro.txt")) << "a refused create must not empty the file";
  // Three of the rows tried to create something below nodir; none may have made the missing parent
  // on the way.
  EXPECT_FALSE(fs::exists("nodir"));
}

// EACCES, also for root: a folder that the caller may not search. Root takes the
// identity of an ordinary user in the child, since permission bits do not bind it.
TEST_F(PosixTest, AccessDeniedByTheSystemIsCode5) {
  fs::create_directory("locked");
  Put("locked/inside.txt", "x");
  // Opens the temporary folder to other users for reading and searching. Without it the child,
  // once it is no longer root, would be stopped at the outer folder and would never reach the one
  // under test.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::permissions("locked", fs::perms::owner_all);
  std::string failure = InChild([&]() -> std::string {
    // The group goes first: after setuid has given up root, the process would no longer be allowed
    // to change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      return "could not give up root";
    }
    // This is true for an ordinary user and also for a former root. The ordinary user owns the
    // folder and must take away its own rights. For the former root the chmod fails, which does no
    // harm, as mode 0700 already shuts out everyone but the owner.
    if (geteuid() != 0) {
      chmod("locked", 0);
    }
    std::string bad;
    // The bad list names each operation that gave another code, so one run shows all the
    // deviations and not just the first.
    if (CodeOf(Op::OpenRead, "locked\\inside.txt") != 5) bad += " open";
    if (CodeOf(Op::Create, "locked\\new.txt") != 5) bad += " create";
    if (CodeOf(Op::MakeDir, "locked\\sub") != 5) bad += " mkdir";
    if (CodeOf(Op::ChangeDir, "locked") != 5) bad += " chdir";
    if (CodeOf(Op::Find, "locked\\*.*") != 5) bad += " search";
    return bad.empty() ? "" : "not code 5:" + bad;
  });
  EXPECT_EQ("", failure);
}

TEST_F(PosixTest, OutOfDescriptorsIsCode4) {
  Put("a.txt", "x");
  std::string failure = InChild([]() -> std::string {
    // A limit of zero stops new descriptors but leaves open ones working, so the child can still
    // send its report. The limit ends with the child, which is why this cannot run in the test
    // process itself.
    rlimit none{0, 0};
    if (setrlimit(RLIMIT_NOFILE, &none) != 0) {
      return "setrlimit failed";
    }
    std::string bad;
    if (CodeOf(Op::OpenRead, "a.txt") != 4) bad += " open";
    if (CodeOf(Op::Create, "b.txt") != 4) bad += " create";
    if (CodeOf(Op::Find, "*.*") != 4) bad += " search";
    return bad.empty() ? "" : "not code 4:" + bad;
  });
  EXPECT_EQ("", failure);
}

TEST_F(PosixTest, FullNonBlockingPipeWaitsForItsReader) {
  // A standard output handed over non-blocking by a parent: a full pipe must not
  // fail with EAGAIN but wait, as WriteFile on a pipe waits.
  std::string failure = InChild([]() -> std::string {
    int ends[2];
    if (pipe(ends) != 0) {
      return "pipe failed";
    }
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    std::string block(65536, 'x');
    std::size_t queued = 0;
    // Fills the pipe until write returns -1. A write to a nearly full pipe may take part of the
    // block, so the sum of the returned counts is kept and not the number of rounds.
    for (ssize_t put; (put = write(ends[1], block.data(), block.size())) > 0;) {
      queued += static_cast<std::size_t>(put);
    }
    pid_t reader = fork();
    if (reader == 0) {
      // The reader inherited a write end. Keeping it would mean that its own read loop never sees
      // the end of the pipe, and the waitpid below would never return.
      close(ends[1]);
      usleep(200000);  // slow: the writer finds the pipe full first
      char buffer[4096];
      while (read(ends[0], buffer, sizeof(buffer)) > 0) {
      }
      _exit(0);
    }
    close(ends[0]);
    // Starts from a value that no correct call can give, so a write that forgets to set the count
    // is noticed.
    std::uint32_t done = 99;
    std::string bad;
    if (!OsWriteFile(ends[1], "0123456789", 10, &done) || done != 10) {
      bad = "write failed with " + std::to_string(OsGetLastError()) + " after " + std::to_string(done);
    }
    // Must come before the wait: the reader leaves its loop when the last write end is closed and
    // the queued bytes are drained.
    close(ends[1]);
    waitpid(reader, nullptr, 0);
    // If nothing was queued, the write under test never met a full pipe and its success proves
    // nothing, so that is reported as a failure of the set-up.
    return queued == 0 ? "pipe never filled" : bad;
  });
  EXPECT_EQ("", failure);
}

TEST_F(PosixTest, NewFileIsNeverRefusedAsReadOnlyWhateverTheUmask) {
  // A umask that takes every write bit would make the new file look read-only;
  // a created file must still open and take its bytes.
  std::string failure = InChild([]() -> std::string {
    // There before the run, and read-only: refused like any such file. Made first,
    // so that no file of the run can take its inode.
    Put("old.htm", "old");
    fs::permissions("old.htm", fs::perms(0444));
    // The mask belongs to the whole process, hence the child. It clears all three write bits: a
    // file asked for with mode 0666 comes out as 0444, the same bits as old.htm above.
    umask(0222);
    std::string bad;
    const std::uint32_t accesses[] = {OsGenericWrite, OsGenericRead | OsGenericWrite};
    for (std::uint32_t access : accesses) {
      // The access value in the name gives each round its own file, so the first create in each
      // round really makes a new one.
      std::string name = "new" + std::to_string(access) + ".htm";
      OsHandle handle = OsCreateFile(name.c_str(), access, OsCreateAlways);
      if (handle == OsInvalidHandle) {
        bad += " refused with " + std::to_string(OsGetLastError());
        continue;
      }
      std::uint32_t done = 0;
      if (!OsWriteFile(handle, "abc", 3, &done) || done != 3) {
        bad += " write failed";
      }
      OsCloseHandle(handle);
      // Made by this run, it is created again later in the run (a.txt and a.b.txt
      // give one page).
      OsHandle again = OsCreateFile(name.c_str(), access, OsCreateAlways);
      if (again == OsInvalidHandle) {
        bad += " second create refused with " + std::to_string(OsGetLastError());
      } else {
        OsCloseHandle(again);
      }
    }
    // A file with the same bits as the new ones must still be refused. This shows that the
    // exception rests on who made the file and not on a general pass for read-only files.
    if (OsCreateFile("old.htm", OsGenericWrite, OsCreateAlways) != OsInvalidHandle || OsGetLastError() != 5) {
      bad += " read-only file from before the run not refused";
    }
    return bad;
  });
  EXPECT_EQ("", failure);
}

// ---- Share mode 0 -----------------------------------------------------------

TEST_F(PosixTest, HeldFileCannotBeOpenedAgainAndIsLeftUntouched) {
  struct Holder {
    const char* what;
    std::uint32_t access;
    std::uint32_t disposition;
  };
  const Holder holders[] = {{"held by a reader", OsGenericRead, OsOpenExisting},
                            {"held by a writer", OsGenericWrite, OsOpenExisting}};
  struct Attempt {
    const char* what;
    std::uint32_t access;
    std::uint32_t disposition;
  };
  const Attempt attempts[] = {{"read", OsGenericRead, OsOpenExisting},
                              {"write", OsGenericWrite, OsOpenExisting},
                              {"read and write", OsGenericRead | OsGenericWrite, OsOpenExisting},
                              {"create over it", OsGenericWrite, OsCreateAlways}};
  for (const Holder& holder : holders) {
    // Written anew for each holder, because the round ends with a create that empties the file.
    Put("held.txt", "original");
    OsHandle first = Open("held.txt", holder.access, holder.disposition);
    ASSERT_NE(OsInvalidHandle, first) << holder.what;
    for (const Attempt& attempt : attempts) {
      PrimeLastErrorAwayFrom(32);
      OsHandle second = Open("held.txt", attempt.access, attempt.disposition);
      EXPECT_EQ(OsInvalidHandle, second) << holder.what << ", " << attempt.what;
      if (second != OsInvalidHandle) {
        // Closes a handle that should not exist, so that one wrong success does not keep the file
        // held and distort the attempts after it.
        OsCloseHandle(second);
      } else {
        EXPECT_EQ(32u, OsGetLastError()) << holder.what << ", " << attempt.what;
      }
      // Read past the layer while the first handle is still open. The check follows each attempt,
      // so an attempt that empties the file before finding it held is named in the message.
      EXPECT_EQ("original", ReadFileBytes("held.txt")) << holder.what << ", " << attempt.what;
    }
    // The holder has not read yet, so it must get all the bytes from the start. A holder opened
    // just for writing cannot be asked this way.
    if (holder.access == OsGenericRead) {
      EXPECT_EQ("original", ReadAll(first)) << "the refused openers disturbed the holder";
    }
    EXPECT_TRUE(OsCloseHandle(first));
    OsHandle again = Open("held.txt", OsGenericWrite, OsCreateAlways);
    ASSERT_NE(OsInvalidHandle, again) << holder.what << ": still locked after the close";
    OsCloseHandle(again);
    EXPECT_EQ("", ReadFileBytes("held.txt")) << "a create of a free file empties it";
  }
}

TEST_F(PosixTest, FileLockedByAnotherProcessGivesCode32) {
  Put("held.txt", "original");
  // Two pipes order the processes: over ready the child says that it has the lock, over go the
  // parent lets it end. Without them the opens below could run before the lock is taken or after
  // it is gone.
  int ready[2];
  int go[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(go));
  pid_t child = fork();
  if (child == 0) {
    int fd = open("held.txt", O_RDONLY);
    // The lock is taken with the system's own call, without waiting. The outcome goes to the
    // parent as 'y' or 'n', so a set-up that failed is not taken for a missing refusal.
    char byte = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) < 0) {
      _exit(2);
    }
    _exit(0);
  }
  char byte = 0;
  // Blocks until the child has answered; from here until the byte sent over go, the file is locked
  // by another process.
  ASSERT_EQ(1, read(ready[0], &byte, 1));
  ASSERT_EQ('y', byte) << "the child could not lock the file";

  for (std::uint32_t disposition : {OsOpenExisting, OsCreateAlways}) {
    PrimeLastErrorAwayFrom(32);
    OsHandle handle = Open("held.txt", OsGenericWrite, disposition);
    EXPECT_EQ(OsInvalidHandle, handle) << "disposition " << disposition;
    if (handle != OsInvalidHandle) {
      OsCloseHandle(handle);
    } else {
      EXPECT_EQ(32u, OsGetLastError()) << "disposition " << disposition;
    }
  }
  EXPECT_EQ("original", ReadFileBytes("held.txt"));

  ASSERT_EQ(1, write(go[1], "x", 1));
  int status = 0;
  // The child never unlocks; its exit closes the descriptor and drops the lock. The open below
  // must therefore come after this wait.
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) {
    close(fd);
  }
  OsHandle handle = Open("held.txt", OsGenericRead, OsOpenExisting);
  EXPECT_NE(OsInvalidHandle, handle) << "the lock did not end with its process";
  if (handle != OsInvalidHandle) {
    OsCloseHandle(handle);
  }
}

// ---- Read-only files and files that are not files --------------------------

TEST_F(PosixTest, NoWriteBitForAnyoneMeansReadOnlyEvenForRoot) {
  struct Row {
    const char* what;
    fs::perms mode;
    bool readOnly;
  };
  using P = fs::perms;
  // A file counts as read-only when none of its three write bits is set. For r--rw-r-- the group's
  // bit is enough, so root gets code 0 for both writing and creating, while r--r--r-- gives 5 even
  // to root.
  const Row rows[] = {
      {"r--r--r--", P::owner_read | P::group_read | P::others_read, true},
      {"r--------", P::owner_read, true},
      {"---------", P::none, true},
      {"rw-r--r--", P::owner_read | P::owner_write | P::group_read | P::others_read, false},
      {"r--rw-r--", P::owner_read | P::group_read | P::group_write | P::others_read, false},
      {"r--r--rw-", P::owner_read | P::group_read | P::others_read | P::others_write, false},
  };
  const bool root = geteuid() == 0;
  for (const Row& row : rows) {
    // Without root, only the owner's own bits decide, and reads need them too.
    if (!root && !(row.readOnly && (row.mode & P::owner_read) != P::none)) {
      // For an ordinary user this leaves the first two rows: both are read-only and readable by
      // the owner. The others need root, which the permission bits do not stop from reading or
      // writing.
      continue;
    }
    // The file of the round before may be read-only. Removing it works all the same, as that needs
    // write permission on the folder and not on the file.
    fs::remove("f.bin");
    Put("f.bin", "kept");
    fs::permissions("f.bin", row.mode);

    // Opening for writing is tried before the create, since a create that succeeds empties the
    // file.
    std::uint32_t code = CodeOf(Op::OpenWrite, "f.bin");
    EXPECT_EQ(row.readOnly ? 5u : 0u, code) << row.what << ": open for writing";
    code = CodeOf(Op::Create, "f.bin");
    EXPECT_EQ(row.readOnly ? 5u : 0u, code) << row.what << ": create over it";
    if (row.readOnly) {
      EXPECT_EQ("kept", ReadFileBytes("f.bin")) << row.what;
    }
    OsHandle reader = Open("f.bin", OsGenericRead, OsOpenExisting);
    EXPECT_NE(OsInvalidHandle, reader) << row.what << ": open for reading";
    if (reader != OsInvalidHandle) {
      OsCloseHandle(reader);
    }
    auto entries = Search("*.BIN");
    ASSERT_EQ(1u, entries.size()) << row.what;
    EXPECT_EQ(row.readOnly, (entries[0].second & OsAttrReadOnly) != 0) << row.what << ": read-only bit";
  }
}

TEST_F(PosixTest, FoldersFifosAndSocketsDoNotOpen) {
  // All three names look like plain text files, so it is the type of the entry and not the name
  // that has to stop the open.
  fs::create_directory("dir.txt");
  ASSERT_EQ(0, mkfifo("fifo.txt", 0666));
  MakeSocket("sock.txt");
  // In a child: a FIFO without a writer or reader must not block the open.
  std::string failure = InChild([]() -> std::string {
    std::string bad;
    // Any failure code will do here; a result of 0 is what counts as wrong. Each entry is tried
    // with all three ways of opening, because a FIFO can block a reader and a writer for different
    // reasons.
    for (const char* name : {"dir.txt", "fifo.txt", "sock.txt"}) {
      if (CodeOf(Op::OpenRead, name) == 0) bad += std::string(" read:") + name;
      if (CodeOf(Op::OpenWrite, name) == 0) bad += std::string(" write:") + name;
      if (CodeOf(Op::Create, name) == 0) bad += std::string(" create:") + name;
    }
    return bad.empty() ? "" : "opened:" + bad;
  });
  EXPECT_EQ("", failure);
  // The link itself is examined and not its target, to see that a create did not remove the entry
  // and put a regular file in its place.
  EXPECT_EQ(fs::file_type::fifo, fs::symlink_status("fifo.txt").type());
  EXPECT_EQ(fs::file_type::socket, fs::symlink_status("sock.txt").type());
  EXPECT_TRUE(fs::is_directory("dir.txt"));
}

TEST_F(PosixTest, DevicesAreNoFilesToOpenButStandardHandlesMayBeDevices) {
  // A device at a file's name would give an endless copy or a title read that
  // never returns; a create must not write into it either.
  for (const char* device : {"/dev/zero", "\\dev\\null", "/dev/full"}) {
    EXPECT_EQ(5u, CodeOf(Op::OpenRead, device)) << device;
    EXPECT_EQ(5u, CodeOf(Op::OpenWrite, device)) << device;
    EXPECT_EQ(5u, CodeOf(Op::Create, device)) << device;
  }
  EXPECT_EQ(fs::file_type::character, fs::status("/dev/null").type()) << "create must not replace it";
  // Opened with the system's own call, as the layer has just been shown to refuse this name. It
  // stands in for a standard stream that the process was given at its start.
  int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  EXPECT_TRUE(OsIsCharacterDevice(null)) << "a standard handle on a device";
  close(null);
  Put("plain.txt", "x");
  OsHandle plain = Open("plain.txt", OsGenericRead, OsOpenExisting);
  ASSERT_NE(OsInvalidHandle, plain);
  EXPECT_FALSE(OsIsCharacterDevice(plain));
  OsCloseHandle(plain);
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  EXPECT_FALSE(OsIsCharacterDevice(ends[0])) << "a pipe";
  close(ends[0]);
  close(ends[1]);
}

// ---- Links ------------------------------------------------------------------

TEST_F(PosixTest, AnOpenFollowsALinkOnlyToAPlaceBelowTheLinksFolder) {
  Put("outside/secret", "secret");
  Put("src/a.txt", "article");
  Put("src/sub/b.txt", "below");
  fs::create_directories("src/sub/deeper");
  // A link's target is read from the folder that holds the link, so "a.txt" here means src/a.txt
  // wherever the test itself stands.
  fs::create_symlink("a.txt", "src/same.txt");
  fs::create_symlink("sub/b.txt", "src/down.txt");
  fs::create_symlink("same.txt", "src/chain.txt");
  fs::create_symlink("../outside/secret", "src/up.txt");
  fs::create_symlink((root_ / "outside/secret").string(), "src/absolute.txt");
  fs::create_symlink("up.txt", "src/chain-out.txt");
  fs::create_symlink("deeper/../../a.txt", "src/sub/back.txt");  // resolves to src/a.txt, above sub
  fs::create_symlink("/dev/zero", "src/zero.txt");
  fs::create_symlink("sub", "src/folder.txt");
  fs::create_symlink("sub", "src/via");  // a folder along the path is followed as set up
  fs::create_symlink("src", "linked-src");
  struct Row {
    const char* path;
    std::string bytes;  // what the open reads; empty: refused with 5
  };
  // What counts is where the whole chain ends, compared with the folder of the link that was
  // opened. chain.txt goes by same.txt to src/a.txt and passes; chain-out.txt goes by up.txt to
  // outside/secret and is refused, although its first step stays in src. folder.txt stays inside
  // too, but ends at a folder.
  const Row rows[] = {
      {"src\\same.txt", "article"},
      {"src\\down.txt", "below"},
      {"src\\chain.txt", "article"},
      {"src\\via\\b.txt", "below"},
      {"linked-src\\a.txt", "article"},
      {"linked-src\\down.txt", "below"},
      {"src\\up.txt", ""},
      {"src\\absolute.txt", ""},
      {"src\\chain-out.txt", ""},
      {"src\\sub\\back.txt", ""},
      {"src\\zero.txt", ""},
      {"src\\folder.txt", ""},
  };
  for (const Row& row : rows) {
    // Both accesses include reading, so that ReadAll can show which file was reached. The second
    // one checks that asking for write access as well does not change the decision.
    for (std::uint32_t access : {OsGenericRead, OsGenericRead | OsGenericWrite}) {
      PrimeLastErrorAwayFrom(5);
      OsHandle handle = Open(row.path, access, OsOpenExisting);
      if (row.bytes.empty()) {
        EXPECT_EQ(OsInvalidHandle, handle) << row.path;
        EXPECT_EQ(5u, OsGetLastError()) << row.path;
      } else {
        ASSERT_NE(OsInvalidHandle, handle) << row.path << " refused with " << OsGetLastError();
        EXPECT_EQ(row.bytes, ReadAll(handle)) << row.path;
      }
      if (handle != OsInvalidHandle) {
        OsCloseHandle(handle);
      }
    }
  }
  EXPECT_EQ("secret", ReadFileBytes("outside/secret"));
}

TEST_F(PosixTest, ACreateNeverWritesThroughALinkOrASecondName) {
  // Writing through such a name would overwrite a file elsewhere, a source among them.
  Put("src/a.txt", "only copy");
  fs::create_symlink("a.txt", "src/b.htm");
  fs::create_symlink("../elsewhere/mine.htm", "src/c.htm");
  fs::create_symlink("missing.htm", "src/dangling.htm");
  // From here on a.txt and hard.htm are two names of one file. Neither is a link that could be
  // recognised by its type; emptying one would empty the other.
  fs::create_hard_link("src/a.txt", "src/hard.htm");
  Put("elsewhere/mine.htm", "mine");
  fs::create_directories("real");
  fs::create_symlink("real", "out");
  for (const char* name : {"src\\b.htm", "src\\c.htm", "src\\dangling.htm", "src\\hard.htm"}) {
    PrimeLastErrorAwayFrom(5);
    // The four names cover a link beside its target, a link leading out, a link to nothing and a
    // second hard name; all get the same code.
    EXPECT_EQ(OsInvalidHandle, Open(name, OsGenericWrite, OsCreateAlways)) << name;
    EXPECT_EQ(5u, OsGetLastError()) << name;
  }
  EXPECT_EQ("only copy", ReadFileBytes("src/a.txt"));
  EXPECT_EQ("mine", ReadFileBytes("elsewhere/mine.htm"));
  EXPECT_FALSE(fs::exists("src/missing.htm")) << "a dangling link made its target";
  EXPECT_TRUE(fs::is_symlink("src/b.htm"));
  // A folder along the path that is a link is the user's own set-up.
  OsHandle page = Open("out\\index.htm", OsGenericWrite, OsCreateAlways);
  ASSERT_NE(OsInvalidHandle, page) << OsGetLastError();
  OsCloseHandle(page);
  // The page landed in the real folder as a regular file, so the linked folder was followed and
  // not replaced.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("real/index.htm")));
}

TEST_F(PosixTest, ACopyCreatesEachFileOnceInARun) {
  // Two pictures whose names differ only in case would be copied onto one name.
  Put("left.jpg", "left by an earlier run");
  struct Step {
    const char* path;
    std::uint32_t disposition;
    std::uint32_t code;  // 0: created
  };
  // The steps build on each other and must stay in this order. The record of copies starts empty:
  // left.jpg may be replaced once, then gives 80. The two page creates do not count as copies, so
  // the first copy onto page.htm still succeeds. A plain create or open of new.jpg is not held
  // back by its earlier copy.
  const Step steps[] = {
      {"left.jpg", OsCreateAlwaysOnce, 0}, {"left.jpg", OsCreateAlwaysOnce, 80},
      {"new.jpg", OsCreateAlwaysOnce, 0},  {"new.jpg", OsCreateAlwaysOnce, 80},
      {"page.htm", OsCreateAlways, 0},     {"page.htm", OsCreateAlways, 0},  // pages are not copies
      {"page.htm", OsCreateAlwaysOnce, 0}, {"page.htm", OsCreateAlwaysOnce, 80},
      {"new.jpg", OsCreateAlways, 0},      {"new.jpg", OsOpenExisting, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.path) + " disposition " + std::to_string(step.disposition));
    bool existed = fs::exists(step.path);
    std::string before = existed ? ReadFileBytes(step.path) : "";
    if (existed) {
      // For the second left.jpg step the file is empty after the first, so before is "" and the
      // file now holds "+". A create that emptied it and then failed with 80 would leave "", which
      // the comparison below would catch.
      Put(step.path, before + "+");  // bytes a refused create must keep
    }
    OsHandle handle = Open(step.path, OsGenericRead | OsGenericWrite, step.disposition);
    if (step.code == 0) {
      EXPECT_NE(OsInvalidHandle, handle) << OsGetLastError();
    } else {
      EXPECT_EQ(OsInvalidHandle, handle);
      EXPECT_EQ(step.code, OsGetLastError());
      EXPECT_EQ(before + "+", ReadFileBytes(step.path)) << "refused, yet emptied";
    }
    if (handle != OsInvalidHandle) {
      OsCloseHandle(handle);
    }
  }
}

TEST_F(PosixTest, PipeWhoseWriterIsGoneReadsAsTheEnd) {
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  // The three bytes wait in the pipe after the writer closes, so the end may be reported no sooner
  // than they have been read.
  ASSERT_EQ(3, write(ends[1], "abc", 3));
  close(ends[1]);
  char buffer[16];
  std::uint32_t done = 99;
  // Sixteen bytes are asked for and three are there: a short read is a success and done tells how
  // many arrived.
  ASSERT_TRUE(OsReadFile(ends[0], buffer, sizeof(buffer), &done));
  EXPECT_EQ("abc", std::string(buffer, done));
  // The end is a success with a count of 0, not a failure; this is the sign on which a loop such
  // as ReadAll stops. Since done still holds 3 from before, a call that left it alone would be
  // seen.
  EXPECT_TRUE(OsReadFile(ends[0], buffer, sizeof(buffer), &done));
  EXPECT_EQ(0u, done);
  close(ends[0]);
}

// ---- Separators -------------------------------------------------------------

TEST_F(PosixTest, BackslashAndSlashBothSeparate) {
  fs::create_directories("dir/sub");
  Put("dir/sub/f.txt", "content");
  std::string absolute = (root_ / "dir" / "sub" / "f.txt").string();
  // Turns the leading separator as well, so the list also covers an absolute path written without
  // a single slash.
  std::replace(absolute.begin(), absolute.end(), '/', '\\');
  for (const std::string& path :
       std::vector<std::string>{"dir\\sub\\f.txt", "dir/sub/f.txt", "dir\\sub/f.txt", absolute}) {
    OsHandle handle = Open(path, OsGenericRead, OsOpenExisting);
    ASSERT_NE(OsInvalidHandle, handle) << path;
    EXPECT_EQ("content", ReadAll(handle)) << path;
    OsCloseHandle(handle);
  }

  OsHandle created = Open("dir\\sub\\g.txt", OsGenericWrite, OsCreateAlways);
  ASSERT_NE(OsInvalidHandle, created);
  OsCloseHandle(created);
  EXPECT_TRUE(fs::is_regular_file("dir/sub/g.txt"));
  EXPECT_TRUE(OsCreateDirectory("dir\\made"));
  EXPECT_TRUE(fs::is_directory("dir/made"));
  EXPECT_EQ((std::vector<std::string>{"f.txt", "g.txt"}), Names(Search("dir\\sub\\*.TXT")));
  EXPECT_EQ((std::vector<std::string>{"f.txt", "g.txt"}), Names(Search("dir/sub/*.TXT")));
  ASSERT_TRUE(OsSetCurrentDirectory("dir\\sub"));
  // The current path comes back with links resolved, and the temporary folder may itself be
  // reached through one, so the expected side is resolved too.
  EXPECT_EQ(fs::canonical(root_ / "dir" / "sub"), fs::current_path());
  // Walks the whole tree for a file or folder with a backslash in its name. Such an entry would
  // mean that the layer had passed a path like dir\sub\g.txt on as one long name. The walk starts
  // from the absolute root, as the current directory has just moved.
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find('\\')) << entry.path();
  }
}

// ---- The search -------------------------------------------------------------

TEST_F(PosixTest, WildcardIgnoresLetterCase) {
  for (const char* name : {"a.txt", "B.TXT", "c.Txt", "d.b.txt", "a.txt.bak", "a.txtx", "txt", "readme"}) {
    Put(name, "x");
  }
  struct Row {
    const char* pattern;
    std::vector<std::string> names;
  };
  // The pattern must cover the whole name, so *.TXT takes d.b.txt but not a.txt.bak, a.txtx or the
  // bare txt. *.* is the exception known from Windows: it also takes names without a dot, such as
  // readme.
  const Row rows[] = {
      {"*.TXT", {"a.txt", "B.TXT", "c.Txt", "d.b.txt"}},
      {"*.txt", {"a.txt", "B.TXT", "c.Txt", "d.b.txt"}},
      {"*.*", {"a.txt", "a.txt.bak", "a.txtx", "B.TXT", "c.Txt", "d.b.txt", "readme", "txt"}},
      {"A*", {"a.txt", "a.txt.bak", "a.txtx"}},
      {"README", {"readme"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.names, Names(Search(row.pattern))) << row.pattern;
  }
  std::uint32_t code = 0;
  // A leading part of the ending is not enough: a.txt does not match *.TX.
  EXPECT_TRUE(Search("*.TX", &code).empty());
  EXPECT_EQ(2u, code) << "nothing matches *.TX";
}

TEST_F(PosixTest, ListingIsSortedByUpperCasedNamesThenRawBytes) {
  // Created out of order; plain byte order would give A AB Z [ _ a ab b z \xE1.
  // The lone byte 0xE1 is no UTF-8: it sorts as U+FFFD and comes up as "?".
  for (const char* name : {"b", "_", "z", "\xE1", "A", "ab", "[", "Z", "a", "AB"}) {
    Put(name, "x");
  }
  // A and a are equal once upper-cased, so their raw bytes decide, 0x41 before 0x61. [ and _ are
  // 0x5B and 0x5F, above Z at 0x5A, and so follow the letters; comparing in lower case would put
  // them in front.
  EXPECT_EQ((std::vector<std::string>{"A", "a", "AB", "ab", "b", "Z", "z", "[", "_", "?"}),
            Names(Search("*.*")));
}

TEST_F(PosixTest, NamesHoldingABackslashAreNeverReported) {
  fs::create_directory("only");
  // Made with the system's own calls: the layer would turn the "\" into a folder.
  for (const char* name : {"..\\evil.txt", "sub\\x.gif", "only\\..\\up.txt"}) {
    // To the system a backslash is an ordinary character, so each of these is one file in the
    // current folder, even the names that look like a way up.
    int fd = open(name, O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << name;
    close(fd);
  }
  Put("plain.txt", "x");
  EXPECT_EQ((std::vector<std::string>{"only", "plain.txt"}), Names(Search("*.*")));
  EXPECT_EQ((std::vector<std::string>{"plain.txt"}), Names(Search("*.TXT")));

  // The slash separates and the backslash is part of the name: one file called a\b.txt inside
  // only.
  int fd = open("only/a\\b.txt", O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  std::uint32_t code = 0;
  EXPECT_TRUE(Search("only\\*.TXT", &code).empty());
  EXPECT_EQ(2u, code) << "a folder whose only match holds a backslash matches nothing";
}

TEST_F(PosixTest, EntriesCarryHiddenSystemDirectoryAndReadOnlyBits) {
  Put("plain.doc", "x");
  Put(".hidden", "x");
  fs::create_directory(".hiddendir");
  fs::create_directory("sub");
  // The links show that attributes come from the target: the one to a folder is marked as a
  // folder, the one to plain.doc carries no mark, and the one that leads nowhere becomes a system
  // entry.
  fs::create_directory_symlink("sub", "dirlink");
  fs::create_symlink("plain.doc", "filelink");
  fs::create_symlink("nowhere", "dangling");
  ASSERT_EQ(0, mkfifo("fifo", 0666));
  MakeSocket("sock");
  mkfifo(".hiddenfifo", 0666);
  Put("ro.doc", "x");
  fs::permissions("ro.doc", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  // Limits the comparison to these four bits; other attributes an entry may carry are not judged
  // here.
  const std::uint32_t marks = OsAttrReadOnly | OsAttrHidden | OsAttrSystem | OsAttrDirectory;
  struct Row {
    const char* name;
    std::uint32_t bits;  // of the four marks, exactly these
  };
  const Row rows[] = {
      {"plain.doc", 0},
      {".hidden", OsAttrHidden},
      {".hiddendir", OsAttrHidden | OsAttrDirectory},
      {"sub", OsAttrDirectory},
      {"dirlink", OsAttrDirectory},
      {"filelink", 0},
      {"dangling", OsAttrSystem},
      {"fifo", OsAttrSystem},
      {"sock", OsAttrSystem},
      {".hiddenfifo", OsAttrHidden | OsAttrSystem},
      {"ro.doc", OsAttrReadOnly},
  };
  auto entries = Search("*.*");
  // With the count equal and each expected name found below, the search can have reported nothing
  // beyond the table.
  ASSERT_EQ(std::size(rows), entries.size());
  for (const Row& row : rows) {
    auto found =
        std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == row.name; });
    ASSERT_NE(entries.end(), found) << row.name;
    EXPECT_EQ(row.bits, found->second & marks)
        << row.name << " has attributes 0x" << std::hex << found->second;
  }
}

TEST_F(PosixTest, DeviceEntryIsASystemEntry) {
  if (mknod("null", S_IFCHR | 0666, makedev(1, 3)) != 0) {
    // Making a device node normally needs special rights, so the test is skipped instead of failed
    // where the system refuses it.
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  auto entries = Search("*.*");
  ASSERT_EQ(1u, entries.size());
  EXPECT_NE(0u, entries[0].second & OsAttrSystem);
  EXPECT_EQ(0u, entries[0].second & OsAttrDirectory);
}

TEST_F(PosixTest, SearchEndsWithCode18AndStaysEnded) {
  Put("one.txt", "x");
  OsFindData data;
  OsHandle search = OsFindFirstFile("*.TXT", &data);
  ASSERT_NE(OsInvalidHandle, search);
  EXPECT_STREQ("one.txt", data.name);
  // The second round asks a search that has already ended. It must give the same answer again, and
  // not start over or fail with another code.
  for (int step = 0; step < 2; ++step) {
    PrimeLastErrorAwayFrom(18);
    EXPECT_FALSE(OsFindNextFile(search, &data)) << "step " << step;
    EXPECT_EQ(18u, OsGetLastError()) << "step " << step;
  }
  EXPECT_TRUE(OsFindClose(search));
}

// ---- Current directory ------------------------------------------------------

TEST_F(PosixTest, CurrentDirectoryDeeperThan255BytesIsRefusedNotCut) {
  fs::path deep = root_;
  // Three names of 100 bytes with their separators already make 303 bytes below the temporary
  // folder, beyond 255 and also beyond the largest buffer tried.
  for (int level = 0; level < 3; ++level) {
    deep /= std::string(100, static_cast<char>('d' + level));
  }
  fs::create_directories(deep);
  fs::current_path(deep);
  for (std::uint32_t size : {260u, 100u, 2u}) {
    // Eight spare characters behind the stated size show an overrun: the first of them must still
    // be '#' after the call.
    std::vector<char> buffer(size + 8, '#');
    EXPECT_EQ(0u, OsGetCurrentDirectory(size, buffer.data())) << "size " << size;
    EXPECT_EQ(OsErrorFilenameTooLong, OsGetLastError()) << "size " << size;
    EXPECT_EQ('#', buffer[size]) << "wrote past the buffer of size " << size;
  }
}

TEST_F(PosixTest, CurrentDirectoryHasNoTrailingSeparator) {
  char buffer[260];
  // The returned length leaves out the terminator, so the string built from it equals the path
  // exactly and buffer[length - 1] is its last character.
  std::uint32_t length = OsGetCurrentDirectory(sizeof(buffer), buffer);
  std::string expected = fs::current_path().string();
  EXPECT_EQ(expected, std::string(buffer, length));
  EXPECT_NE('/', buffer[length - 1]);
  fs::current_path("/");
  length = OsGetCurrentDirectory(sizeof(buffer), buffer);
  EXPECT_EQ("/", std::string(buffer, length)) << "the root alone ends in its separator";
}

// ---- Process start-up -------------------------------------------------------

TEST_F(PosixTest, ClosedStandardDescriptorsAreFilledWithDevNullForReading) {
  struct stat null;
  ASSERT_EQ(0, stat("/dev/null", &null));
  // The cases are output alone, all three, and errors alone. Closing the lowest ones matters
  // because the system gives a new file the lowest free number.
  const std::vector<std::vector<int>> rows = {{1}, {0, 1, 2}, {2}};
  for (const auto& closed : rows) {
    std::string failure = InChild([&]() -> std::string {
      for (int fd : closed) {
        // Done in the child, so that the test program keeps its own input, output and error
        // streams.
        close(fd);
      }
      OsStartProcess();
      std::string bad;
      for (int fd = 0; fd <= 2; ++fd) {
        struct stat info;
        int flags = fcntl(fd, F_GETFL);
        if (flags == -1 || fstat(fd, &info) != 0) {
          bad += " fd " + std::to_string(fd) + " still closed;";
          continue;
        }
        // The device and the access are checked just for the descriptors closed here. The others
        // merely have to be open, since they may lead to anything the test program was started
        // with.
        bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
        if (wasClosed && (info.st_rdev != null.st_rdev || (flags & O_ACCMODE) != O_RDONLY)) {
          bad += " fd " + std::to_string(fd) + " is not /dev/null for reading;";
        }
      }
      // Without the filling, the first page opened after closing 1 would get descriptor 1, and
      // text meant for standard output would end up in the page.
      for (int page = 0; page < 3; ++page) {
        OsHandle handle = Open("page" + std::to_string(page) + ".htm", OsGenericWrite, OsCreateAlways);
        if (handle >= 0 && handle <= 2) {
          bad += " a page opened on descriptor " + std::to_string(handle) + ";";
        }
      }
      // Descriptor 1 now leads to the null device but is open for reading, so a write must fail.
      // Had it been opened for writing, lost output would look like a success.
      if (std::find(closed.begin(), closed.end(), 1) != closed.end()) {
        std::uint32_t done = 0;
        if (OsWriteFile(OsGetStdOutput(), "x", 1, &done)) {
          bad += " a write to the closed standard output succeeded;";
        }
      }
      return bad;
    });
    EXPECT_EQ("", failure) << "closed: " << testing::PrintToString(closed);
  }
}

TEST_F(PosixTest, GoneReaderAndFileSizeLimitAreFailureCodesNotSignals) {
  std::string failure = InChild([]() -> std::string {
    OsStartProcess();
    std::string bad;
    int ends[2];
    if (pipe(ends) != 0) {
      return "pipe failed";
    }
    // With the reading end gone, a write raises a signal whose default action ends the process.
    // InChild would report that as a kill, so reaching the code check at all is part of the test.
    close(ends[0]);
    std::uint32_t done = 0;
    if (OsWriteFile(ends[1], "abc", 3, &done)) {
      bad += " a write to a pipe without reader succeeded;";
    } else if (OsGetLastError() != 31) {
      bad += " pipe code " + std::to_string(OsGetLastError()) + ";";
    }
    // Sixteen bytes are allowed and 64 are written below. The system may store the first 16 before
    // it refuses the rest, and the call as a whole must still count as failed. Pipes are not bound
    // by this limit, so the report gets through.
    rlimit small{16, 16};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
      return "setrlimit failed";
    }
    OsHandle file = Open("big.bin", OsGenericWrite, OsCreateAlways);
    if (file == OsInvalidHandle) {
      return "create failed";
    }
    std::string block(64, 'x');
    if (OsWriteFile(file, block.data(), 64, &done)) {
      bad += " a write past the size limit succeeded;";
    } else if (OsGetLastError() != 112) {
      bad += " size limit code " + std::to_string(OsGetLastError()) + ";";
    }
    OsCloseHandle(file);
    return bad;
  });
  EXPECT_EQ("", failure);
}

// ---- Picture folder spellings -----------------------------------------------

TEST_F(PosixTest, FolderAliasIsARelativeLink) {
  fs::create_directories("out/OBRAZKY");
  OsCreateFolderAlias("out\\obrazky", "OBRAZKY");
  ASSERT_TRUE(fs::is_symlink("out/obrazky"));
  // The stored target is the bare folder name, although the link was asked for by a path from the
  // current directory. A target of out/OBRAZKY would be looked up inside out and lead nowhere.
  EXPECT_EQ(fs::path("OBRAZKY"), fs::read_symlink("out/obrazky"));
  Put("out/obrazky/P.GIF", "gif");
  EXPECT_EQ("gif", ReadFileBytes("out/OBRAZKY/P.GIF")) << "the link leads to the folder";

  // Moved elsewhere, the link still meets its folder: it is relative.
  fs::rename("out", "moved");
  EXPECT_TRUE(fs::is_directory("moved/obrazky"));
}

TEST_F(PosixTest, FolderAliasRefusesAnExistingNameThatIsNotTheFolder) {
  fs::create_directories("out/OBRAZKY");
  // A second real folder that differs from the first in letter case alone, which needs a file
  // system that tells case apart.
  fs::create_directory("out/Obrazky");
  Put("out/file", "kept");
  fs::create_symlink("elsewhere", "out/link");
  fs::create_directories("other/OBRAZKY");
  // This link's target ends in the right folder name but lies in another place, so comparing the
  // last part of the target would wrongly accept it.
  fs::create_symlink("../other/OBRAZKY", "out/lookalike");
  for (const char* name : {"out\\Obrazky", "out\\file", "out\\link", "out\\lookalike"}) {
    PrimeLastErrorAwayFrom(183);
    EXPECT_FALSE(OsCreateFolderAlias(name, "OBRAZKY")) << name;
    EXPECT_EQ(183u, OsGetLastError()) << name;
  }
  EXPECT_TRUE(fs::is_directory(fs::symlink_status("out/Obrazky")));
  EXPECT_TRUE(fs::is_empty("out/Obrazky")) << "no link may land inside the existing folder";
  EXPECT_EQ("kept", ReadFileBytes("out/file"));
  EXPECT_EQ(fs::path("elsewhere"), fs::read_symlink("out/link"));

  // The folder itself, and the links an earlier run made, are that folder.
  EXPECT_TRUE(OsCreateFolderAlias("out\\OBRAZKY", "OBRAZKY"));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status("out/OBRAZKY")));
  // Makes the link for the first time; the next call finds it in place and must take it as done
  // instead of answering 183.
  ASSERT_TRUE(OsCreateFolderAlias("out\\obrazky", "OBRAZKY"));
  EXPECT_TRUE(OsCreateFolderAlias("out\\obrazky", "OBRAZKY")) << "a second run";
  EXPECT_TRUE(fs::is_empty("out/OBRAZKY"));
  EXPECT_TRUE(OsCreateFolderAlias("nodir\\obrazky", "OBRAZKY"))
      << "a missing folder is for the copies to tell";
  // The call above reported success without creating the missing folder or a link in it.
  EXPECT_FALSE(fs::exists(fs::symlink_status("nodir")));
}

TEST_F(PosixTest, PictureFolderStaysInsideUnlessItIsALinkLeadingOut) {
  fs::create_directories("out/sub/pics");
  fs::create_directories("elsewhere");
  fs::create_directories("plain/OBRAZKY");
  struct Row {
    const char* target;  // of out/OBRAZKY; nullptr: a real folder
    bool inside;
  };
  // Targets are read from out, the folder holding the link. missing/../../elsewhere steps into
  // missing, back to out and on to its parent, so it ends in elsewhere, outside. The target ".."
  // is the folder above out and is outside as well, although it contains out.
  const Row rows[] = {{nullptr, true},
                      {"sub/pics", true},
                      {"sub/../sub/pics", true},
                      {"../elsewhere", false},
                      {"..", false},
                      {"/", false},
                      // Leading nowhere yet: judged by where the link would lead.
                      {"missing", true},
                      {"sub/missing/deeper", true},
                      {"missing/../../elsewhere", false},
                      {"../missing", false},
                      {"/nonexistent-folder-of-txtsite", false}};
  for (const Row& row : rows) {
    std::string what = row.target == nullptr ? "a folder" : row.target;
    // Removes the link itself and not the folder it points to, so sub/pics and elsewhere are still
    // there for later rows.
    fs::remove_all("out/OBRAZKY");
    if (row.target == nullptr) {
      fs::create_directory("out/OBRAZKY");
    } else {
      fs::create_symlink(row.target, "out/OBRAZKY");
    }
    PrimeLastErrorAwayFrom(5);
    EXPECT_EQ(row.inside, OsFolderStaysInside("out\\OBRAZKY")) << what;
    if (!row.inside) {
      EXPECT_EQ(5u, OsGetLastError()) << what;
    }
  }
  fs::create_symlink("plain", "via");  // folders along the path count as the user set them up
  // The folder reached through via is plain, and its OBRAZKY is a real folder inside it. What is
  // judged is the last part of the path, not the way to it.
  EXPECT_TRUE(OsFolderStaysInside("via\\OBRAZKY"));
  EXPECT_TRUE(OsFolderStaysInside("nothing\\OBRAZKY")) << "nothing there: nothing to lead out";
}

TEST_F(PosixTest, FolderTestComesBackToACurrentDirectoryOfAnyDepth) {
  // Deeper than any path the layer could hand back: only a descriptor returns there.
  fs::path deep = root_;
  for (int i = 0; i < 20; ++i) {
    // Twenty names of 200 bytes with separators add 4020 bytes. That is just short of the usual
    // Linux limit of 4096 for one path, so the test can still create, enter and examine the folder
    // by its full name, given a short temporary root.
    deep /= std::string(200, static_cast<char>('a' + i));
  }
  fs::create_directories(deep);
  fs::create_directories("target");
  Put("file", "x");
  fs::create_directories("closed");
  std::string failure = InChild([&]() -> std::string {
    if (chdir(deep.c_str()) != 0) {
      return "cannot enter the deep folder";
    }
    std::string bad;
    struct Row {
      std::string path;
      std::uint32_t code;  // 0: can be entered
    };
    const bool root = geteuid() == 0;
    std::vector<Row> rows = {{(root_ / "target").string(), 0},
                             {(root_ / "missing").string(), 2},
                             {(root_ / "missing/sub").string(), 3},
                             {(root_ / "file").string(), 3}};
    // Root may enter a folder whatever its mode, so the refusal with 5 is expected from ordinary
    // users alone.
    if (!root) {
      rows.push_back({(root_ / "closed").string(), 5});
    }
    // Keeps reading and writing but takes away the search bit, and that is the one needed to enter
    // a folder.
    chmod((root_ / "closed").c_str(), 0600);
    for (const Row& row : rows) {
      bool entered = OsCanEnterDirectory(row.path.c_str());
      std::uint32_t code = entered ? 0 : OsGetLastError();
      if (code != row.code) {
        bad += row.path;
        bad += " gave " + std::to_string(code) + "; ";
      }
      struct stat here;
      struct stat want;
      // Checked after failures as well as successes. The inode of "." is compared with that of the
      // deep folder, since asking for the path of the current directory is the very thing that may
      // not work at this depth.
      if (stat(".", &here) != 0 || stat(deep.c_str(), &want) != 0 || here.st_ino != want.st_ino) {
        bad += " not back in the deep folder;";
      }
    }
    return bad;
  });
  // The mode set by the child stays on disk after it ends. The owner gets full rights back so that
  // TearDown can remove the tree.
  chmod((root_ / "closed").c_str(), 0700);
  EXPECT_EQ("", failure);
}

}  // namespace

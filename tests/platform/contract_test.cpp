// The seam contract: one table of what every backend of platform.h answers,
// run against the fake, the POSIX backend and (under Wine) the Windows backend.
//
// Each row sets a scene in a fresh scratch folder, acts through the seam only,
// and says what it saw in a few words ("fails 32", "reads \"abc\""). The layers
// above are one piece of code for every backend, so every backend must give the
// same answer; where a platform must answer otherwise, the row's posix (or wine)
// column says so. A scene that a platform cannot have (a hidden mark on POSIX, a full
// volume under Wine) skips the row there, naming why.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "contract.h"
#include "platform/platform.h"

namespace txtsite::contract {
namespace {

using namespace platform;

const std::string Skip = "skip: ";

// Each row runs twice, and before every call that may fail the last-error code is
// left at a value that differs between the two runs and from the code just seen.
// A call that fails without setting its own code then answers differently in the
// two runs, so it cannot pass on a code left over from the scene or an earlier step.
bool SecondRun = false;

// Leaves a last-error code other than the one given: 2, 183 or 3, set through the
// seam by calls that fail and change nothing.
void PrimeLastErrorAwayFrom(std::uint32_t seen) {
  std::uint32_t code = !SecondRun ? (seen == 2 ? 183 : 2) : (seen == 3 ? 183 : 3);
  if (code == 183) {
    OsCreateDirectory(".");
  } else {
    OsCreateFile(code == 2 ? "no-such-file" : "no-such-folder\\no-such-file", OsGenericRead, OsOpenExisting);
  }
}

std::string Failed() {
  std::uint32_t code = OsGetLastError();
  PrimeLastErrorAwayFrom(code);
  return "fails " + std::to_string(code);
}

// "opens" (and closes the handle again) or "fails N".
std::string TryOpen(const std::string& path, std::uint32_t access, std::uint32_t disposition) {
  OsHandle handle = OsCreateFile(path.c_str(), access, disposition);
  if (handle == OsInvalidHandle) {
    return Failed();
  }
  OsCloseHandle(handle);
  return "opens";
}

std::string OpenToRead(const std::string& path) { return TryOpen(path, OsGenericRead, OsOpenExisting); }

std::string Create(const std::string& path) { return TryOpen(path, OsGenericWrite, OsCreateAlways); }

std::string Quoted(const std::string& bytes) { return "\"" + bytes + "\""; }

// The answers of steps taken in order (a braced list is evaluated left to right),
// joined by ", ".
std::string Steps(std::initializer_list<std::string> answers) {
  std::string text;
  for (const std::string& answer : answers) {
    text += (text.empty() ? "" : ", ") + answer;
  }
  return text;
}

std::string Letters(std::uint32_t attributes) {
  std::string letters;
  const std::pair<std::uint32_t, char> bits[] = {{OsAttrReadOnly, 'R'},  {OsAttrHidden, 'H'},
                                                 {OsAttrSystem, 'S'},    {OsAttrVolume, 'V'},
                                                 {OsAttrDirectory, 'D'}, {OsAttrArchive, 'A'}};
  for (const auto& [bit, letter] : bits) {
    if ((attributes & bit) != 0) {
      letters += letter;
    }
  }
  return letters;
}

struct Entry {
  std::string name;
  std::uint32_t attributes;
};

// Every entry a search reports, in its order; *failure receives "fails N" when
// the search does not start, or when it ends with any code but 18.
std::vector<Entry> Walk(const std::string& pattern, std::string* failure) {
  std::vector<Entry> entries;
  OsFindData data{};
  OsHandle search = OsFindFirstFile(pattern.c_str(), &data);
  if (search == OsInvalidHandle) {
    *failure = Failed();
    return entries;
  }
  do {
    entries.push_back({data.name, data.attributes});
  } while (OsFindNextFile(search, &data));
  if (OsGetLastError() != OsErrorNoMoreFiles) {
    *failure = "ends with " + Failed();
  }
  OsFindClose(search);
  return entries;
}

// The names a search reports in its order, "." and ".." left out.
std::string Names(const std::string& pattern, bool sorted = false) {
  std::string failure;
  std::vector<std::string> names;
  for (const Entry& entry : Walk(pattern, &failure)) {
    if (entry.name != "." && entry.name != "..") {
      names.push_back(entry.name);
    }
  }
  if (!failure.empty()) {
    return failure;
  }
  if (sorted) {
    std::sort(names.begin(), names.end());
  }
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : " ") + name;
  }
  return text;
}

// Each entry with its attribute letters, in the search's order: "a.txt A, sub D".
std::string NamesAndMarks(const std::string& pattern) {
  std::string failure;
  std::string text;
  for (const Entry& entry : Walk(pattern, &failure)) {
    text += (text.empty() ? "" : ", ") + entry.name + " " + Letters(entry.attributes);
  }
  return failure.empty() ? text : failure;
}

std::string WriteAll(OsHandle handle, const std::string& bytes) {
  std::uint32_t done = 99;
  bool ok = OsWriteFile(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done);
  return (ok ? "writes " : Failed() + " after ") + std::to_string(done);
}

std::string ReadOnce(OsHandle handle, std::uint32_t count) {
  char buffer[64];
  std::uint32_t done = 99;
  bool ok = OsReadFile(handle, buffer, count, &done);
  return (ok ? "reads " : Failed() + " after ") + std::to_string(done);
}

std::string CurrentDirectory(std::uint32_t size = 260) {
  char buffer[260] = {};
  std::uint32_t length = OsGetCurrentDirectory(size, buffer);
  return length == 0 ? Failed() : std::to_string(length) + " " + buffer;
}

struct Row {
  const char* name;
  std::function<std::string()> act;  // sets the scene, acts, says what it saw
  std::string want;                  // what the backend answers
  std::string posix = {};            // what POSIX answers instead, where it must differ
  std::string wine = {};             // what Wine answers instead, where it is not Windows
};

std::vector<Row> Rows() {
  return {
      // ---- Opening and creating
      {"open_missing_file", [] { return OpenToRead("nothing.txt"); }, "fails 2"},
      {"open_in_missing_folder", [] { return OpenToRead("no\\a.txt"); }, "fails 3"},
      {"open_folder",
       [] {
         PutFolder("sub");
         return Steps({OpenToRead("sub"), Create("sub")});
       },
       "fails 5, fails 5"},
      {"open_held_file_until_released",
       [] {
         PutFile("a.txt", "abc");
         OsHandle held = OsCreateFile("a.txt", OsGenericRead, OsOpenExisting);
         std::string second =
             Steps({OpenToRead("a.txt"), TryOpen("a.txt", OsGenericRead | OsGenericWrite, OsOpenExisting)});
         OsCloseHandle(held);
         return second + ", then " + OpenToRead("a.txt");
       },
       "fails 32, fails 32, then opens"},
      {"create_over_held_file_keeps_it",
       [] {
         PutFile("a.txt", "abc");
         OsHandle held = OsCreateFile("a.txt", OsGenericRead, OsOpenExisting);
         std::string create = Create("a.txt");
         OsCloseHandle(held);
         return create + ", " + Quoted(BytesOf("a.txt"));
       },
       "fails 32, \"abc\""},
      {"read_only_file_opens_only_to_read",
       [] {
         PutFile("r.txt", "abc");
         if (!MarkReadOnly("r.txt")) {
           return Skip + "no read-only mark";
         }
         return Steps({OpenToRead("r.txt"), TryOpen("r.txt", OsGenericRead | OsGenericWrite, OsOpenExisting),
                       Create("r.txt"), Quoted(BytesOf("r.txt"))});
       },
       "opens, fails 5, fails 5, \"abc\""},
      {"create_over_existing_file_empties_it",
       [] {
         PutFile("a.txt", "old bytes");
         OsHandle handle = OsCreateFile("a.txt", OsGenericWrite, OsCreateAlways);
         if (handle == OsInvalidHandle) {
           return Failed();
         }
         std::string empty = Quoted(BytesOf("a.txt"));
         std::string write = WriteAll(handle, "new");
         OsCloseHandle(handle);
         return empty + ", " + write + ", " + Quoted(BytesOf("a.txt"));
       },
       "\"\", writes 3, \"new\""},
      {"create_new_file",
       [] {
         return Steps({Create("b.txt"), Quoted(BytesOf("b.txt"))});
       },
       "opens, \"\""},
      {"open_a_character_device",
       [] {
         std::string device = DevicePath();
         OsHandle handle = OsCreateFile(device.c_str(), OsGenericRead, OsOpenExisting);
         std::string open = handle == OsInvalidHandle     ? Failed()
                            : OsIsCharacterDevice(handle) ? std::string("opens a device")
                                                          : std::string("opens a file");
         if (handle != OsInvalidHandle) {
           OsCloseHandle(handle);
         }
         return Steps({open, Create(device)});
       },
       "opens a device, opens",
       // Only a regular file opens there: a device would give an endless copy.
       "fails 5, fails 5"},
      {"links_are_followed_only_below_their_folder",
       [] {
         PutFile("x.txt", "private");
         PutFile("sub\\a.txt", "abc");
         if (!PutLink("sub\\in.txt", "a.txt") || !PutLink("sub\\out.txt", "../x.txt") ||
             !PutHardLink("sub\\second.txt", "sub\\a.txt")) {
           return Skip + "no links";
         }
         return Steps({OpenToRead("sub\\in.txt"), OpenToRead("sub\\out.txt"), Create("sub\\in.txt"),
                       OpenToRead("sub\\second.txt"), Create("sub\\second.txt"),
                       Quoted(BytesOf("sub\\a.txt")), OsFolderStaysInside("sub") ? "inside" : Failed()});
       },
       // A create never writes through a link or onto a second name of a file.
       "", "opens, fails 5, fails 5, opens, fails 5, \"abc\", inside"},
      {"folder_link_leading_out",
       [] {
         PutFolder("sub\\in");
         if (!PutLink("sub\\up", "..") || !PutLink("sub\\down", "in")) {
           return Skip + "no links";
         }
         auto inside = [](const char* path) {
           return OsFolderStaysInside(path) ? std::string("inside") : Failed();
         };
         return Steps({inside("sub\\in"), inside("sub\\down"), inside("sub\\up")});
       },
       "", "inside, inside, fails 5"},
      {"create_in_missing_folder", [] { return Create("no\\b.txt"); }, "fails 3"},
      {"wildcard_in_a_path_is_no_name",
       [] {
         PutFolder("sub");
         return Steps({OpenToRead("a?.txt"), Create("a*.txt"), OsCreateDirectory("b?") ? "made" : Failed(),
                       OsSetCurrentDirectory("s*") ? "changed" : Failed(), Names("s?b\\*")});
       },
       "fails 123, fails 123, fails 123, fails 123, fails 123"},

      // ---- Reading and writing
      {"read_in_pieces_then_the_end",
       [] {
         PutFile("a.txt", "abcde");
         OsHandle handle = OsCreateFile("a.txt", OsGenericRead, OsOpenExisting);
         std::string reads =
             Steps({ReadOnce(handle, 2), ReadOnce(handle, 2), ReadOnce(handle, 2), ReadOnce(handle, 2)});
         OsCloseHandle(handle);
         return reads;
       },
       "reads 2, reads 2, reads 1, reads 0"},
      {"write_to_a_file_opened_to_read",
       [] {
         PutFile("a.txt", "abc");
         OsHandle handle = OsCreateFile("a.txt", OsGenericRead, OsOpenExisting);
         std::string write = WriteAll(handle, "x");
         OsCloseHandle(handle);
         return write + ", " + Quoted(BytesOf("a.txt"));
       },
       "fails 5 after 0, \"abc\"",
       // write(2) on a descriptor opened to read gives EBADF, which has no code of its own.
       "fails 31 after 0, \"abc\""},
      {"write_to_a_full_volume_stops_short",
       [] {
         OsHandle handle = OsCreateFile("a.txt", OsGenericWrite, OsCreateAlways);
         if (!VolumeFullAfter(4)) {
           OsCloseHandle(handle);
           return Skip + "no volume to fill here";
         }
         std::uint32_t done = 99;
         bool ok = OsWriteFile(handle, "0123456789", 10, &done);
         // Whether a failed write counts the bytes it stored before the volume
         // filled up is the backend's affair: the layers above take any failure
         // and any shortfall alike.
         std::string write =
             ok ? "writes " + std::to_string(done) : Failed() + (done < 10 ? " short" : " whole");
         EndVolumeLimit();
         OsCloseHandle(handle);
         return write + ", " + Quoted(BytesOf("a.txt"));
       },
       "fails 112 short, \"0123\""},
      {"read_from_a_pipe_whose_writer_is_gone",
       [] {
         OsHandle pipe;
         if (!PipeWithoutWriter(&pipe)) {
           return Skip + "no pipes";
         }
         std::string read = ReadOnce(pipe, 8);
         OsCloseHandle(pipe);
         return read;
       },
       // The layers above take 109 for the end of the data.
       "fails 109 after 0", "reads 0"},
      {"write_to_a_pipe_whose_reader_is_gone",
       [] {
         OsHandle pipe;
         if (!PipeWithoutReader(&pipe)) {
           return Skip + "no pipes";
         }
         std::string write = WriteAll(pipe, "abc");
         OsCloseHandle(pipe);
         return write;
       },
       // Not a kill by a signal: EPIPE, which has no code of its own.
       "fails 232 after 0", "fails 31 after 0"},
      {"standard_output_and_files",
       [] {
         PutFile("a.txt", "abc");
         OsHandle file = OsCreateFile("a.txt", OsGenericRead, OsOpenExisting);
         std::string text = std::string(OsIsStandardHandle(OsGetStdOutput()) ? "standard" : "not standard") +
                            ", file " + (OsIsStandardHandle(file) ? "standard" : "not standard") + " " +
                            (OsIsCharacterDevice(file) ? "device" : "no device");
         OsCloseHandle(file);
         return text;
       },
       "standard, file not standard no device"},

      // ---- Listing
      {"listing_order",
       [] {
         for (const char* name : {"b.txt", "A.txt", "_x.txt", "1.txt", "ZETA.txt", "alfa.txt", "Beta.txt"}) {
           PutFile(name, "");
         }
         return Names("*.txt");
       },
       "1.txt A.txt alfa.txt b.txt Beta.txt ZETA.txt _x.txt"},
      {"listing_marks_folders_and_read_only_files",
       [] {
         PutFolder("sub\\inner");
         PutFile("sub\\a.txt", "");
         PutFile("sub\\r.txt", "");
         if (!MarkReadOnly("sub\\r.txt")) {
           return Skip + "no read-only mark";
         }
         return NamesAndMarks("sub\\*");
       },
       ". D, .. D, a.txt A, inner D, r.txt RA",
       // Every name that begins with "." is hidden there, the folder's own two too.
       ". HD, .. HD, a.txt A, inner D, r.txt RA"},
      {"hidden_entries",
       [] {
         PutFile("sub\\.dot.txt", "");
         PutFile("sub\\plain.txt", "");
         return NamesAndMarks("sub\\*.txt");
       },
       ".dot.txt A, plain.txt A", ".dot.txt HA, plain.txt A",
       // Wine hides such names the way Unix tools do; Windows does not.
       ".dot.txt HA, plain.txt A"},
      {"hidden_mark",
       [] {
         PutFile("sub\\h.txt", "");
         if (!MarkHidden("sub\\h.txt")) {
           return Skip + "no hidden mark but the leading dot";
         }
         return NamesAndMarks("sub\\*.txt");
       },
       "h.txt HA"},
      {"names_that_would_become_paths_are_never_reported",
       [] {
         PutFile("a.txt", "");
         if (!PutNamesThatBecomePaths()) {
           return Skip + "no name that would come up as a path";
         }
         return Names("*.txt", true);
       },
       "a.txt",
       // The look-alikes come up as "?", which no open takes; q\x.txt not at all.
       "a.txt q?x.txt q?x.txt q?x.txt"},
      {"wildcard_ignores_case_and_star_dot_star_takes_every_name",
       [] {
         for (const char* name : {"a.txt", "B.TXT", "c.Txt", "a.b.txt", "a.txt.bak", "readme"}) {
           PutFile(name, "");
         }
         return Steps({Names("*.TXT", true), Names("*.*", true)});
       },
       "B.TXT a.b.txt a.txt c.Txt, B.TXT a.b.txt a.txt a.txt.bak c.Txt readme"},
      {"search_without_a_match_or_a_folder",
       [] {
         PutFile("a.txt", "");
         return Steps({Names("*.xyz"), Names("no\\*.*")});
       },
       "fails 2, fails 3"},
      {"search_stays_ended",
       [] {
         PutFile("a.txt", "");
         OsFindData data{};
         OsHandle search = OsFindFirstFile("*.txt", &data);
         if (search == OsInvalidHandle) {
           return Failed();
         }
         auto next = [&] { return OsFindNextFile(search, &data) ? std::string("more") : Failed(); };
         std::string steps = Steps({next(), next()});
         OsFindClose(search);
         return steps;
       },
       "fails 18, fails 18"},

      {"copy_over_a_file_this_run_copied",
       [] {
         PutFile("left.jpg", "an earlier run's copy");
         auto copy = [](const char* path) {
           return TryOpen(path, OsGenericRead | OsGenericWrite, OsCreateAlwaysOnce);
         };
         return Steps(
             {copy("left.jpg"), copy("left.jpg"), copy("new.jpg"), copy("new.jpg"), Create("new.jpg")});
       },
       // Names that differ only in case are one name on Windows; on POSIX two
       // pictures could meet in one copy, and the second must not replace the first.
       "opens, opens, opens, opens, opens", "opens, fails 80, opens, fails 80, opens"},

      // ---- Folders and the current directory
      {"create_folder",
       [] {
         PutFile("a.txt", "");
         auto make = [](const char* path) {
           return OsCreateDirectory(path) ? std::string("made") : Failed();
         };
         return Steps({make("new"), make("new"), make("a.txt"), make("no\\new")});
       },
       "made, fails 183, fails 183, fails 3"},
      {"current_directory_follows_changes",
       [] {
         PutFolder("sub");
         std::string base = Scratch();
         std::string in = OsSetCurrentDirectory("sub") ? CurrentDirectory() : Failed();
         std::string back = OsSetCurrentDirectory("..") ? CurrentDirectory() : Failed();
         std::string got = Steps({in, back});
         std::string want = Steps({std::to_string(base.size() + 4) + " " + base + NativeSeparator() + "sub",
                                   std::to_string(base.size()) + " " + base});
         return got == want ? std::string("as changed") : got;
       },
       "as changed"},
      {"current_directory_cut_to_the_buffer",
       [] {
         std::string base = Scratch();
         std::string want = "4 " + base.substr(0, 4);
         std::string got = CurrentDirectory(5);
         return got == want ? std::string("first 4 bytes") : got;
       },
       "first 4 bytes"},
      {"folder_test_leaves_the_current_directory",
       [] {
         PutFolder("sub");
         PutFile("a.txt", "");
         std::string before = CurrentDirectory();
         auto test = [](const char* path) {
           return OsCanEnterDirectory(path) ? std::string("enters") : Failed();
         };
         std::string got = Steps({test("sub"), test("none"), test("no\\none"), test("a.txt")});
         return CurrentDirectory() == before ? got : got + ", moved to " + CurrentDirectory();
       },
       "enters, fails 2, fails 3, fails 267", "enters, fails 2, fails 3, fails 3"},
      {"change_to_what_is_no_folder",
       [] {
         PutFile("a.txt", "");
         auto change = [](const char* path) {
           return OsSetCurrentDirectory(path) ? std::string("changed") : Failed();
         };
         return Steps({change("none"), change("no\\none"), change("a.txt")});
       },
       // Windows names a file where a folder belongs with a code of its own; POSIX
       // has ENOTDIR, which counts as a missing folder.
       "fails 2, fails 3, fails 267", "fails 2, fails 3, fails 3"},
  };
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class SeamContract : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { Clear(); }
};

TEST_P(SeamContract, Holds) {
  const Row& row = GetParam();
  Platform platform = BackendPlatform();
  const std::string& want = platform == Platform::Posix && !row.posix.empty() ? row.posix
                            : platform == Platform::Wine && !row.wine.empty() ? row.wine
                                                                              : row.want;
  for (bool second : {false, true}) {
    if (second) {
      Clear();
      Fresh();
    }
    SecondRun = second;
    PrimeLastErrorAwayFrom(0);
    std::string got = row.act();
    if (got.rfind(Skip, 0) == 0) {
      GTEST_SKIP() << got.substr(Skip.size());
    }
    EXPECT_EQ(want, got) << row.name << (second ? ", second run" : ", first run");
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SeamContract, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace txtsite::contract

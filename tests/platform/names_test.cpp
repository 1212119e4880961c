// Names at the POSIX seam: windows-1250 for the program, UTF-8 on disk.
//
// The conversions are checked case by case where a rule decides, and against
// glibc (iconv for the code page, towupper for the upper case) where the table
// must agree with a well-kept source everywhere. The search, the opens and the
// folders are then checked on a real file system with UTF-8 names.
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix_names.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace txtsite::platform;
using txtsite::test::MakeTempDir;
using txtsite::test::Printable;
using txtsite::test::ReadFileBytes;
using txtsite::test::RemoveTree;
using txtsite::test::WriteFileBytes;

namespace {

std::string Utf8(char32_t point) {
  std::string out;
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
  return out;
}

// What glibc's iconv makes of bytes, strictly (no transliteration); false when
// it refuses them.
bool Iconv(const char* to, const char* from, const std::string& bytes, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert " << from << " to " << to;
    return false;
  }
  std::string in = bytes;
  char buffer[64];
  char* inAt = in.data();
  std::size_t inLeft = in.size();
  char* outAt = buffer;
  std::size_t outLeft = sizeof(buffer);
  bool ok = iconv(cd, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  out.assign(buffer, outAt);
  return ok;
}

// ---- The conversions ------------------------------------------------------------

TEST(Names, ComeUpInTheCodePageWithAQuestionMarkForWhatItCannotHold) {
  struct Row {
    std::string disk;  // UTF-8 bytes, or bytes that are none
    std::string up;    // windows-1250
  };
  const std::vector<Row> rows = {
      {"v\u00FDlet.txt", "v\xFDlet.txt"},
      {"sch\u016Fze \u010Cern\u00E1 \u017Dlu\u0165ou\u010Dk\u00FD",
       "sch\xF9ze \xC8"
       "ern\xE1 \x8Elu\x9Dou\xE8k\xFD"},
      {"\u20AC \u201E\u201C \u00A0", "\x80 \x84\x93 \xA0"},
      {"x\x7F", "x\x7F"},  // DEL is no name Windows refuses
      // No look-alikes: no best fit, no transliteration.
      {"ma\u00F1ana", "ma?ana"},
      {"q\uFF3C..\uFF3Csecret.doc", "q?..?secret.doc"},
      {"q\uFF0Fx\uFF1Ay", "q?x?y"},
      {"\u00C5", "?"},  // A with ring: Latin, but not in the code page
      // One "?" per UTF-16 code unit.
      {"\U0001F600.png", "??.png"},
      {"\u4E2D", "?"},
      // Control characters, C0 and C1, never reach the console.
      {"a\x1B]0;owned\x07"
       "b.txt",
       "a?]0;owned?b.txt"},
      {"tab\there", "tab?here"},
      {"\u0081\u009B", "??"},
      // One "?" per byte that is no part of valid UTF-8.
      {"\xE1", "?"},
      {"\xC3"
       "A",
       "?A"},
      {"\xE2\x82", "??"},
      {"\xC0\xAF..", "??.."},        // an overlong "/" stays no separator
      {"\xED\xA0\x80", "???"},       // a surrogate
      {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
      {"\x80z", "?z"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Printable(row.up), Printable(NameUp(row.disk))) << Printable(row.disk);
  }
}

TEST(Names, PathsGoDownAsUtf8AndWhatWindowsRefusesIsRefused) {
  struct Row {
    std::string path;  // windows-1250
    bool accepted;
    std::string native;  // UTF-8, when accepted
  };
  const std::vector<Row> rows = {
      {"src\\v\xFDlet.htm", true, "src/v\u00FDlet.htm"},
      {"a/b\\c", true, "a/b/c"},
      {"OBRAZKY\\\xC8"
       "ERN\xDD.GIF",
       true, "OBRAZKY/\u010CERN\u00DD.GIF"},
      {"\x80\x9A\xFF", true, "\u20AC\u0161\u02D9"},
      {"src\\x?..?secret.txt", false, ""},
      {"a?\\b", false, ""},
      {"*", false, ""},
      {"\x81", false, ""},
      {"a\x83", false, ""},
      {"\x88", false, ""},
      {"\x90", false, ""},
      {"\x98\\b", false, ""},
  };
  for (const Row& row : rows) {
    std::string native;
    EXPECT_EQ(row.accepted, PathDown(row.path, native)) << Printable(row.path);
    if (row.accepted) {
      EXPECT_EQ(Printable(row.native), Printable(native)) << Printable(row.path);
    }
  }
}

TEST(Names, CodePageTableAgreesWithIconvBothWays) {
  for (unsigned byte = 1; byte < 256; ++byte) {
    std::string in(1, static_cast<char>(byte));
    if (byte == '?' || byte == '*' || byte == '\\') {
      continue;  // refused or a separator by rule, whatever the code page says
    }
    std::string want;
    bool defined = Iconv("UTF-8", "CP1250", in, want);
    std::string native;
    EXPECT_EQ(defined, PathDown(in, native)) << "byte 0x" << std::hex << byte;
    if (defined) {
      EXPECT_EQ(Printable(want), Printable(native)) << "byte 0x" << std::hex << byte;
    }
  }
  // Every character of the Basic Multilingual Plane: the code page's byte where
  // iconv has one, "?" where it has none.
  for (char32_t point = 0x20; point < 0x10000; ++point) {
    if (point >= 0xD800 && point <= 0xDFFF) {
      continue;
    }
    std::string want;
    if (!Iconv("CP1250", "UTF-8", Utf8(point), want)) {
      want.assign(1, '?');
    }
    ASSERT_EQ(Printable(want), Printable(NameUp(Utf8(point))))
        << "U+" << std::hex << static_cast<std::uint32_t>(point);
  }
}

TEST(Names, UpperCaseTableAgreesWithTheCLibrary) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
    GTEST_SKIP() << "no C.UTF-8 locale to hold the table against";
  }
  std::size_t differ = 0;
  for (std::uint32_t point = 0; point < 0x110000; ++point) {
    if (point >= 0xD800 && point <= 0xDFFF) {
      continue;
    }
    std::uint32_t want = static_cast<std::uint32_t>(std::towupper(static_cast<wint_t>(point)));
    if (SimpleUpperOf(point) != want && ++differ <= 10) {
      ADD_FAILURE() << "U+" << std::hex << point << ": table " << SimpleUpperOf(point) << ", C library "
                    << want;
    }
  }
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(0u, differ);
}

TEST(Names, ConsoleBytesBecomeUtf8ForATerminal) {
  std::string utf8;
  ConsoleUp("Zpracovava se soubor: v\xFDlet.txt\r\n\x81", utf8);
  EXPECT_EQ(Printable("Zpracovava se soubor: v\u00FDlet.txt\r\n?"), Printable(utf8));
}

TEST(Names, ListingOrderIsNtfsOrder) {
  // Each pair in the order an NTFS folder lists it.
  struct Row {
    std::string first;
    std::string second;
  };
  const std::vector<Row> rows = {
      {"a", "B"},
      {"B", "b"},                    // the same upper case: raw bytes decide
      {"ab", "abc"},                 // a prefix first
      {"z", "\u00E1"},               // U+00C1 after Z
      {"\u00E1.txt", "\u00C4.txt"},  // U+00C1 before U+00C4, though byte order says otherwise
      {"\u010D", "\u010E"},          // c with caron sorts as its capital, U+010C
      {"\u01C6", "\u01C5x"},         // dz with caron and its title case both upper-case to U+01C4
      {"\U0001F600", "\uFF3C"},      // UTF-16 code units: a surrogate D83D before FF3C
      {"\uFF3C", "\xFF"},            // a byte that is no UTF-8 counts as U+FFFD
      {"\U00010428", "\U00010401"},  // a Deseret small letter upper-cases to U+10400
      {"\u00DF", "\u1E9E"},          // sharp s has no simple upper case: U+00DF before U+1E9E
      // The same after a stretch of ASCII the two names share
      {"x", "x\u00E1"},                // the end of one name where the other goes on past ASCII
      {"x\u00E1.txt", "x\u00C4.txt"},  // U+00C1 before U+00C4 after a shared "x"
      {"_\u00C1", "_\xFF"},            // U+00C1 before the U+FFFD of a byte that is no UTF-8
      {"A\u00E1", "a\u00E1"},          // equal once upper-cased: the whole names' raw bytes decide
      {"Ab\u00E1", "aB\u00C1"},
  };
  for (const Row& row : rows) {
    EXPECT_TRUE(ListsBefore(row.first.c_str(), row.second.c_str()))
        << Printable(row.first) << " before " << Printable(row.second);
    EXPECT_FALSE(ListsBefore(row.second.c_str(), row.first.c_str()))
        << Printable(row.second) << " after " << Printable(row.first);
  }
  EXPECT_FALSE(ListsBefore("same", "same"));
}

// ---- On a real file system ---------------------------------------------------------

class NamesOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    root_ = MakeTempDir("names");
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(home_);
    RemoveTree(root_);
  }
  fs::path home_;
  fs::path root_;
};

// Every name a search over the pattern reports, in its order; "." and ".." aside.
std::vector<std::string> Names(const char* pattern) {
  std::vector<std::string> names;
  OsFindData data;
  OsHandle search = OsFindFirstFile(pattern, &data);
  if (search == OsInvalidHandle) {
    return names;
  }
  do {
    if (std::string(data.name) != "." && std::string(data.name) != "..") {
      names.push_back(data.name);
    }
  } while (OsFindNextFile(search, &data));
  OsFindClose(search);
  return names;
}

void Put(const std::string& name, const std::string& bytes) { WriteFileBytes(fs::absolute(name), bytes); }
void Touch(const std::string& name) { Put(name, "x"); }

TEST_F(NamesOnDisk, SearchReportsCodePageNamesInNtfsOrder) {
  for (const char* name : {"\u00C4.txt", "\u00E1.txt", "b.TXT", "v\u00FDlet.txt", "\u010Dlen.txt", "Z.txt"}) {
    Touch(name);
  }
  fs::create_directory("\u0161kola");
  Touch("\u0161kola/\u017E.gif");
  // Upper-cased: A-with-acute U+00C1, A-diaeresis U+00C4, B, C-caron U+010C, V, Z.
  EXPECT_EQ(
      (std::vector<std::string>{"b.TXT", "v\xFDlet.txt", "Z.txt", "\xE1.txt", "\xC4.txt", "\xE8len.txt"}),
      Names("*.TXT"));
  EXPECT_EQ((std::vector<std::string>{"\x9E.gif"}), Names("\x9Akola\\*.*"));
}

TEST_F(NamesOnDisk, CodePagePathsOpenCreateAndMakeTheirUtf8Names) {
  Put("v\u00FDlet.txt", "trip");
  OsHandle read = OsCreateFile("v\xFDlet.txt", OsGenericRead, OsOpenExisting);
  ASSERT_NE(OsInvalidHandle, read);
  char buffer[8];
  std::uint32_t done = 0;
  EXPECT_TRUE(OsReadFile(read, buffer, sizeof(buffer), &done));
  EXPECT_EQ("trip", std::string(buffer, done));
  OsCloseHandle(read);

  ASSERT_TRUE(OsCreateDirectory("\x8Akola"));
  OsHandle made = OsCreateFile("\x8Akola\\v\xFDlet.htm", OsGenericWrite, OsCreateAlways);
  ASSERT_NE(OsInvalidHandle, made);
  OsCloseHandle(made);
  EXPECT_TRUE(fs::is_regular_file("\u0160kola/v\u00FDlet.htm"));
  ASSERT_TRUE(OsSetCurrentDirectory("\x8Akola"));
  EXPECT_EQ(fs::canonical(root_ / "\u0160kola"), fs::current_path());
}

TEST_F(NamesOnDisk, NamesThatCameUpWithAQuestionMarkAreRefusedWithCode123) {
  // Each of these names exists on disk; the program can only ask for the
  // spelling it was given, and that is refused before the system is asked.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"ma\u00F1ana.txt", "ma?ana.txt"},
      {"q\uFF3C..\uFF3Csecret.doc", "q?..?secret.doc"},
      {"a\x1B]0;owned\x07"
       "b.txt",
       "a?]0;owned?b.txt"},
      {"?.txt", "?.txt"},  // a real "?" on disk: Windows cannot open it either
  };
  for (const auto& [disk, up] : rows) {
    SCOPED_TRACE(Printable(disk));
    Put(disk, "private");
    EXPECT_EQ((std::vector<std::string>{up}), Names("*.*"));
    EXPECT_EQ(OsInvalidHandle, OsCreateFile(up.c_str(), OsGenericRead, OsOpenExisting));
    EXPECT_EQ(OsErrorInvalidName, OsGetLastError());
    EXPECT_EQ(OsInvalidHandle, OsCreateFile(up.c_str(), OsGenericWrite, OsCreateAlways));
    EXPECT_EQ(OsErrorInvalidName, OsGetLastError());
    EXPECT_FALSE(OsCreateDirectory((up + "d").c_str()));
    EXPECT_EQ(OsErrorInvalidName, OsGetLastError());
    EXPECT_EQ("private", ReadFileBytes(fs::path(disk)));
    fs::remove(fs::path(disk));
  }
  for (const char* bad : {"\x81", "\x83", "\x88", "\x90", "\x98"}) {
    EXPECT_FALSE(OsSetCurrentDirectory(bad)) << Printable(bad);
    EXPECT_EQ(OsErrorInvalidName, OsGetLastError()) << Printable(bad);
    EXPECT_EQ(OsInvalidHandle,
              OsCreateFile((std::string(bad) + ".txt").c_str(), OsGenericRead, OsOpenExisting));
    EXPECT_EQ(OsErrorInvalidName, OsGetLastError()) << Printable(bad);
  }
  OsFindData data;
  EXPECT_EQ(OsInvalidHandle, OsFindFirstFile("a?\\*.*", &data)) << "a wildcard outside the last component";
  EXPECT_EQ(OsErrorInvalidName, OsGetLastError());
  EXPECT_TRUE(fs::is_empty(root_)) << "nothing was made";
}

TEST_F(NamesOnDisk, CurrentDirectoryComesUpInTheCodePageOrNotAtAll) {
  char buffer[260];
  // Where the folder is not what the program would take it for, the call fails:
  // a cut path or a "\" read as a separator names another folder.
  auto expectRefused = [&](std::uint32_t code) {
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(0u, OsGetCurrentDirectory(sizeof(buffer), buffer));
    EXPECT_EQ(code, OsGetLastError());
  };
  std::string base = fs::canonical(root_).string();

  fs::create_directory("\u0161kola");
  fs::current_path("\u0161kola");
  std::uint32_t length = OsGetCurrentDirectory(sizeof(buffer), buffer);
  EXPECT_EQ(Printable(base + "/\x9Akola"), Printable(std::string(buffer, length)));
  fs::current_path(root_);

  // 255 bytes in the code page are taken, though UTF-8 spends more on them; 256 are not.
  ASSERT_LT(base.size(), 200u) << "the temp folder is too deep for this test";
  std::string deep;          // below root_, UTF-8
  std::string shown = base;  // the whole path in the code page
  while (shown.size() < 255) {
    std::size_t letters = std::min<std::size_t>(100, 255 - shown.size() - 1);
    deep += "/";
    shown += "/";
    for (std::size_t i = 0; i < letters; ++i) {
      deep += "\u00E1";
      shown += '\xE1';
    }
  }
  fs::create_directories(root_.string() + deep);
  fs::current_path(root_.string() + deep);
  length = OsGetCurrentDirectory(sizeof(buffer), buffer);
  EXPECT_EQ(Printable(shown), Printable(std::string(buffer, length)));
  fs::current_path(root_);
  fs::create_directory(root_.string() + deep + "b");
  fs::current_path(root_.string() + deep + "b");
  expectRefused(OsErrorFilenameTooLong);
  fs::current_path(root_);

  for (const char* name : {"a\\b", "..\\.."}) {
    SCOPED_TRACE(name);
    fs::create_directory(name);
    fs::current_path(name);
    expectRefused(OsErrorInvalidName);
    fs::current_path(root_);
  }

  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(root_ / "gone");
  std::memset(buffer, 'x', sizeof(buffer));
  EXPECT_EQ(0u, OsGetCurrentDirectory(sizeof(buffer), buffer));
  EXPECT_NE(0u, OsGetLastError());
  fs::current_path(root_);
}

}  // namespace

// txtsite.exe under Wine where a fixture folder cannot say enough: file
// attributes, a drive root as the current directory, raw command lines and a
// process without a standard output.
//
// Every Windows program runs through wine_run (the tests' own prefix, no root
// override of read-only files). Expected pages are put together from the page
// rules by the helpers below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/expected_text.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace txtsite::test;

namespace {

using Tree = std::map<std::string, std::string>;

// ---- Running Windows programs ------------------------------------------------

const fs::path Tools = TXTSITE_WINDOWS_TOOLS;

// RunProgram starts TXTSITE_PROGRAM under TXTSITE_WRAPPER; this starts another
// Windows program the same way.
ProgramResult RunUnderWine(const std::string& program, const std::vector<std::string>& args,
                           const fs::path& cwd) {
  struct Restore {
    ~Restore() { setenv("TXTSITE_PROGRAM", TXTSITE_WINDOWS_EXE, 1); }
  } restore;
  setenv("TXTSITE_PROGRAM", program.c_str(), 1);
  return RunProgram(args, cwd);
}

// The same in a locale, from the folder of locales built for the tests where it holds it.
ProgramResult RunUnderWineIn(const std::string& locale, const fs::path& built, const std::string& program) {
  struct Restore {
    ~Restore() { setenv("TXTSITE_PROGRAM", TXTSITE_WINDOWS_EXE, 1); }
  } restore;
  setenv("TXTSITE_PROGRAM", program.c_str(), 1);
  bool ownLocale = !built.empty() && fs::is_directory(built / locale);
  return RunProgram({}, fs::temp_directory_path(), [&] {
    setenv("LANG", locale.c_str(), 1);
    setenv("LC_ALL", locale.c_str(), 1);
    if (ownLocale) {
      setenv("LOCPATH", built.c_str(), 1);
    }
  });
}

// Wine shows the Unix root as drive Z:.
std::string WindowsPath(const fs::path& path) {
  std::string windows = "Z:" + fs::absolute(path).string();
  for (char& ch : windows) {
    if (ch == '/') {
      ch = '\\';
    }
  }
  return windows;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

struct Launch {
  fs::path program;       // the Windows program, as a Unix path
  std::string line;       // its raw command line, exactly
  std::string directory;  // its current directory as Windows names it; "" keeps the launcher's
  bool noStdout = false;  // start it without a standard output
};

ProgramResult RunLaunched(const Launch& launch, const fs::path& cwd) {
  std::vector<std::string> args;
  if (launch.noStdout) {
    args.push_back("--no-stdout");
  }
  args.push_back(Hex(WindowsPath(launch.program)));
  args.push_back(Hex(launch.line));
  if (!launch.directory.empty()) {
    args.push_back(Hex(launch.directory));
  }
  return RunUnderWine((Tools / "launch.exe").string(), args, cwd);
}

// Sets Windows attribute marks, e.g. "+h", on the named files of a folder.
void SetAttribute(const fs::path& dir, const std::string& mark, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    ProgramResult result = RunUnderWine("attrib", {mark, name}, dir);
    ASSERT_EQ(0, result.status) << "attrib " << mark << " " << name << ": " << result.out << result.err;
  }
}

// ---- Expected console and pages ----------------------------------------------

// The index of these pages, each with its title.
std::string IndexOf(const std::vector<std::pair<std::string, std::string>>& pagesAndTitles) {
  std::string lines;
  for (const auto& [pageName, title] : pagesAndTitles) {
    lines += IndexLine(pageName, title);
  }
  return IndexWith(lines);
}

// A stop leaves in a page only what its 256-byte buffer had already written out.
// Written in whole lines, the buffer goes out when a byte comes that no longer
// fits, so a full buffer is still held.
std::string WrittenOutBeforeStop(const std::string& page) {
  return page.empty() ? page : page.substr(0, (page.size() - 1) / 256 * 256);
}

const std::string TitledArticle = "Nadpis\r\n---\r\nAhoj";

// ---- Comparing -----------------------------------------------------------------

void ExpectTree(const Tree& want, const fs::path& root) {
  Tree got = SnapshotTree(root);
  ExpectSameTree(want, got);
}

void ExpectRun(const ProgramResult& result, const std::string& out, int status) {
  EXPECT_EQ(Printable(out), Printable(result.out)) << "standard output";
  EXPECT_EQ(status, result.status) << "exit status";
  EXPECT_EQ("", result.err) << "standard error";
}

class WorkFolder : public testing::Test {
 protected:
  void SetUp() override { work = MakeTempDir("win"); }
  void TearDown() override { RemoveTree(work); }

  void Put(const std::string& path, const std::string& bytes) { WriteFileBytes(work / path, bytes); }

  fs::path work;
};

// ---- Attributes ------------------------------------------------------------------

using Attributes = WorkFolder;

// An article is only read, so a read-only one is converted like any other.
TEST_F(Attributes, HiddenAndSystemFilesAreSkippedReadOnlyOnesAreNot) {
  Put("src/Clanek.txt", TitledArticle);
  Put("src/Skryty.txt", "skryty");
  Put("src/Systemovy.txt", "systemovy");
  Put("src/foto.jpg", "JPEG");
  Put("src/skryta.gif", "GIF");
  Put("src/systemova.png", "PNG");
  SetAttribute(work / "src", "+r", {"Clanek.txt"});
  SetAttribute(work / "src", "+h", {"Skryty.txt", "skryta.gif"});
  SetAttribute(work / "src", "+s", {"Systemovy.txt", "systemova.png"});

  ProgramResult result = RunProgram({"src", "out"}, work);

  ExpectRun(result, Banner + Processing("Clanek.txt") + Closing, 0);
  ExpectTree({{"src", "<dir>"},
              {"src/Clanek.txt", TitledArticle},
              {"src/Skryty.txt", "skryty"},
              {"src/Systemovy.txt", "systemovy"},
              {"src/foto.jpg", "JPEG"},
              {"src/skryta.gif", "GIF"},
              {"src/systemova.png", "PNG"},
              {"out", "<dir>"},
              {"out/Clanek.htm", OneParagraphPage("Nadpis", "Ahoj")},
              {"out/index.htm", IndexOf({{"Clanek.htm", "Nadpis"}})},
              {"out/OBRAZKY", "<dir>"},
              {"out/OBRAZKY/FOTO.JPG", "JPEG"}},
             work);
}

// The copier asks for write access to the file it only reads.
TEST_F(Attributes, ReadOnlyPictureStopsTheCopy) {
  Put("src/Clanek.txt", TitledArticle);
  Put("src/obrazek.jpg", "JPEG");
  SetAttribute(work / "src", "+r", {"obrazek.jpg"});

  ProgramResult result = RunProgram({"src", "out"}, work);

  ExpectRun(result, Banner + Processing("Clanek.txt") + "Nelze otevrit soubor SRC\\OBRAZEK.JPG\r\n", 1);
  ExpectTree({{"src", "<dir>"},
              {"src/Clanek.txt", TitledArticle},
              {"src/obrazek.jpg", "JPEG"},
              {"out", "<dir>"},
              {"out/Clanek.htm", OneParagraphPage("Nadpis", "Ahoj")},
              {"out/index.htm", IndexOf({{"Clanek.htm", "Nadpis"}})},
              {"out/OBRAZKY", "<dir>"}},
             work);
}

// ---- The root of a drive as the current directory ----------------------------------

// Maps drive T: of the tests' prefix to a folder for as long as it lives.
struct DriveT {
  explicit DriveT(const fs::path& folder) : link(fs::path(TXTSITE_WINE_PREFIX) / "dosdevices" / "t:") {
    std::error_code ignored;
    fs::remove(link, ignored);  // left over from a run that was killed
    fs::create_directory_symlink(folder, link);
  }
  ~DriveT() {
    std::error_code ignored;
    fs::remove(link, ignored);
  }
  fs::path link;
};

struct DriveRootCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // put into the drive
  std::vector<std::string> readOnly;                       // of those files
  std::string out;                                         // standard output after the banner
  int status;
  Tree after;  // the drive's whole tree after the run, the files put in not repeated
};

std::vector<DriveRootCase> DriveRootCases() {
  return {
      DriveRootCase{"whole_run",
                    {{"a.txt", TitledArticle}, {"pic.jpg", "JPEG"}},
                    {},
                    Processing("a.txt") + Closing,
                    0,
                    {{"a.htm", OneParagraphPage("Nadpis", "Ahoj")},
                     {"index.htm", IndexOf({{"a.htm", "Nadpis"}})},
                     {"OBRAZKY", "<dir>"},
                     {"OBRAZKY/PIC.JPG", "JPEG"}}},
      DriveRootCase{"source_dir_in_a_message",
                    {{"a.txt", TitledArticle}, {"ro.jpg", "JPEG"}},
                    {"ro.jpg"},
                    Processing("a.txt") + "Nelze otevrit soubor T:\\RO.JPG\r\n",
                    1,
                    {{"a.htm", OneParagraphPage("Nadpis", "Ahoj")},
                     {"index.htm", IndexOf({{"a.htm", "Nadpis"}})},
                     {"OBRAZKY", "<dir>"}}},
      // The article's page is the open index page under another spelling.
      DriveRootCase{"output_dir_in_a_message",
                    {{"Index.txt", "text"}},
                    {},
                    Processing("Index.txt") + "Nelze zalozit soubor T:\\Index.htm\r\n",
                    1,
                    {{"index.htm", WrittenOutBeforeStop(IndexHead())}, {"OBRAZKY", "<dir>"}}},
  };
}

// With no arguments both directories are the current one, "T:\"; trimmed, they are
// "T:", so the paths built from them have one separator after the colon. The
// cases share the one drive letter, so they run one after the other.
TEST(DriveRoot, BothDirectoriesAreTheDriveLetterAndColon) {
  for (const DriveRootCase& c : DriveRootCases()) {
    SCOPED_TRACE(c.name);
    fs::path root = MakeTempDir("win-drive");
    Tree want = c.after;
    for (const auto& [name, bytes] : c.files) {
      WriteFileBytes(root / name, bytes);
      want[name] = bytes;
    }
    SetAttribute(root, "+r", c.readOnly);
    {
      DriveT drive(root);
      ProgramResult result = RunLaunched({TXTSITE_WINDOWS_EXE, "txtsite", "T:\\"}, root);
      ExpectRun(result, Banner + c.out, c.status);
    }
    ExpectTree(want, root);
    RemoveTree(root);
  }
}

// ---- Raw command lines ------------------------------------------------------------

struct SplitCase {
  std::string name;
  std::string line;               // the whole raw line, program name first
  std::vector<std::string> args;  // what the program must take from it
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class RawCommandLine : public testing::TestWithParam<SplitCase> {};

// The line reaches GetCommandLineA byte for byte, and the arguments are split from it.
TEST_P(RawCommandLine, SplitsAsTheProgramTakesIt) {
  const SplitCase& c = GetParam();
  fs::path cwd = MakeTempDir("win-args");
  ProgramResult result = RunLaunched({Tools / "args_probe.exe", c.line, ""}, cwd);
  std::string want = "line [" + c.line + "]\r\n" + std::to_string(c.args.size()) + "\r\n";
  for (const std::string& arg : c.args) {
    want += "[" + arg + "]\r\n";
  }
  ExpectRun(result, want, 0);
  RemoveTree(cwd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawCommandLine,
    testing::Values(
        SplitCase{"quoted_folder_with_blank_and_final_backslash",
                  "txtsite \"C:\\My Articles\\\" out",
                  {"C:\\My Articles\\", "out"}},
        SplitCase{"apostrophe_runs_to_the_end", "txtsite C:\\Bob's out", {"C:\\Bobs out"}},
        SplitCase{
            "doubled_quotes_and_empty_words", "txtsite ab\"\"cd \"\" 'x''y' ''", {"abcd", "", "xy", ""}},
        SplitCase{"each_quote_inside_the_other", "txtsite \"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
        SplitCase{"control_bytes_separate",
                  "txtsite\t\ta\x01\x1f"
                  "b \x02 c",
                  {"a", "b", "c"}},
        SplitCase{"apostrophe_in_the_program_name", "C:\\Bob's\\txtsite.exe src out", {}},
        SplitCase{"no_arguments", "txtsite", {}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

using ProgramCommandLine = WorkFolder;

// One argument, so the pages go next to the articles; trimmed of its final
// backslash, the folder shows with one separator in the copier's message.
TEST_F(ProgramCommandLine, QuotedFolderWithBlankAndFinalBackslash) {
  Put("My Articles/a.txt", TitledArticle);
  Put("My Articles/ro.jpg", "JPEG");
  SetAttribute(work / "My Articles", "+r", {"ro.jpg"});

  ProgramResult result =
      RunLaunched({TXTSITE_WINDOWS_EXE, "txtsite \"My Articles\\\"", WindowsPath(work)}, work);

  ExpectRun(result, Banner + Processing("a.txt") + "Nelze otevrit soubor MY ARTICLES\\RO.JPG\r\n", 1);
  ExpectTree({{"My Articles", "<dir>"},
              {"My Articles/a.txt", TitledArticle},
              {"My Articles/ro.jpg", "JPEG"},
              {"My Articles/a.htm", OneParagraphPage("Nadpis", "Ahoj")},
              {"My Articles/index.htm", IndexOf({{"a.htm", "Nadpis"}})},
              {"My Articles/OBRAZKY", "<dir>"}},
             work);
}

// The apostrophe makes "Bobs out" one argument: a missing source folder, and no
// output folder made, since there is no second argument.
TEST_F(ProgramCommandLine, ApostropheJoinsTheRestIntoOneArgument) {
  ProgramResult result = RunLaunched({TXTSITE_WINDOWS_EXE, "txtsite Bob's out", WindowsPath(work)}, work);

  ExpectRun(result, Banner + "Zadana cesta (Bobs out) neexistuje!\r\n", 1);
  ExpectTree({}, work);
}

// ---- No standard output --------------------------------------------------------------

using NoStandardOutput = WorkFolder;

// The failed banner write is swallowed by the quiet making of the output folder,
// which therefore is not made; creating the index then fails, and the run stops
// without writing anything anywhere.
TEST_F(NoStandardOutput, RunStopsWithoutWritingAnything) {
  Put("src/a.txt", TitledArticle);
  Launch launch{TXTSITE_WINDOWS_EXE, "txtsite src out", WindowsPath(work)};
  launch.noStdout = true;

  ProgramResult result = RunLaunched(launch, work);

  ExpectRun(result, "", 1);
  ExpectTree({{"src", "<dir>"}, {"src/a.txt", TitledArticle}}, work);
}

// ---- The Czech locale ---------------------------------------------------------

// The Czech cases rely on it: Wine takes the ANSI code page from the language and
// country of the locale, and a Czech Windows has 1250.
TEST(CzechLocale, GivesWineTheAnsiCodePage1250) {
  const char* built = std::getenv("TXTSITE_LOCALE_PATH");
  ProgramResult result =
      RunUnderWineIn("cs_CZ.UTF-8", built != nullptr ? built : "", (Tools / "code_page_probe.exe").string());
  EXPECT_EQ("ansi 1250 oem 852\r\n", result.out);
  EXPECT_EQ(0, result.status);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("TXTSITE_WRAPPER", TXTSITE_WINE_RUN, 1);
  setenv("TXTSITE_PROGRAM", TXTSITE_WINDOWS_EXE, 1);
  return RUN_ALL_TESTS();
}

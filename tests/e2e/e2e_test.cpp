// End-to-end cases: the built program run on fixture folders.
//
// Each folder under cases/ is one case, and holds only these entries:
//   case      first line "## Shows that ..."; then one "key: value" line per key,
//             each key at most once, from these:
//             args:   the arguments, split at blanks ('' stands for an empty one)
//             status: the expected exit status, a number (default 0)
//             cwd:    the folder, relative to the work tree, to run in (default .)
//             only:   posix or windows, for a case that holds on one platform only
//             locale: the locale the program runs in (LANG and LC_ALL), such as
//                     cs_CZ.UTF-8; the Windows build under Wine takes its ANSI
//                     code page from it. TXTSITE_LOCALE_PATH names a folder of
//                     locales built for the tests, used where it holds this one
//             terminal: yes, for standard output on a pseudo-terminal; stdout
//                     then holds the bytes the terminal received
//   input/    the tree copied into a fresh work folder before the run
//   expected/ the whole work tree after the run (input included, so a changed
//             source shows); symbolic links are links in the fixture
//   stdout    the exact bytes of standard output
// Standard error must stay empty. Files named .gitkeep only keep folders in git.
// TXTSITE_PLATFORM (posix or windows) says which cases apply; under windows the
// links of the expected tree are not looked for.
// A case the runner cannot read whole fails on every platform, naming its folder
// and the offending line: a folder without a case file or without stdout, an
// entry not listed above, a first line that says nothing, a line that is not
// "key: value", an unknown or repeated key, a status that is no number, an
// only: naming no known platform. Forgiving any of these would run the case
// without its condition, or not at all, and let it pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace txtsite::test;

namespace {

struct Case {
  std::string name;
  fs::path dir;
  std::string shows;
  std::vector<std::string> args;
  int status = 0;
  std::string cwd = ".";
  std::string only;
  std::string locale;
  bool terminal = false;
  std::vector<std::string> mistakes;  // why the runner refuses the case, one per fault
};

// What a case may hold, as the header above lists it.
const std::vector<std::string> Entries = {"case", "input", "expected", "stdout"};
const std::vector<std::string> Keys = {"args", "status", "cwd", "only", "locale", "terminal"};
const std::vector<std::string> Platforms = {"posix", "windows"};

bool Among(const std::vector<std::string>& known, const std::string& word) {
  return std::find(known.begin(), known.end(), word) != known.end();
}

std::string Listed(const std::vector<std::string>& known) {
  std::string list;
  for (const std::string& word : known) {
    list += (list.empty() ? "" : ", ") + word;
  }
  return "(" + list + ")";
}

std::string Platform() {
  const char* platform = std::getenv("TXTSITE_PLATFORM");
  return platform != nullptr && *platform != '\0' ? platform : "posix";
}

Case ReadCase(const fs::path& dir) {
  Case c;
  c.name = dir.filename().string();
  c.dir = dir;
  std::string where = "cases/" + c.name;
  auto refuse = [&c](const std::string& mistake) { c.mistakes.push_back(mistake); };
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string entryName = entry.path().filename().string();
    if (!Among(Entries, entryName)) {
      refuse(where + "/" + entryName + ": not an entry of a case " + Listed(Entries));
    }
  }
  if (!fs::exists(dir / "stdout")) {
    refuse(where + ": no stdout file");
  }
  if (!fs::exists(dir / "case")) {
    refuse(where + ": no case file");
    return c;
  }
  std::ifstream in(dir / "case");
  std::set<std::string> seen;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    std::string at = where + "/case:" + std::to_string(number) + ": ";
    if (number == 1) {
      if (line.rfind("## Shows that ", 0) != 0) {
        refuse(at + "the first line must begin \"## Shows that \": \"" + line + "\"");
      }
      c.shows = line;
      continue;
    }
    std::size_t colon = line.find(':');
    bool keyOk = colon != std::string::npos && colon > 0 && line.find_first_of(" \t") > colon;
    if (!keyOk || (colon + 1 < line.size() && line[colon + 1] != ' ')) {
      refuse(at + "not a \"key: value\" line: \"" + line + "\"");
      continue;
    }
    std::string key = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (!Among(Keys, key)) {
      refuse(at + "unknown key " + Listed(Keys) + ": \"" + line + "\"");
    } else if (!seen.insert(key).second) {
      refuse(at + "key " + key + " given twice: \"" + line + "\"");
    } else if (key == "args") {
      std::istringstream words(value);
      for (std::string word; words >> word;) {
        c.args.push_back(word == "''" ? std::string() : word);
      }
    } else if (key == "status") {
      if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string::npos) {
        refuse(at + "status is not a number: \"" + line + "\"");
      } else {
        c.status = std::stoi(value);
      }
    } else if (key == "cwd") {
      c.cwd = value;
    } else if (key == "only") {
      if (!Among(Platforms, value)) {
        refuse(at + "only: names no platform " + Listed(Platforms) + ": \"" + line + "\"");
      }
      c.only = value;
    } else if (key == "locale") {
      if (value.empty() || value.find_first_of(" /") != std::string::npos) {
        refuse(at + "locale: names no locale: \"" + line + "\"");
      }
      c.locale = value;
    } else if (key == "terminal") {
      if (value != "yes") {
        refuse(at + "terminal: takes only yes: \"" + line + "\"");
      }
      c.terminal = true;
    }
  }
  if (number == 0) {
    refuse(where + "/case: empty, the first line must begin \"## Shows that \"");
  }
  return c;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  fs::path root = fs::path(TXTSITE_E2E_CASES);
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.is_directory()) {
      cases.push_back(ReadCase(entry.path()));
    }
  }
  std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class E2e : public testing::TestWithParam<Case> {};

TEST_P(E2e, Run) {
  const Case& c = GetParam();
  for (const std::string& mistake : c.mistakes) {
    ADD_FAILURE() << mistake;
  }
  if (!c.mistakes.empty()) {
    return;
  }
  ASSERT_TRUE(Among(Platforms, Platform())) << "TXTSITE_PLATFORM names no platform: " << Platform();
  if (!c.only.empty() && c.only != Platform()) {
    GTEST_SKIP() << "only on " << c.only;
  }
  SCOPED_TRACE(c.shows);
  fs::path work = MakeTempDir("e2e-" + c.name);
  if (fs::exists(c.dir / "input")) {
    CopyTree(c.dir / "input", work);
  }
  std::string localePath;
  if (const char* built = std::getenv("TXTSITE_LOCALE_PATH");
      built != nullptr && !c.locale.empty() && fs::is_directory(fs::path(built) / c.locale)) {
    localePath = built;
  }
  std::function<void()> inChild = [&c, &localePath, &work] {
    // A case that fails, as an old build does, may write anywhere (an empty folder
    // is the root); only the case's own folder may take its writes. A wrapper (Wine
    // with its prefix, the memory checker with its log) writes elsewhere, so such a
    // run goes unguarded; the plain run of the same case is guarded.
    const char* wrapper = std::getenv("TXTSITE_WRAPPER");
    if (Platform() == "posix" && (wrapper == nullptr || *wrapper == '\0')) {
      KeepWritesBelow(work);
    }
    if (!c.locale.empty()) {
      setenv("LANG", c.locale.c_str(), 1);
      setenv("LC_ALL", c.locale.c_str(), 1);
    }
    if (!localePath.empty()) {
      setenv("LOCPATH", localePath.c_str(), 1);
    }
  };
  ProgramResult result = c.terminal ? RunProgramOnTerminal(c.args, work / c.cwd, inChild)
                                    : RunProgram(c.args, work / c.cwd, inChild);

  EXPECT_EQ(Printable(ReadFileBytes(c.dir / "stdout")), Printable(result.out)) << "standard output";
  EXPECT_EQ(c.status, result.status) << "exit status";
  EXPECT_EQ("", result.err) << "standard error";

  std::map<std::string, std::string> want;
  if (fs::exists(c.dir / "expected")) {
    want = SnapshotTree(c.dir / "expected");
  }
  std::map<std::string, std::string> got = SnapshotTree(work);
  if (Platform() == "windows") {
    std::erase_if(want, [](const auto& entry) { return entry.second.rfind("<link>", 0) == 0; });
  }
  ExpectSameTree(want, got);
  RemoveTree(work);
}

INSTANTIATE_TEST_SUITE_P(Cases, E2e, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) {
                               ch = '_';
                             }
                           }
                           return name;
                         });

}  // namespace

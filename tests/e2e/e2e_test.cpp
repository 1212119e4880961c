// End-to-end cases: the built program run on fixture folders.
//
// Each folder under cases/ is one case:
//   case      first line "## Shows that ..."; then "key: value" lines:
//             args:   the arguments, split at blanks ('' stands for an empty one)
//             status: the expected exit status (default 0)
//             cwd:    the folder, relative to the work tree, to run in (default .)
//             only:   posix or windows, for a case that holds on one platform only
//   input/    the tree copied into a fresh work folder before the run
//   expected/ the whole work tree after the run (input included, so a changed
//             source shows); symbolic links are links in the fixture
//   stdout    the exact bytes of standard output
// Standard error must stay empty. Files named .gitkeep only keep folders in git.
// TXTSITE_PLATFORM (posix or windows) says which cases apply; under windows the
// links of the expected tree are not looked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
};

std::string Platform() {
  const char* platform = std::getenv("TXTSITE_PLATFORM");
  return platform != nullptr && *platform != '\0' ? platform : "posix";
}

Case ReadCase(const fs::path& dir) {
  Case c;
  c.name = dir.filename().string();
  c.dir = dir;
  std::ifstream in(dir / "case");
  std::getline(in, c.shows);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      continue;
    }
    std::string key = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (key == "args") {
      std::istringstream words(value);
      for (std::string word; words >> word;) {
        c.args.push_back(word == "''" ? std::string() : word);
      }
    } else if (key == "status") {
      c.status = std::stoi(value);
    } else if (key == "cwd") {
      c.cwd = value;
    } else if (key == "only") {
      c.only = value;
    }
  }
  return c;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  fs::path root = fs::path(TXTSITE_E2E_CASES);
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.is_directory() && fs::exists(entry.path() / "case")) {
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
  if (!c.only.empty() && c.only != Platform()) {
    GTEST_SKIP() << "only on " << c.only;
  }
  SCOPED_TRACE(c.shows);
  fs::path work = MakeTempDir("e2e-" + c.name);
  if (fs::exists(c.dir / "input")) {
    CopyTree(c.dir / "input", work);
  }
  ProgramResult result = RunProgram(c.args, work / c.cwd);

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

// The fault sweep: the whole program over the fake platform, on a small tree that
// takes every step of a run (two articles with tags, one with a title block, a
// picture of two blocks, an attachment): with an output folder of its own that
// exists already, with the pages beside the articles, and with no arguments.
//
// One clean run counts the platform calls. Then each call in turn is failed, and
// each write is cut short (part of it stored, then the volume is full), one run
// per fault. Every run must end as the rules say: with exit status 1 after
// exactly one stop message, the last line on the console, and nothing on the
// console before it but what the clean run had written by then; with no write
// after the fault but that message; and with every source file as it was. A
// fault that the rules swallow lets the run go on to its closing line and exit
// status 0 (or to a stop it brings about later): the rules for those are listed
// below, each with its reason, and the cases they cover are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "convert/batch.h"
#include "io/directory.h"
#include "io/text_stream.h"
#include "support/expected_text.h"
#include "support/fake_platform.h"
#include "support/run_program.h"

// The program's own main (src/main.cpp), renamed for this binary.
int RunTxtsite(int argc, char** argv);

namespace txtsite {
namespace {

using fake::Call;
using fake::Op;
using platform::OsErrorDiskFull;
using platform::OsErrorGenFailure;
using test::Closing;
using test::Printable;

const std::map<std::string, std::string> Sources = {
    {"C:\\web\\src\\Clanek.txt", "Prvni clanek\r\n---\r\nText <foto.jpg>\r\na <navod.doc>.\r\n"},
    {"C:\\web\\src\\Poznamky.txt", "Bez nadpisu\r\n<FOTO.JPG>konec"},
    {"C:\\web\\src\\foto.jpg", std::string(3000, 'j')},
    {"C:\\web\\src\\navod.doc", "navod"},
};

// How a run is started: its command line, and whether the pages go to a folder
// of their own.
struct Scene {
  const char* name;         // the test's name
  const char* commandLine;  // the raw line the program splits
  const char* current;      // the current directory it starts in
  bool outputApart;         // a second argument: the pages go to "out", which exists
};

void PrintTo(const Scene& scene, std::ostream* os) { *os << scene.name; }

const Scene Scenes[] = {
    {"two_folders", "txtsite src out", "C:\\web", true},
    {"pages_beside_the_articles", "txtsite src", "C:\\web", false},
    {"no_arguments_in_the_source_folder", "txtsite", "C:\\web\\src", false},
};

bool IsSource(const Call& call) {
  for (const auto& [path, bytes] : Sources) {
    std::string key = path;
    for (char& ch : key) {
      ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
    }
    if (call.key == key) {
      return true;
    }
  }
  return false;
}

// The stop messages of the run, as the start and end of their line.
const std::vector<std::pair<std::string, std::string>> StopMessages = {
    {"Zadana cesta (", ") neexistuje!"},    {"Soubor ", " nelze otevrit!"},
    {"Nelze zalozit soubor ", ""},          {"Soubor nelze zavrit!", ""},
    {"Chyba pri cteni souboru TXT!", ""},   {"Chyba pri cteni textoveho souboru!", ""},
    {"Chyba pri zapisu HTML souboru!", ""}, {"Nelze otevrit soubor ", ""},
    {"Chyba pri kopirovani souboru ", ""},
};

bool IsStopMessage(const std::string& line) {
  for (const auto& [head, tail] : StopMessages) {
    if (line.size() >= head.size() + tail.size() && line.compare(0, head.size(), head) == 0 &&
        line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> Lines(const std::string& console) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = console.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(console.substr(start, end - start));
  }
  return lines;
}

std::string OpName(Op op) {
  switch (op) {
    case Op::CreateFile: return "CreateFile";
    case Op::ReadFile: return "ReadFile";
    case Op::WriteFile: return "WriteFile";
    case Op::CloseHandle: return "CloseHandle";
    case Op::FindFirstFile: return "FindFirstFile";
    case Op::FindNextFile: return "FindNextFile";
    case Op::FindClose: return "FindClose";
    case Op::CreateDirectory: return "CreateDirectory";
    case Op::SetCurrentDirectory: return "SetCurrentDirectory";
    case Op::GetCurrentDirectory: return "GetCurrentDirectory";
    case Op::StartProcess: return "StartProcess";
    case Op::GetCommandLine: return "GetCommandLine";
    case Op::ExitProcess: return "ExitProcess";
    case Op::IsCharacterDevice: return "IsCharacterDevice";
    case Op::IsStandardHandle: return "IsStandardHandle";
    case Op::GetStdOutput: return "GetStdOutput";
    case Op::CreateFolderAlias: return "CreateFolderAlias";
    case Op::CanEnterDirectory: return "CanEnterDirectory";
    case Op::FolderStaysInside: return "FolderStaysInside";
    default: return "operation " + std::to_string(static_cast<int>(op));
  }
}

// A call as the lists below name it: the operation, its path, and which of the
// calls of that operation on that path it is ("WriteFile <stdout> #3").
std::vector<std::string> Names(const std::vector<Call>& calls) {
  std::map<std::string, int> seen;
  std::vector<std::string> names;
  for (const Call& call : calls) {
    std::string name = OpName(call.op) + (call.path.empty() ? "" : " " + call.path);
    names.push_back(name + " #" + std::to_string(++seen[name]));
  }
  return names;
}

// A call that made or changed something (an attempt that failed did not).
bool ChangedTheDisk(const Call& call) {
  bool changes = call.op == Op::WriteFile || call.op == Op::CreateDirectory ||
                 call.op == Op::CreateFolderAlias ||
                 (call.op == Op::CreateFile && call.disposition != platform::OsOpenExisting);
  return changes && call.ok;
}

struct Outcome {
  int status;                                  // the exit status
  std::string console;                         // standard output
  std::vector<Call> calls;                     // every platform call
  std::map<std::string, std::string> sources;  // the source files afterwards
  int hits;                                    // calls the armed fault decided
};

// Runs the program on a fresh tree after `arm` has scripted its fault.
Outcome RunOnce(const Scene& scene, const std::function<void()>& arm) {
  fake::Reset();
  for (const auto& [path, bytes] : Sources) {
    fake::AddFile(path, bytes);
  }
  if (scene.outputApart) {
    fake::AddDirectory("C:\\web\\out");
  }
  fake::SetCurrentDirectoryText(scene.current);
  // What an earlier run left in the program-wide records; a new process starts so.
  Search = SearchRecord{platform::OsInvalidHandle, 0, 0, {}, {}};
  SearchStatus = 0;
  ArticleSource = ArticlePage = IndexPage = ClosedTextStream;
  // The raw line, as Windows hands it over: argv would be held by main() across
  // the stop, which runs no destructors.
  fake::SetCommandLine(scene.commandLine);
  arm();
  char program[] = "txtsite";
  char* argv[] = {program, nullptr};
  Outcome outcome{};
  outcome.status = fake::RunUntilExit([&argv] { RunTxtsite(1, argv); });
  outcome.console = fake::StdOut();
  outcome.calls = fake::Calls();
  for (const auto& [path, bytes] : Sources) {
    outcome.sources[path] = fake::FileBytes(path);
  }
  outcome.hits = fake::FaultsHit();
  return outcome;
}

// The fault of a run, as the rules below see it.
struct Fault {
  std::string kind;   // "fail" or "cut"
  Call call;          // the call it hits, as the clean run made it
  int consoleWrite;   // a write to standard output: which one, from 1; else 0
  int consoleWrites;  // how many the clean run made
};

// Faults after which the run does not stop at once: the rules swallow them, and
// the run goes on to its closing line and exit status 0, or to a stop that the
// fault brought about later. Each with its reason.
enum class Ends { AtTheClosingLine, WithALaterStop };
struct Swallow {
  Ends ends;
  const char* reason;
  std::function<bool(const Scene&, const Fault&)> covers;
};

const std::vector<Swallow> Swallows = {
    {Ends::AtTheClosingLine,
     "the banner's failure is still pending when the output folder is made quietly, which drops it with its "
     "own",
     [](const Scene& scene, const Fault& fault) {
       return scene.outputApart && fault.consoleWrite >= 1 && fault.consoleWrite <= 3;
     }},
    {Ends::AtTheClosingLine, "the output folder is made quietly, and it exists already",
     [](const Scene&, const Fault& fault) {
       return fault.call.op == Op::CreateDirectory && fault.call.path == "out";
     }},
    {Ends::WithALaterStop,
     "the picture folder is made quietly; the first copy into it then cannot be created, and stops the run",
     [](const Scene&, const Fault& fault) {
       const std::string& path = fault.call.path;
       return fault.call.op == Op::CreateDirectory && path.size() >= 8 &&
              path.substr(path.size() - 8) == "\\OBRAZKY";
     }},
    {Ends::AtTheClosingLine, "a search that has ended is released quietly: nothing observable changes",
     [](const Scene&, const Fault& fault) { return fault.call.op == Op::FindClose; }},
    {Ends::AtTheClosingLine, "nothing takes the error of the closing lines",
     [](const Scene&, const Fault& fault) { return fault.consoleWrite > fault.consoleWrites - 2; }},
};

const Swallow* SwallowOf(const Scene& scene, const Fault& fault) {
  for (const Swallow& swallow : Swallows) {
    if (swallow.covers(scene, fault)) {
      return &swallow;
    }
  }
  return nullptr;
}

// What went against the rules in one run with a fault at call `at`, in the words
// of a failure message; empty when the run ended as it must. shown is what the
// clean run had shown on the console before that call; stop receives the message
// line the run ended with.
std::string Verdict(const Swallow* swallow, const std::vector<std::string>& names, std::size_t at,
                    const Outcome& run, const std::string& shown, std::string* stop) {
  std::vector<std::string> runNames = Names(run.calls);
  if (run.hits != 1) {
    return "the fault hit " + std::to_string(run.hits) + " calls";
  }
  if (runNames.size() <= at ||
      !std::equal(names.begin(), names.begin() + static_cast<long>(at), runNames.begin())) {
    return "the run took another road before the fault";
  }
  std::string problems;
  if (run.sources != Sources) {
    problems += "; a source file changed";
  }
  for (const Call& call : run.calls) {
    if (ChangedTheDisk(call) && IsSource(call)) {
      problems += "; " + OpName(call.op) + " on the source " + call.path;
    }
  }
  int stops = 0;
  for (const std::string& line : Lines(run.console)) {
    stops += IsStopMessage(line) ? 1 : 0;
  }
  if (swallow != nullptr) {
    bool goesOn = swallow->ends == Ends::AtTheClosingLine;
    std::vector<std::string> lines = Lines(run.console);
    if (run.status != (goesOn ? 0 : 1) || stops != (goesOn ? 0 : 1) ||
        (!goesOn && (lines.empty() || !IsStopMessage(lines.back())))) {
      problems += "; swallowed as the rules say, yet exit " + std::to_string(run.status) + " after " +
                  std::to_string(stops) + " stop messages";
    }
    return problems.empty() ? problems : problems.substr(2);
  }
  // Stopped: what the clean run had shown, and one message line, written after
  // the fault as the only write.
  if (run.status != 1) {
    problems += "; exit status " + std::to_string(run.status);
  }
  if (run.console.compare(0, shown.size(), shown) != 0) {
    problems += "; the console before the stop is not the clean run's";
  }
  std::string message = run.console.size() >= shown.size() ? run.console.substr(shown.size()) : std::string();
  if (!(message.size() > 2 && message.find("\r\n") == message.size() - 2 &&
        IsStopMessage(message.substr(0, message.size() - 2)))) {
    problems += "; not one stop message but " + std::to_string(stops) + ": [" + Printable(message) + "]";
  } else {
    *stop = message.substr(0, message.size() - 2);
  }
  std::string writtenAfter;
  for (std::size_t i = at + 1; i < run.calls.size(); ++i) {
    const Call& call = run.calls[i];
    if (call.op == Op::WriteFile && call.key == fake::StdOutName) {
      writtenAfter += std::to_string(call.done) + " ";
    } else if (ChangedTheDisk(call)) {
      problems += "; " + OpName(call.op) + " " + call.path + " after the fault";
    }
  }
  if (writtenAfter != std::to_string(message.size()) + " ") {
    problems += "; console writes after the fault: " + writtenAfter;
  }
  return problems.empty() ? problems : problems.substr(2);
}

class FaultSweep : public testing::TestWithParam<Scene> {};

TEST_P(FaultSweep, EveryFailedCallEndsTheRunAsTheRulesSay) {
  const Scene& scene = GetParam();
  Outcome clean = RunOnce(scene, [] {});
  ASSERT_EQ(0, clean.status) << clean.console;
  ASSERT_GE(clean.console.size(), Closing.size());
  ASSERT_EQ(Closing, clean.console.substr(clean.console.size() - Closing.size()));
  std::vector<std::string> names = Names(clean.calls);
  int consoleWrites = 0;
  for (const Call& call : clean.calls) {
    consoleWrites += call.op == Op::WriteFile && call.key == fake::StdOutName ? 1 : 0;
  }

  int failed = 0;  // calls failed, one run each
  int cut = 0;     // writes cut short, one run each
  std::set<std::string> cannotFail;
  std::map<std::string, int> stopsBy;
  std::map<std::string, std::vector<std::string>> swallowedBy;
  std::string problems;
  std::map<Op, int> ofOp;
  int consoleWrite = 0;
  std::size_t consoleBefore = 0;  // what the clean run had shown before the call
  for (std::size_t at = 0; at < clean.calls.size(); ++at) {
    const Call& target = clean.calls[at];
    int nth = ++ofOp[target.op];
    bool toConsole = target.op == Op::WriteFile && target.key == fake::StdOutName;
    consoleWrite += toConsole ? 1 : 0;
    std::vector<std::pair<std::string, std::function<void()>>> faults = {
        {"fail", [&] { fake::FailCall(target.op, nth, OsErrorGenFailure); }}};
    if (target.op == Op::WriteFile && target.size > 0) {
      faults.push_back(
          {"cut", [&] { fake::ShortWrite(nth, target.size / 2, fake::Repeat::Once, {}, OsErrorDiskFull); }});
    }
    for (const auto& [kind, arm] : faults) {
      std::string name = kind + " " + names[at];
      Outcome run = RunOnce(scene, arm);
      if (run.hits == 0) {
        cannotFail.insert(OpName(target.op));
        continue;
      }
      ++(kind == "cut" ? cut : failed);
      std::string shown = clean.console.substr(0, consoleBefore);
      if (toConsole && kind == "cut") {
        shown += clean.console.substr(consoleBefore, target.size / 2);
      }
      const Swallow* swallow =
          SwallowOf(scene, Fault{kind, target, toConsole ? consoleWrite : 0, consoleWrites});
      std::string stop;
      std::string verdict = Verdict(swallow, names, at, run, shown, &stop);
      if (swallow != nullptr) {
        swallowedBy[swallow->reason].push_back(name);
      } else if (!stop.empty()) {
        ++stopsBy[stop];
      }
      if (!verdict.empty()) {
        problems += name + ": " + verdict + "\n";
      }
    }
    if (toConsole) {
      consoleBefore += target.done;
    }
  }
  EXPECT_EQ("", problems);

  std::printf(
      "%s: calls in the clean run: %zu; calls failed: %d; writes cut short: %d; runs: %d; cannot fail:",
      scene.name, clean.calls.size(), failed, cut, failed + cut + 1);
  for (const std::string& op : cannotFail) {
    std::printf(" %s", op.c_str());
  }
  std::printf("\nstops by message:\n");
  for (const auto& [message, count] : stopsBy) {
    std::printf("  %3d  %s\n", count, message.c_str());
  }
  std::printf("no stop at once:\n");
  for (const auto& [reason, cases] : swallowedBy) {
    std::printf("  %s:\n   ", reason.c_str());
    for (const std::string& name : cases) {
      std::printf(" [%s]", name.c_str());
    }
    std::printf("\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, FaultSweep, testing::ValuesIn(Scenes),
                         [](const testing::TestParamInfo<Scene>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace txtsite

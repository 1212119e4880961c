// The process entry: start-up steps in their order, then the whole run.
#include <string>
#include <vector>

#include "convert/batch.h"
#include "io/text_stream.h"
#include "platform/platform.h"
#include "run/command_line.h"
#include "run/setup.h"

namespace txtsite {
namespace {

// The whole run: set-up, every article, the pictures, the closing line, status 0.
[[noreturn]] void Main() {
  PrepareRun();
  ConvertAllArticles();
  TextWriteLine(ConsoleOut, {});
  TextWriteLine(ConsoleOut, {"Program ukoncen bez chyby..."});
  platform::OsExitProcess(0);
}

}  // namespace
}  // namespace txtsite

int main(int argc, char** argv) {
  using namespace txtsite;
  platform::OsStartProcess();
  ConsoleReady();
  IoError = 0;
  const char* rawLine = platform::OsGetCommandLine();
  if (rawLine != nullptr) {
    TakeArguments(SplitCommandLine(rawLine));
  } else {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
      words.push_back(platform::OsArgument(argv[i]));
    }
    TakeArguments(words);
  }
  Main();
}

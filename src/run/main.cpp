// The process entry: start-up steps in their order, then Main.
#include <string>
#include <vector>

#include "io/text_stream.h"
#include "platform/platform.h"
#include "run/command_line.h"
#include "run/run.h"

int main(int argc, char** argv) {
  using namespace txtsite;
  platform::OsStartProcess();
  ConsoleReady();
  // Drops an error left pending by the steps above, or the first checked operation would stop the
  // run for it.
  IoError = 0;
  const char* rawLine = platform::OsGetCommandLine();
  if (rawLine != nullptr) {
    TakeArguments(SplitCommandLine(rawLine));
  } else {
    // With argc 0 both ends are argv, giving an empty list.
    TakeArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  }
  Main();
}

// Prints what the Windows build makes of its raw command line: the line as
// GetCommandLineA gave it, the number of arguments, then each argument between
// brackets, one per line.
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/command_line.h"

int main() {
  using namespace txtsite;
  const char* line = platform::OsGetCommandLine();
  std::vector<std::string> args = SplitCommandLine(line);
  std::string text = "line [" + std::string(line) + "]\r\n";
  text += std::to_string(args.size()) + "\r\n";
  for (const std::string& arg : args) {
    text += "[" + arg + "]\r\n";
  }
  std::uint32_t done = 0;
  bool written = platform::OsWriteFile(platform::OsGetStdOutput(), text.data(),
                                       static_cast<std::uint32_t>(text.size()), &done);
  platform::OsExitProcess(written && done == text.size() ? 0 : 1);
}

// Splitting a raw command line into arguments, as the Windows build gets it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace txtsite {

// The words after the program's own name. Bytes 1 to 32 separate words; a double
// quote or an apostrophe opens and closes a quoted section (each may stand inside
// the other's), a doubled one is dropped whole, and a backslash is an ordinary byte.
// The line ends at its first NUL or at the end of the text.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace txtsite

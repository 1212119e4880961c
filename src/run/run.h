// Run control as the conversion and the pictures see it: the two folders and the stop.
#pragma once

#include "io/str255.h"

namespace txtsite {

// Holds the folder of the articles and their pictures; set by PrepareRun only.
extern Str255 SourceDir;
// Receives the pages, index.htm and OBRAZKY; set by PrepareRun only.
extern Str255 OutputDir;

// Ends the run at once after a failure line: exit status 1, nothing written out.
[[noreturn]] void StopRun();

}  // namespace txtsite

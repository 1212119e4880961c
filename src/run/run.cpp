// Run control as the conversion and the pictures see it: the two folders and the stop.
#include "run/run.h"

#include "platform/platform.h"

namespace txtsite {

constinit Str255 SourceDir = {};
constinit Str255 OutputDir = {};

void StopRun() {
  // A stopped run must not pass for a good one with the scripts that call it.
  platform::OsExitProcess(1);
}

}  // namespace txtsite

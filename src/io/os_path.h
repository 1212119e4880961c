// The form in which the io layer hands a path to the platform.
#pragma once

#include "io/str255.h"

namespace txtsite {

struct OsPath {
  char Text[256];  // the path, NUL-terminated, every "/" turned into "\"
};

// Paths are built with "\" throughout; a "/" that a user typed means the same.
OsPath OsPathOf(const Str255& path);

}  // namespace txtsite

// Picture collector and copier: every non-article file goes to OBRAZKY in upper case.
#pragma once

#include <cstdint>

#include "io/str255.h"

namespace txtsite {

inline constexpr std::uint16_t CopyBlockSize = 2048;

// Copies every plain file of SourceDir whose extension (at most three bytes after
// the first ".") is not TXT into OutputDir\OBRAZKY. A failure ends the run.
void CollectPictures();

// Copies one file into folder under the upper-cased last component of its path,
// unless the upper-cased path holds ".TXT" or ".HTM". Returns only on success.
void CopyToPictureFolder(const Str255& sourcePath, const Str255& folder);

}  // namespace txtsite

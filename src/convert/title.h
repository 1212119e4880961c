// Title detection: an underlined first line, or else the article's file name.
#pragma once

#include <cstddef>

#include "io/str255.h"

namespace txtsite {

// Reads the first two lines of ArticleSource (always both). When the second holds
// one of the six underline markers, title is the first line and the result is
// true; otherwise title is Search.Name up to its first "." and the result false.
// At most maxLength bytes go into title. A failed read ends the run.
bool DetectTitle(Str255& title, std::size_t maxLength);

}  // namespace txtsite

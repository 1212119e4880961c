// The set-up of a run: the arguments, the two folders from them, the output folders.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "io/str255.h"

namespace txtsite {

// What the run reads of its command line: the count and the first two arguments.
struct ArgumentList {
  std::size_t Count;  // words after the program's own name
  Str255 First;       // argument 1, cut to 255 bytes
  Str255 Second;      // argument 2, cut to 255 bytes
};

extern ArgumentList Arguments;

// Takes the arguments as split at start-up (the program's own name not included).
void TakeArguments(const std::vector<std::string>& words);

// The banner; SourceDir and OutputDir from the arguments or the current directory
// (an empty one stops the run with "Zadana cesta () neexistuje!" before anything is
// made); the output folders made quietly; the source proven to exist, or the run
// stops with "Zadana cesta (...) neexistuje!"; a picture folder that leads out of
// the output folder, or a spelling of it that names another entry, stops it with
// "Nelze zalozit soubor " + that path; one trailing "\" trimmed from each.
void PrepareRun();

// Makes one directory and drops any failure (also one already pending).
void MakeDirQuiet(const Str255& path);

// Returns only if path can be entered (an empty path always can); the current
// directory is the same afterwards. Otherwise prints the missing-path line and stops.
void RequireDirectory(const Str255& path);

}  // namespace txtsite

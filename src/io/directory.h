// Directory services: wildcard walks, making and changing directories.
//
// The walk reports through SearchStatus and never touches IoError; MakeDirectory
// and ChangeDirectory report through IoError and do nothing while it is set.
#pragma once

#include <cstdint>

#include "io/str255.h"
#include "platform/platform.h"

namespace txtsite {

// 0 while the record holds an entry; 18 at the end (or nothing matched), 3 for a
// missing directory, 13 for an invalid pattern, else the platform's code.
extern std::int16_t SearchStatus;

inline constexpr std::uint16_t AttrArchive = 0x20;

struct SearchRecord {
  platform::OsHandle SearchHandle;  // the open platform search; OsInvalidHandle when none
  std::uint16_t Attr;               // the attribute mask asked for
  std::uint32_t ExcludeMask;        // attribute bits that skip an entry: (not Attr) and 0x1E
  Str255 Name;                      // the entry's name, valid while SearchStatus is 0
  platform::OsFindData FindData;    // the entry the platform reported last
};

// The one record, shared by the article walk and then the picture walk.
extern SearchRecord Search;

// Starts a walk over pattern ("directory\wildcard"); an unfinished search held in
// the record is released first. Runs whatever IoError holds.
void FindFirstEntry(const Str255& pattern, std::uint16_t mask, SearchRecord& record);

// The next entry of the walk. Runs whatever IoError holds.
void FindNextEntry(SearchRecord& record);

// Makes one directory. Empty path: nothing. An existing one gives 5, a missing
// parent 3. Pending error: nothing.
void MakeDirectory(const Str255& path);

// Makes path the current directory; a missing one gives 3. Empty path: nothing.
// Pending error: nothing.
void ChangeDirectory(const Str255& path);

// Proves that path is a folder that can be entered; a missing one gives 3. The
// current directory is exactly what it was before. Empty path or pending error:
// nothing.
void TestDirectory(const Str255& path);

// The current directory, at most 255 bytes. Runs whatever IoError holds.
Str255 CurrentDirectory();

}  // namespace txtsite

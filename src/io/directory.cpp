// Directory services: wildcard walks, making and changing directories.
#include "io/directory.h"

#include <cstring>

#include "io/io_error.h"
#include "io/os_path.h"

namespace txtsite {

using namespace platform;

constinit std::int16_t SearchStatus = 0;
// OsInvalidHandle here tells the first FindFirstEntry that there is no earlier search to release.
constinit SearchRecord Search = {OsInvalidHandle, 0, 0, {}, {}};

namespace {

// A pattern that matched nothing and a walk that ran out both become OsErrorNoMoreFiles, so a
// caller has one end code to test.
std::int16_t SearchCode(std::uint32_t code) {
  if (code == OsErrorInvalidParameter) {
    code = OsErrorInvalidData;
  }
  if (code == OsErrorFileNotFound) {
    code = OsErrorNoMoreFiles;
  }
  return static_cast<std::int16_t>(code);
}

// A walk that has ended holds nothing open, though nobody closes it explicitly.
void EndWalk(SearchRecord& record, std::uint32_t code) {
  SearchStatus = SearchCode(code);
  if (record.SearchHandle != OsInvalidHandle) {
    OsFindClose(record.SearchHandle);
    record.SearchHandle = OsInvalidHandle;
  }
}

void Advance(SearchRecord& record) {
  if (!OsFindNextFile(record.SearchHandle, &record.FindData)) {
    EndWalk(record, OsGetLastError());
  }
}

// Passes over entries that carry an excluded bit. At the end Advance sets SearchStatus, which
// stops the loop and leaves Name untouched.
void MatchStep(SearchRecord& record) {
  while (SearchStatus == 0 && (record.FindData.attributes & record.ExcludeMask) != 0) {
    Advance(record);
  }
  if (SearchStatus == 0) {
    // strnlen keeps the scan inside the array should a name fill it without a NUL.
    StrAssign(record.Name, std::string_view(record.FindData.name,
                                            strnlen(record.FindData.name, sizeof(record.FindData.name))));
  }
}

}  // namespace

void FindFirstEntry(const Str255& pattern, std::uint16_t mask, SearchRecord& record) {
  if (record.SearchHandle != OsInvalidHandle) {
    OsFindClose(record.SearchHandle);
  }
  record = SearchRecord{OsInvalidHandle, 0, 0, {}, {}};
  SearchStatus = 0;
  record.Attr = mask;
  // Mask 0x20 gives 0x1E, so an entry with one of those bits is skipped; mask 0x30 gives 0x0E, and
  // bit 0x10 no longer excludes. Bits outside 0x1E never do.
  record.ExcludeMask = ~static_cast<std::uint32_t>(mask) & 0x1E;
  char text[256];
  std::memcpy(text, pattern.Bytes, pattern.Length);
  text[pattern.Length] = '\0';
  record.SearchHandle = OsFindFirstFile(text, &record.FindData);
  if (record.SearchHandle == OsInvalidHandle) {
    EndWalk(record, OsGetLastError());
    return;
  }
  MatchStep(record);
}

void FindNextEntry(SearchRecord& record) {
  // Advance sets the status only on failure, so it must be cleared before MatchStep reads it.
  SearchStatus = 0;
  // EndWalk dropped the handle, so asking again after the end repeats the end code without a
  // platform call.
  if (record.SearchHandle == OsInvalidHandle) {
    SearchStatus = OsErrorNoMoreFiles;
    return;
  }
  Advance(record);
  MatchStep(record);
}

void MakeDirectory(const Str255& path) {
  if (path.Length == 0 || IoError != 0) {
    return;
  }
  if (!OsCreateDirectory(OsPathOf(path).Text)) {
    RecordPlatformFailure();
  }
}

namespace {

// A missing folder is a path not found, whatever the system says of its last part.
void FolderStep(const Str255& path, bool (*step)(const char*)) {
  if (path.Length == 0 || IoError != 0) {
    return;
  }
  if (!step(OsPathOf(path).Text)) {
    RecordPlatformFailure();
    // The check at the top let only a clear IoError through, so this code comes from the step just
    // tried.
    if (IoError == OsErrorFileNotFound) {
      IoError = OsErrorPathNotFound;
    }
  }
}

}  // namespace

void ChangeDirectory(const Str255& path) { FolderStep(path, platform::OsSetCurrentDirectory); }

void TestDirectory(const Str255& path) { FolderStep(path, platform::OsCanEnterDirectory); }

Str255 CurrentDirectory() {
  char buffer[260];
  std::uint32_t length = OsGetCurrentDirectory(sizeof(buffer), buffer);
  // A length that reaches the buffer size means the path did not fit, and the result is then
  // empty. Up to 259 bytes fit, of which StrAssign keeps the first 255.
  if (length >= sizeof(buffer)) {
    length = 0;
  }
  Str255 current;
  StrAssign(current, std::string_view(buffer, length));
  return current;
}

}  // namespace txtsite

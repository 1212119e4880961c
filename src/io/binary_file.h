// Binary files: unbuffered block I/O for the picture copier.
//
// Each block operation is one platform call into or out of the caller's buffer.
// While IoError is set every operation does nothing and reports 0 bytes.
#pragma once

#include <cstdint>

#include "io/str255.h"
#include "platform/platform.h"

namespace txtsite {

enum class BinaryMode { Closed, ReadWrite };

struct BinaryFile {
  platform::OsHandle Handle;  // the open file; OsInvalidHandle while Closed
  BinaryMode Mode;            // a file opened or created here is ReadWrite
  Str255 Path;                // the path given when it was opened
  std::uint32_t RecordSize;   // the unit of all counts: 1, so counts are bytes
};

inline constexpr BinaryFile ClosedBinaryFile = {platform::OsInvalidHandle, BinaryMode::Closed, {}, 1};

// Opens an existing file, unshared, asking for write access too: a file that may
// not be written cannot be opened. Failure: IoError, file Closed.
void BinaryOpenRead(BinaryFile& file, const Str255& path);

// As BinaryOpenRead, but makes the file or empties an existing one. A file that
// an earlier BinaryCreate of this run made or emptied is refused and left whole:
// one copy must not replace another.
void BinaryCreate(BinaryFile& file, const Str255& path);

// Bytes read into buffer (fewer than count is no error; 0 at the end).
std::uint16_t BinaryReadBlock(BinaryFile& file, void* buffer, std::uint16_t count);

// Bytes written from buffer; a short write sets nothing by itself.
std::uint16_t BinaryWriteBlock(BinaryFile& file, const void* buffer, std::uint16_t count);

// Closes the file; closing a Closed file sets 103. Pending error: nothing.
void BinaryClose(BinaryFile& file);

}  // namespace txtsite

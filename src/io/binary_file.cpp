// Binary files: unbuffered block I/O for the picture copier.
#include "io/binary_file.h"

#include "io/io_error.h"
#include "io/os_path.h"

namespace txtsite {

using namespace platform;

namespace {

// The file is reset first and turns ReadWrite only once a handle is in hand, so each early return
// leaves it Closed. The reset forgets a handle held before, so a file still open must be closed
// first.
void Open(BinaryFile& file, const Str255& path, std::uint32_t disposition) {
  file = ClosedBinaryFile;
  file.Path = path;
  if (IoError != 0) {
    return;
  }
  file.RecordSize = 1;
  OsHandle handle = OsCreateFile(OsPathOf(path).Text, OsGenericRead | OsGenericWrite, disposition);
  if (handle == OsInvalidHandle) {
    RecordPlatformFailure();
    return;
  }
  file.Handle = handle;
  file.Mode = BinaryMode::ReadWrite;
}

// False while an error is pending, and for a Closed file (which sets 103).
bool ReadyForBlock(BinaryFile& file) {
  if (IoError != 0) {
    return false;
  }
  if (file.Mode == BinaryMode::Closed) {
    IoError = IoNotOpen;
    return false;
  }
  return true;
}

}  // namespace

void BinaryOpenRead(BinaryFile& file, const Str255& path) { Open(file, path, OsOpenExisting); }

void BinaryCreate(BinaryFile& file, const Str255& path) { Open(file, path, OsCreateAlwaysOnce); }

std::uint16_t BinaryReadBlock(BinaryFile& file, void* buffer, std::uint16_t count) {
  if (!ReadyForBlock(file)) {
    return 0;
  }
  std::uint32_t done = 0;
  // A broken pipe counts as the end of the data: IoError stays clear and the caller sees only the
  // byte count.
  if (!OsReadFile(file.Handle, buffer, count * file.RecordSize, &done) &&
      OsGetLastError() != OsErrorBrokenPipe) {
    RecordPlatformFailure();
  }
  return static_cast<std::uint16_t>(done / file.RecordSize);
}

std::uint16_t BinaryWriteBlock(BinaryFile& file, const void* buffer, std::uint16_t count) {
  if (!ReadyForBlock(file)) {
    return 0;
  }
  std::uint32_t done = 0;
  if (!OsWriteFile(file.Handle, buffer, count * file.RecordSize, &done)) {
    RecordPlatformFailure();
  }
  // If the platform accepts 600 of 1000 bytes, the result is 600 with IoError still 0, so only
  // comparing it with count shows the shortfall.
  return static_cast<std::uint16_t>(done / file.RecordSize);
}

void BinaryClose(BinaryFile& file) {
  // While an error is pending the handle stays open; the error must be taken before this call can
  // release it.
  if (IoError != 0) {
    return;
  }
  if (file.Mode == BinaryMode::Closed) {
    IoError = IoNotOpen;
    return;
  }
  if (!OsIsCharacterDevice(file.Handle) && !OsCloseHandle(file.Handle)) {
    RecordPlatformFailure();
  }
  // Done even when the platform's close failed, so a second call cannot close the same handle
  // again.
  file.Mode = BinaryMode::Closed;
  file.Handle = OsInvalidHandle;
}

}  // namespace txtsite

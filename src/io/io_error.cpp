// The pending-error slot and the turn of platform codes into its codes.
#include "io/io_error.h"

#include "platform/platform.h"

namespace txtsite {

using namespace platform;

constinit std::uint16_t IoError = 0;

std::uint16_t MapPlatformError(std::uint32_t code) {
  if (code >= OsErrorWriteProtect && code <= OsErrorGenFailure) {
    return static_cast<std::uint16_t>(code + 131);
  }
  if (code == OsErrorSharingViolation || code == OsErrorDirNotEmpty || code == OsErrorAlreadyExists) {
    return static_cast<std::uint16_t>(OsErrorAccessDenied);
  }
  return static_cast<std::uint16_t>(code & 0xFFFF);
}

void RecordPlatformFailure() { IoError = MapPlatformError(OsGetLastError()); }

}  // namespace txtsite

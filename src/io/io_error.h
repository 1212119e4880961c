// The pending-error slot: the first failure of an io operation, kept until taken.
//
// Platform failures enter only through RecordPlatformFailure (MapPlatformError of
// the platform's last code), plus the few codes the io layer sets itself; only
// TakeIoError reads the slot, and it clears it.
#pragma once

#include <cstdint>

namespace txtsite {

// The pending error: 0 for none, else the code of the first failure not yet taken.
extern std::uint16_t IoError;

// A platform failure code as IoError: 19..31 -> +131; 32, 145, 183 -> 5; else itself.
std::uint16_t MapPlatformError(std::uint32_t code);

// IoError := MapPlatformError of the platform's last failure code.
void RecordPlatformFailure();

// Returns IoError and clears it. The only way the slot is read.
inline std::uint16_t TakeIoError() {
  std::uint16_t code = IoError;
  IoError = 0;
  return code;
}

// Codes the io layer sets itself.
inline constexpr std::uint16_t IoWriteOutIncomplete = 101;
inline constexpr std::uint16_t IoNotOpen = 103;
inline constexpr std::uint16_t IoNotOpenForReading = 104;
inline constexpr std::uint16_t IoNotOpenForWriting = 105;

}  // namespace txtsite

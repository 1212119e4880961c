// Names at the POSIX seam: the program's strings are windows-1250, the file
// system's names UTF-8. Only posix.cpp (and its tests) include this; it stands
// where Windows's "A" functions stand over a Unicode file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace txtsite::platform {

// A name, folder or argument from the system, in the code page. A character the
// code page lacks, a control character (U+0001..U+001F) and each byte that is no
// part of valid UTF-8 come up as "?", one per UTF-16 code unit or byte: never a
// look-alike, which could turn a name into a path.
std::string NameUp(std::string_view utf8);

// A path for the system: the separators "\" and "/" become "/", the rest UTF-8.
// False (the caller answers ERROR_INVALID_NAME) for a path that holds "?" or "*",
// which Windows refuses and which is how a name the code page could not hold came
// up, or one of the five bytes windows-1250 leaves undefined.
bool PathDown(std::string_view path, std::string& native);

// Console bytes as a UTF-8 terminal shows them (the five undefined bytes as "?").
void ConsoleUp(std::string_view bytes, std::string& utf8);

// The order an NTFS folder lists two names in, given as they are on disk: by
// their characters (a byte that is no part of valid UTF-8 as U+FFFD) upper-cased
// one to one, as UTF-16 code units; ties by the raw bytes.
bool ListsBefore(const char* a, const char* b);

// An ASCII letter in upper case; any other byte or character as it is.
constexpr std::uint32_t UpperAscii(std::uint32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Unicode's simple upper case of a character (itself where it has none).
std::uint32_t SimpleUpperOf(std::uint32_t point);

}  // namespace txtsite::platform

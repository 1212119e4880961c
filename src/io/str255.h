// Str255: the byte string of at most 255 bytes that holds every path, line and name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace txtsite {

struct Str255 {
  std::uint8_t Length;  // number of bytes in use, 0 to 255
  char Bytes[255];      // the text; bytes past Length are undefined
};

// The 255-byte cut: assigning or appending keeps the first 255 bytes and drops
// the rest without notice. Only the start of a source walk also counts bytes,
// to refuse a wildcard that would be cut.
void StrAssign(Str255& str, std::string_view text);
void StrAppend(Str255& str, std::string_view text);

// A Str255 of the pieces joined left to right, cut to 255 bytes.
Str255 StrJoin(std::initializer_list<std::string_view> pieces);

std::string_view StrView(const Str255& str);

// "a" to "z" become "A" to "Z"; every other byte, 128 and up included, stays.
void StrUpperCase(Str255& str);

// True when at least one of the needles occurs anywhere in text.
bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> needles);

}  // namespace txtsite

// Str255: the 255-byte cut, upper-casing and the contains-any test.
#include "io/str255.h"

#include <algorithm>
#include <cstring>

namespace txtsite {

void StrAssign(Str255& str, std::string_view text) {
  str.Length = 0;
  StrAppend(str, text);
}

void StrAppend(Str255& str, std::string_view text) {
  std::size_t room = sizeof(str.Bytes) - str.Length;
  std::size_t taken = std::min(room, text.size());
  if (taken > 0) {
    std::memcpy(str.Bytes + str.Length, text.data(), taken);
  }
  str.Length = static_cast<std::uint8_t>(str.Length + taken);
}

Str255 StrJoin(std::initializer_list<std::string_view> pieces) {
  Str255 joined;
  joined.Length = 0;
  for (std::string_view piece : pieces) {
    StrAppend(joined, piece);
  }
  return joined;
}

std::string_view StrView(const Str255& str) { return std::string_view(str.Bytes, str.Length); }

void StrUpperCase(Str255& str) {
  for (std::size_t i = 0; i < str.Length; ++i) {
    if (str.Bytes[i] >= 'a' && str.Bytes[i] <= 'z') {
      str.Bytes[i] = static_cast<char>(str.Bytes[i] - 32);
    }
  }
}

bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> needles) {
  for (std::string_view needle : needles) {
    if (text.find(needle) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace txtsite

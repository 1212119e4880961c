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

namespace {

// Eight bytes at once: each of "a" to "z" loses its 32, every other byte stays.
// Each byte's low seven bits are compared by adding to them, which cannot carry
// into the next byte; the top bit keeps the bytes of 128 and up out.
std::uint64_t UpperCased(std::uint64_t word) {
  constexpr std::uint64_t Ones = 0x0101010101010101;
  constexpr std::uint64_t Tops = 0x80 * Ones;
  std::uint64_t low = word & ~Tops;
  std::uint64_t fromA = low + (0x80 - 'a') * Ones;
  std::uint64_t pastZ = low + (0x80 - 'z' - 1) * Ones;
  std::uint64_t lower = fromA & ~pastZ & ~word & Tops;
  return word ^ (lower >> 2);
}

}  // namespace

void StrUpperCase(Str255& str) {
  // No branch on the bytes themselves: names of mixed case cost no mispredictions.
  std::size_t length = str.Length;
  if (length < sizeof(std::uint64_t)) {
    for (std::size_t i = 0; i < length; ++i) {
      unsigned char byte = static_cast<unsigned char>(str.Bytes[i]);
      unsigned char lower = static_cast<unsigned char>(byte - 'a') < 26 ? 32 : 0;
      str.Bytes[i] = static_cast<char>(byte ^ lower);
    }
    return;
  }
  std::uint64_t word;
  std::size_t i = 0;
  for (; i + sizeof word <= length; i += sizeof word) {
    std::memcpy(&word, str.Bytes + i, sizeof word);
    word = UpperCased(word);
    std::memcpy(str.Bytes + i, &word, sizeof word);
  }
  // The last eight bytes whole: those already upper-cased stay as they are.
  if (i < length) {
    std::memcpy(&word, str.Bytes + length - sizeof word, sizeof word);
    word = UpperCased(word);
    std::memcpy(str.Bytes + length - sizeof word, &word, sizeof word);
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

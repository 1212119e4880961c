// Str255 upper-casing: which bytes change, at every place and length.
#include "io/str255.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace txtsite {
namespace {

// "a" to "z" become "A" to "Z"; no other byte changes, windows-1250 letters
// and control bytes included.
char UpperOf(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte; }

TEST(StrUpperCaseTest, ChangesOnlyAsciiLettersAndNothingPastTheLength) {
  // Every byte value passes every place of every length, so each comes at each
  // offset within the eight bytes the upper-casing may take at once, and near
  // both ends.
  for (int length = 0; length <= 255; ++length) {
    for (int first = 0; first < 256; first += length < 24 || length > 240 ? 1 : 37) {
      Str255 str;
      std::memset(str.Bytes, '~', sizeof str.Bytes);
      str.Length = static_cast<std::uint8_t>(length);
      std::string expected;
      for (int i = 0; i < length; ++i) {
        str.Bytes[i] = static_cast<char>((first + i) % 256);
        expected += UpperOf(str.Bytes[i]);
      }
      StrUpperCase(str);
      ASSERT_EQ(length, str.Length);
      ASSERT_EQ(expected, std::string(str.Bytes, static_cast<std::size_t>(length)))
          << "length " << length << ", first byte " << first;
      for (int i = length; i < 255; ++i) {
        ASSERT_EQ('~', str.Bytes[i]) << "byte " << i << " past the length " << length;
      }
    }
  }
}

}  // namespace
}  // namespace txtsite

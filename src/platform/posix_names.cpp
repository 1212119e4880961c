// windows-1250 <-> UTF-8 for the POSIX backend, and the NTFS listing order.
//
// One table of the code page, written by make-names-tables.py from Unicode's
// mapping and held against glibc's iconv in the tests, serves every direction.
// iconv itself is not used at run time: it tells a byte that is no UTF-8 from a
// character the code page lacks only by a second decoding of our own, it needs
// its conversion modules installed (absent in many small containers and static
// builds, where the program would lose every name), and other systems' iconv
// spell and map the code page differently.
#include "platform/posix_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace txtsite::platform {
namespace {

#include "platform/names_tables.inc"

struct CodePageByte {
  std::uint16_t point;  // a character the code page holds, from U+0080 up
  unsigned char byte;   // its byte
};

// The table the other way round, by character, made at compile time.
constexpr std::size_t DefinedHighBytes = 123;
constexpr std::array<CodePageByte, DefinedHighBytes> ByCharacter = [] {
  std::array<CodePageByte, DefinedHighBytes> list{};
  std::size_t count = 0;
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    std::uint16_t point = Windows1250High[byte - 0x80];
    if (point == 0) {
      continue;
    }
    std::size_t at = count++;
    while (at > 0 && list[at - 1].point > point) {
      list[at] = list[at - 1];
      --at;
    }
    list[at] = {point, static_cast<unsigned char>(byte)};
  }
  return list;
}();

// The code page's byte for a character from U+0080 up; 0 when it has none.
unsigned char CodePageByteOf(std::uint32_t point) {
  auto found = std::lower_bound(ByCharacter.begin(), ByCharacter.end(), point,
                                [](const CodePageByte& entry, std::uint32_t p) { return entry.point < p; });
  return found != ByCharacter.end() && found->point == point ? found->byte : 0;
}

// The length of the valid UTF-8 sequence at bytes (RFC 3629: no overlong forms,
// no surrogates, nothing beyond U+10FFFF) and its character; 0 when there is none.
std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t left, std::uint32_t& point) {
  unsigned char lead = bytes[0];
  std::size_t length;
  std::uint32_t lowest;
  if (lead < 0x80) {
    point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80, point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800, point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000, point = lead & 0x07;
  } else {
    return 0;
  }
  if (left < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) {
      return 0;
    }
    point = (point << 6) | (bytes[i] & 0x3F);
  }
  if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

void AppendUtf8(std::string& out, std::uint32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// Walks a name on disk as the UTF-16 code units of its upper-cased characters.
struct UnitCursor {
  const unsigned char* at;  // the next byte to decode
  std::size_t left;         // bytes from at to the end of the name
  std::int32_t low;         // the second unit of a surrogate pair still to give, or -1
};

// The next code unit, or -1 at the end of the name.
std::int32_t NextUnit(UnitCursor& cursor) {
  if (cursor.low >= 0) {
    std::int32_t unit = cursor.low;
    cursor.low = -1;
    return unit;
  }
  if (cursor.left == 0) {
    return -1;
  }
  // Most names are ASCII: a byte below 128 is its own character.
  if (unsigned char byte = *cursor.at; byte < 0x80) {
    ++cursor.at;
    --cursor.left;
    return static_cast<std::int32_t>(UpperAscii(byte));
  }
  std::uint32_t point;
  std::size_t length = DecodeUtf8(cursor.at, cursor.left, point);
  if (length == 0) {
    point = 0xFFFD;
    length = 1;
  }
  cursor.at += length;
  cursor.left -= length;
  point = SimpleUpperOf(point);
  if (point > 0xFFFF) {
    point -= 0x10000;
    cursor.low = static_cast<std::int32_t>(0xDC00 | (point & 0x3FF));
    return static_cast<std::int32_t>(0xD800 | (point >> 10));
  }
  return static_cast<std::int32_t>(point);
}

}  // namespace

std::uint32_t SimpleUpperOf(std::uint32_t point) {
  if (point < 0x80) {
    return UpperAscii(point);
  }
  const auto* end = SimpleUpper + SimpleUpperCount;
  const auto* found = std::lower_bound(
      SimpleUpper, end, point, [](const std::uint32_t(&pair)[2], std::uint32_t p) { return pair[0] < p; });
  return found != end && (*found)[0] == point ? (*found)[1] : point;
}

std::string NameUp(std::string_view utf8) {
  std::string name;
  name.reserve(utf8.size());
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  for (std::size_t at = 0; at < utf8.size();) {
    if (unsigned char byte = bytes[at]; byte >= 0x20 && byte < 0x80) {
      name += static_cast<char>(byte);  // the common case, an ASCII character shown as it is
      ++at;
      continue;
    }
    std::uint32_t point;
    std::size_t length = DecodeUtf8(bytes + at, utf8.size() - at, point);
    if (length == 0) {
      name += '?';
      ++at;
      continue;
    }
    at += length;
    if (point >= 0x01 && point <= 0x1F) {
      name += '?';
    } else if (point < 0x80) {
      name += static_cast<char>(point);
    } else if (unsigned char byte = CodePageByteOf(point); byte != 0) {
      name += static_cast<char>(byte);
    } else {
      name.append(point > 0xFFFF ? 2 : 1, '?');
    }
  }
  return name;
}

bool PathDown(std::string_view path, std::string& native) {
  native.clear();
  native.reserve(path.size());
  // The bytes that stay as they are go on a run at a time.
  std::size_t runStart = 0;
  for (std::size_t at = 0; at < path.size(); ++at) {
    unsigned char byte = static_cast<unsigned char>(path[at]);
    if (byte < 0x80 && byte != '?' && byte != '*' && byte != '\\') {
      continue;
    }
    native.append(path.data() + runStart, at - runStart);
    runStart = at + 1;
    if (byte == '?' || byte == '*') {
      return false;
    }
    if (byte == '\\') {
      native += '/';
    } else if (std::uint16_t point = Windows1250High[byte - 0x80]; point != 0) {
      AppendUtf8(native, point);
    } else {
      return false;
    }
  }
  native.append(path.data() + runStart, path.size() - runStart);
  return true;
}

void ConsoleUp(std::string_view bytes, std::string& utf8) {
  utf8.clear();
  utf8.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    if (byte < 0x80) {
      utf8 += static_cast<char>(byte);
    } else if (std::uint16_t point = Windows1250High[byte - 0x80]; point != 0) {
      AppendUtf8(utf8, point);
    } else {
      utf8 += '?';
    }
  }
}

bool ListsBefore(const char* a, const char* b) {
  const unsigned char* atA = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* atB = reinterpret_cast<const unsigned char*>(b);
  // While both stand on ASCII, each byte is one unit, the byte upper-cased; a
  // name's closing 0 is below every unit, as its end is.
  while (*atA < 0x80 && *atB < 0x80) {
    std::uint32_t ua = UpperAscii(*atA);
    std::uint32_t ub = UpperAscii(*atB);
    if (ua != ub) {
      return ua < ub;
    }
    if (ua == 0) {
      return std::strcmp(a, b) < 0;
    }
    ++atA;
    ++atB;
  }
  UnitCursor x{atA, std::strlen(reinterpret_cast<const char*>(atA)), -1};
  UnitCursor y{atB, std::strlen(reinterpret_cast<const char*>(atB)), -1};
  for (;;) {
    std::int32_t ux = NextUnit(x);
    std::int32_t uy = NextUnit(y);
    if (ux != uy) {
      return ux < uy;
    }
    if (ux < 0) {
      break;
    }
  }
  return std::strcmp(a, b) < 0;
}

}  // namespace txtsite::platform

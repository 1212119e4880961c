// Article body converter: the article's bytes become its page's body.
#include "convert/body.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "convert/batch.h"
#include "convert/page.h"
#include "run/checked.h"

namespace txtsite {

namespace {

constexpr unsigned char Tab = 9;
constexpr unsigned char Lf = 10;
constexpr unsigned char Cr = 13;
constexpr unsigned char Space = 32;
constexpr unsigned char TagOpen = '<';
constexpr unsigned char TagClose = '>';
constexpr unsigned char EndOfTextByte = EndOfText;

// Outside a tag, the bytes that go to the page as they are: all but TAB, LF, CR,
// byte 26, the space and "<"; and the space itself unless a space came before it.
// Indexed by whether the byte before was a space, then by the byte.
constexpr std::array<std::array<bool, 256>, 2> PassesThrough = [] {
  std::array<std::array<bool, 256>, 2> table{};
  for (std::array<bool, 256>& afterByte : table) {
    afterByte.fill(true);
    for (unsigned char special : {Tab, Lf, Cr, EndOfTextByte, TagOpen}) {
      afterByte[special] = false;
    }
  }
  table[1][Space] = false;
  return table;
}();

// Sixteen bytes side by side, for finding where a run of plain text ends; the
// compiler maps them onto vector registers where the processor has them.
typedef unsigned char Lanes __attribute__((vector_size(16)));

// The first lane whose byte is set, of sixteen lanes seen as two halves in memory
// order (some lane is set).
std::size_t FirstMarkedLane(const std::uint64_t (&halves)[2]) {
  std::size_t half = halves[0] != 0 ? 0 : 1;
  int bit = std::endian::native == std::endian::little ? std::countr_zero(halves[half])
                                                       : std::countl_zero(halves[half]);
  return half * 8 + static_cast<std::size_t>(bit) / 8;
}

// Marks the lanes whose byte might not go to the page as it is, a few more than
// do: every control byte, "<", and a space after a space; before holds, lane by
// lane, the byte read just before. One compare for the control bytes stands for
// four, and the table settles the few marked that pass.
auto StopLanes(const unsigned char* here, const unsigned char* before) {
  Lanes bytes;
  Lanes previous;
  std::memcpy(&bytes, here, sizeof bytes);
  std::memcpy(&previous, before, sizeof previous);
  constexpr unsigned char LastControl = 31;
  static_assert(Tab <= LastControl && Lf <= LastControl && Cr <= LastControl &&
                EndOfTextByte <= LastControl);
  return (bytes <= LastControl) | (bytes == TagOpen) | ((bytes == Space) & (previous == Space));
}

// How many of the bytes, read one by one from here, would each go to the page as
// it is; afterSpace says whether the byte read before the first was a space.
std::size_t PlainRunLength(const unsigned char* bytes, std::size_t count, bool afterSpace) {
  if (count == 0 || !PassesThrough[afterSpace][bytes[0]]) {
    return 0;
  }
  // From the second byte on, the byte before is in the run too: sixteen bytes and
  // the sixteen that precede them one by one are tested at once, as the table would.
  std::size_t length = 1;
  if (count <= sizeof(Lanes)) {
    while (length < count && PassesThrough[bytes[length - 1] == Space][bytes[length]]) {
      ++length;
    }
    return length;
  }
  while (length + sizeof(Lanes) <= count) {
    auto stops = StopLanes(bytes + length, bytes + length - 1);
    std::uint64_t halves[2];
    std::memcpy(halves, &stops, sizeof halves);
    if ((halves[0] | halves[1]) == 0) {
      length += sizeof(Lanes);
      continue;
    }
    length += FirstMarkedLane(halves);
    if (!PassesThrough[bytes[length - 1] == Space][bytes[length]]) {
      return length;
    }
    ++length;  // a control byte that passes
  }
  // The last sixteen bytes are taken whole, leaving out the lanes already passed.
  constexpr Lanes LaneIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const std::size_t start = count - sizeof(Lanes);
  while (length < count) {
    auto stops = StopLanes(bytes + start, bytes + start - 1) &
                 (LaneIndex >= static_cast<unsigned char>(length - start));
    std::uint64_t halves[2];
    std::memcpy(halves, &stops, sizeof halves);
    if ((halves[0] | halves[1]) == 0) {
      return count;
    }
    length = start + FirstMarkedLane(halves);
    if (!PassesThrough[bytes[length - 1] == Space][bytes[length]]) {
      return length;
    }
    ++length;
  }
  return length;
}

// How many of the bytes a tag collects before its ">" or a byte 26.
std::size_t TagRunLength(const unsigned char* bytes, std::size_t count) {
  std::size_t length = 0;
  while (length < count && bytes[length] != TagClose && bytes[length] != EndOfText) {
    ++length;
  }
  return length;
}

// The extensions that make a tag a picture, anywhere in its upper-cased name.
constexpr std::array<std::string_view, 6> PictureExtensions = {".BMP", ".JPG", ".GIF",
                                                               ".PNG", ".TGA", ".PCX"};

std::uint32_t FourBytes(const char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether any of the extensions occurs in name. Each begins with its ".", so only
// the places of a "." need a look, four bytes at a time.
bool NamesAPicture(std::string_view name) {
  for (std::size_t dot = name.find('.'); dot != std::string_view::npos && dot + 4 <= name.size();
       dot = name.find('.', dot + 1)) {
    std::uint32_t here = FourBytes(name.data() + dot);
    for (std::string_view extension : PictureExtensions) {
      if (here == FourBytes(extension.data())) {
        return true;
      }
    }
  }
  return false;
}

void FinishTag(Str255& tagBuffer) {
  StrUpperCase(tagBuffer);
  if (NamesAPicture(StrView(tagBuffer))) {
    WritePicture(tagBuffer);
  } else {
    WriteAttachmentLink(ArticlePage, StrJoin({"Obrazky\\", StrView(tagBuffer)}));
  }
  OpenParagraph(ArticlePage);
  tagBuffer.Length = 0;
}

}  // namespace

void ConvertBody() {
  bool inTag = false;
  Str255 tagBuffer;
  tagBuffer.Length = 0;
  unsigned char currentByte = 0;
  unsigned char previousByte = 0;
  do {
    // The bytes already in the article's buffer that need no decision of their own
    // go on in one step: text to the page as the single-byte writes would take it,
    // a tag's name into the tag buffer. Only the last of them matters to the step
    // after, as the byte before it. A byte that ends such a run inside the buffer
    // is the next byte, known already to need its decision.
    previousByte = currentByte;
    bool decided = false;
    std::size_t available = TextBufferedCount(ArticleSource);
    if (available > 0) {
      const unsigned char* run = TextBufferedBytes(ArticleSource);
      std::size_t length = inTag ? TagRunLength(run, available)
                                 : PlainRunLength(run, available, currentByte == Space);
      if (length > 0) {
        TextTakeBuffered(ArticleSource, length);
        if (inTag) {
          StrAppend(tagBuffer, std::string_view(reinterpret_cast<const char*>(run), length));
        } else {
          WriteCharsChecked(ArticlePage, run, length);
        }
        previousByte = run[length - 1];
      }
      if (length < available) {
        currentByte = run[length];
        TextTakeBuffered(ArticleSource, 1);
        decided = true;
      }
    }
    if (!decided) {
      currentByte = ReadCharChecked(ArticleSource);
    }
    if (inTag) {
      if (currentByte == TagClose) {
        FinishTag(tagBuffer);
        inTag = false;
      } else if (currentByte != EndOfText) {
        char collected = static_cast<char>(currentByte);
        StrAppend(tagBuffer, std::string_view(&collected, 1));
      }
      continue;
    }
    // One table look-up, with no branch on the space itself, keeps prose on a path
    // the processor predicts; the switch below settles the bytes it stops. A byte
    // that ended a run is already known not to pass, so it skips the look-up.
    if (!decided && PassesThrough[previousByte == Space][currentByte]) {
      WriteCharChecked(ArticlePage, currentByte);
      continue;
    }
    switch (currentByte) {
      case Tab: PutText(ArticlePage, "&nbsp;&nbsp;&nbsp;&nbsp;"); break;
      case Cr:
        // A CR right after ">" ends a line whose paragraph a tag has just opened.
        if (previousByte != TagClose) {
          CloseParagraph(ArticlePage);
          OpenParagraph(ArticlePage);
        }
        // The LF of a CR LF does nothing but stand as the byte before the next.
        if (TextBufferedCount(ArticleSource) > 0 && *TextBufferedBytes(ArticleSource) == Lf) {
          TextTakeBuffered(ArticleSource, 1);
          currentByte = Lf;
        }
        break;
      case Space:  // a space after a space: the table passed every other
        PutText(ArticlePage, "&nbsp;");
        break;
      case TagOpen:
        CloseParagraph(ArticlePage);
        inTag = true;
        break;
      default:  // LF, and byte 26, which ends the loop
        break;
    }
  } while (currentByte != EndOfText);
  CloseParagraph(ArticlePage);
  EndPage(ArticlePage);
}

}  // namespace txtsite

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
// order (some lane is set). The half is picked by masking, not by a branch or an
// index, so that it costs no misprediction and the halves stay in registers; the
// bit set at the far end of it makes the count certain to stop within it.
std::size_t FirstMarkedLane(const std::uint64_t (&halves)[2]) {
  std::uint64_t inSecond = halves[0] == 0;
  std::uint64_t half = halves[0] | (halves[1] & (0 - inSecond));
  int bit = std::endian::native == std::endian::little ? std::countr_zero(half | std::uint64_t{1} << 63)
                                                       : std::countl_zero(half | 1);
  return static_cast<std::size_t>(inSecond * 8 + static_cast<std::uint64_t>(bit) / 8);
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

// Sixteen bytes from one place to another, as the vector registers move them.
void CopyLanes(unsigned char* to, const unsigned char* from) {
  Lanes bytes;
  std::memcpy(&bytes, from, sizeof bytes);
  std::memcpy(to, &bytes, sizeof bytes);
}

// How many of the count bytes (at least one), read one by one from here, would
// each go to the page as it is; afterSpace says whether the byte read before the
// first was a space. Each of them is put at the same place from copy on as well.
// Sixteen bytes are tested and copied at a time, so up to fifteen bytes past the
// count are read and written over too: both places need that much slack.
std::size_t CopyPlainRun(const unsigned char* bytes, std::size_t count, bool afterSpace,
                         unsigned char* copy) {
  if (!PassesThrough[afterSpace][bytes[0]]) {
    return 0;
  }
  copy[0] = bytes[0];
  // From the second byte on, the byte before is in the run too: sixteen bytes and
  // the sixteen that precede them one by one are tested at once, as the table would.
  // A lane past the count may be marked by whatever lies there; it ends the run at
  // the count all the same.
  std::size_t length = 1;
  while (length < count) {
    auto stops = StopLanes(bytes + length, bytes + length - 1);
    CopyLanes(copy + length, bytes + length);
    std::uint64_t halves[2];
    std::memcpy(halves, &stops, sizeof halves);
    if ((halves[0] | halves[1]) == 0) {
      length += sizeof(Lanes);
      continue;
    }
    length += FirstMarkedLane(halves);
    if (length >= count) {
      break;
    }
    if (!PassesThrough[bytes[length - 1] == Space][bytes[length]]) {
      return length;
    }
    ++length;  // a control byte that passes
  }
  return count;
}

// Takes the run of plain bytes at the start of the article's buffered bytes and
// writes it to the page, as single-byte reads and writes would; gives its length.
// While the bytes only join the page's buffer, they are put there as they are
// tested; the byte at which a write-out is due goes on its own, by the checked
// write, and the run goes on after it: the steps of TextWriteChars, with the copy
// made by the test.
std::size_t TakePlainRun(const unsigned char* run, std::size_t available, bool afterSpace) {
  std::size_t length = 0;
  for (;;) {
    std::size_t room = TextRoomBeforeWriteOut(ArticlePage);
    if (room == 0) {
      if (!PassesThrough[afterSpace][run[length]]) {
        return length;
      }
      TextTakeBuffered(ArticleSource, 1);
      WriteCharChecked(ArticlePage, run[length]);
    } else {
      std::size_t limit = available - length < room ? available - length : room;
      std::size_t taken = CopyPlainRun(run + length, limit, afterSpace, TextHeldEnd(ArticlePage));
      TextTakeBuffered(ArticleSource, taken);
      TextHoldMore(ArticlePage, taken);
      if (taken < limit) {
        return length + taken;
      }
      length += taken - 1;
    }
    ++length;
    if (length == available) {
      return length;
    }
    afterSpace = run[length - 1] == Space;
  }
}

// Marks the lanes whose byte ends a tag's name: ">" and byte 26.
auto TagEndLanes(const unsigned char* here) {
  Lanes bytes;
  std::memcpy(&bytes, here, sizeof bytes);
  return (bytes == TagClose) | (bytes == EndOfTextByte);
}

// How many of the bytes a tag collects before its ">" or a byte 26; sixteen are
// looked at a time, so the fifteen past the count are read too.
std::size_t TagRunLength(const unsigned char* bytes, std::size_t count) {
  for (std::size_t length = 0; length < count; length += sizeof(Lanes)) {
    auto ends = TagEndLanes(bytes + length);
    std::uint64_t halves[2];
    std::memcpy(halves, &ends, sizeof halves);
    if ((halves[0] | halves[1]) != 0) {
      length += FirstMarkedLane(halves);
      return length < count ? length : count;
    }
  }
  return count;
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
      std::size_t length;
      if (inTag) {
        length = TagRunLength(run, available);
        if (length > 0) {
          TextTakeBuffered(ArticleSource, length);
          StrAppend(tagBuffer, std::string_view(reinterpret_cast<const char*>(run), length));
        }
      } else {
        length = TakePlainRun(run, available, currentByte == Space);
      }
      if (length > 0) {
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

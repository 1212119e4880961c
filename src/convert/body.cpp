// Article body converter: the article's bytes become its page's body.
#include "convert/body.h"

#include <array>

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

// Outside a tag, the bytes that go to the page as they are: all but TAB, LF, CR,
// byte 26, the space and "<"; and the space itself unless a space came before it.
// Indexed by whether the byte before was a space, then by the byte.
constexpr std::array<std::array<bool, 256>, 2> PassesThrough = [] {
  std::array<std::array<bool, 256>, 2> table{};
  for (std::array<bool, 256>& afterByte : table) {
    afterByte.fill(true);
    for (unsigned char special : {Tab, Lf, Cr, static_cast<unsigned char>(EndOfText), TagOpen}) {
      afterByte[special] = false;
    }
  }
  table[1][Space] = false;
  return table;
}();

void FinishTag(Str255& tagBuffer) {
  StrUpperCase(tagBuffer);
  if (ContainsAny(StrView(tagBuffer), {".BMP", ".JPG", ".GIF", ".PNG", ".TGA", ".PCX"})) {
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
    previousByte = currentByte;
    currentByte = ReadCharChecked(ArticleSource);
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
    // the processor predicts; the switch below settles the bytes it stops.
    if (PassesThrough[previousByte == Space][currentByte]) {
      WriteCharChecked(ArticlePage, currentByte);
      continue;
    }
    switch (currentByte) {
      case Tab: WriteTextChecked(ArticlePage, "&nbsp;&nbsp;&nbsp;&nbsp;"); break;
      case Cr:
        // A CR right after ">" ends a line whose paragraph a tag has just opened.
        if (previousByte != TagClose) {
          CloseParagraph(ArticlePage);
          OpenParagraph(ArticlePage);
        }
        break;
      case Space:  // a space after a space: the table passed every other
        WriteTextChecked(ArticlePage, "&nbsp;");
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

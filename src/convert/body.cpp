// Article body converter: the article's bytes become its page's body.
#include "convert/body.h"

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
        StrAppend(tagBuffer, std::string_view(reinterpret_cast<const char*>(&currentByte), 1));
      }
      continue;
    }
    switch (currentByte) {
      case Tab:
        WriteTextChecked(ArticlePage, "&nbsp;&nbsp;&nbsp;&nbsp;");
        break;
      case Cr:
        // A CR right after ">" ends a line whose paragraph a tag has just opened.
        if (previousByte != TagClose) {
          CloseParagraph(ArticlePage);
          OpenParagraph(ArticlePage);
        }
        break;
      case Space:
        if (previousByte == Space) {
          WriteTextChecked(ArticlePage, "&nbsp;");
        } else {
          WriteCharChecked(ArticlePage, Space);
        }
        break;
      case TagOpen:
        CloseParagraph(ArticlePage);
        inTag = true;
        break;
      case Lf:
      case EndOfText:
        break;
      default:
        WriteCharChecked(ArticlePage, currentByte);
        break;
    }
  } while (currentByte != EndOfText);
  CloseParagraph(ArticlePage);
  EndPage(ArticlePage);
}

}  // namespace txtsite

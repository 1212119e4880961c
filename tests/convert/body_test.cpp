// The body converter: paragraphs, non-breaking spaces, tags, the byte-26 end.
#include "convert/body.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/batch.h"
#include "convert/page.h"
#include "convert_fixture.h"
#include "io/text_stream.h"
#include "run/checked.h"
#include "support/run_program.h"

namespace txtsite::test {
namespace {

using namespace std::string_literals;

// The wanted pages are built from these pieces: C + P is one paragraph closed and the next opened,
// so "a\r\nb" wants "a" + C + P + "b" + C + E.
const std::string P = ParagraphOpen;
const std::string C = ParagraphClose;
const std::string E = PageEnd;
const std::string Nbsp = "&nbsp;";
const std::string Tab4 = "&nbsp;&nbsp;&nbsp;&nbsp;";

// Expects the name already in capitals, as the converter writes it. The paragraph closed before a
// picture and the one opened after it are not part of this; each row adds its own C and P.
std::string Picture(const std::string& name) {
  return "<p align=\"center\"><img border=\"1\" src=\"obrazky/" + name + "\"></p>\r\n";
}

// The link for a target short enough to be written whole, twice.
std::string Link(const std::string& target) {
  return "<a href=\"" + target + "\" target=\"_blank\">" + target + "</a>";
}

struct Row {
  std::string what;
  std::string body;
  std::string want;  // the page after the paragraph opening line its caller wrote
};

// Runs ConvertBody on real files through the shared streams ArticleSource and ArticlePage. Each
// row reuses a.txt and a.htm, so both streams must be closed again before the next row prepares
// them.
class ConvertBodyTest : public ConvertTest {
 protected:
  // Sets the streams up as the batch leaves them: the article open at its body,
  // the page begun (here without a header) with one paragraph open.
  void Prepare(const std::string& body) {
    WriteFile("a.txt", body);
    OpenSourceText(PathTo("a.txt"), ArticleSource);
    CreatePageText(PathTo("a.htm"), ArticlePage);
    OpenParagraph(ArticlePage);
  }

  void Check(const Row& row) {
    SCOPED_TRACE(row.what);
    Prepare(row.body);
    ConvertBody();
    // ConvertBody closes the page itself, which is why a.htm can be read back below without
    // closing it here. The article stays open and is closed by this test, as its caller would do.
    EXPECT_EQ(StreamMode::Closed, ArticlePage.Mode) << "the page is ended";
    EXPECT_EQ(StreamMode::Input, ArticleSource.Mode) << "the article is left to the caller";
    CloseTextChecked(ArticleSource);
    // Prepare wrote the first paragraph opening, so P goes in front of what the row wants.
    EXPECT_EQ(Printable(P + row.want), Printable(ReadFile("a.htm")));
  }

  void CheckAll(std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
      Check(row);
    }
  }
};

// Follows one article through every rule at once. The second of two spaces becomes &nbsp;. The CR
// after "svete" opens a paragraph that the picture tag closes again at once, still empty. The CR
// LF after that tag adds no paragraph, the TAB becomes four &nbsp;, and the link is followed by a
// last empty paragraph.
TEST_F(ConvertBodyTest, WorkedExampleAsAWholePage) {
  WriteFile("Ahoj.txt", "Ahoj  svete\r\n<foto.jpg>\r\n\tViz <Navod.doc>");
  OpenSourceText(PathTo("Ahoj.txt"), ArticleSource);
  // Unlike Prepare, this begins the page with its header, so the wanted text starts with Header.
  BeginPage(ArticlePage, Str("Ahoj.txt"), Str("Ahoj"));
  OpenParagraph(ArticlePage);
  ConvertBody();
  std::string want = Header("Ahoj") + ParagraphOpen +
                     "Ahoj &nbsp;svete</font></p>\r\n"
                     "<p align=\"justify\"><font face=\"Arial\" size=\"2\">\r\n"
                     "</font></p>\r\n"
                     "<p align=\"center\"><img border=\"1\" src=\"obrazky/FOTO.JPG\"></p>\r\n"
                     "<p align=\"justify\"><font face=\"Arial\" size=\"2\">\r\n"
                     "&nbsp;&nbsp;&nbsp;&nbsp;Viz </font></p>\r\n"
                     "<a href=\"Obrazky\\NAVOD.DOC\" target=\"_blank\">Obrazky\\NAVOD.DOC</a>"
                     "<p align=\"justify\"><font face=\"Arial\" size=\"2\">\r\n"
                     "</font></p>\r\n"
                     "</body>\r\n"
                     "</html>\r\n";
  EXPECT_EQ(Printable(want), Printable(ReadFile("Ahoj.htm")));
}

// A CR closes the paragraph and opens the next, while an LF is dropped. In "a\r\n\r\nb" the two
// CRs give C + P twice, which leaves one empty paragraph between a and b.
TEST_F(ConvertBodyTest, ParagraphsComeFromCrOnly) {
  CheckAll({
      {"empty body", "", C + E},
      {"LF-only lines run together", "Prvni\nDruhy\nTreti\n", "PrvniDruhyTreti" + C + E},
      {"CR-only lines", "Prvni\rDruhy", "Prvni" + C + P + "Druhy" + C + E},
      {"blank line gives an empty paragraph", "a\r\n\r\nb", "a" + C + P + C + P + "b" + C + E},
      {"CR first", "\r\nA", C + P + "A" + C + E},
      {"LF first", "\nA", "A" + C + E},
      {"last line with its line end", "A\r\n", "A" + C + P + C + E},
  });
}

// A space becomes &nbsp; only when the source byte before it is also a space, so four in a row
// give one plain and three &nbsp;. After a CR, LF, TAB or ">" the first space is plain again, and
// so is the second one in " \t ".
TEST_F(ConvertBodyTest, SpacesAndTabs) {
  CheckAll({
      {"one space", "a b", "a b" + C + E},
      {"two spaces", "a  b", "a " + Nbsp + "b" + C + E},
      {"four spaces", "a    b", "a " + Nbsp + Nbsp + Nbsp + "b" + C + E},
      {"trailing spaces", "a  ", "a " + Nbsp + C + E},
      {"spaces first", "  a", " " + Nbsp + "a" + C + E},
      {"spaces after CR", "a\r  b", "a" + C + P + " " + Nbsp + "b" + C + E},
      {"spaces after CR LF", "a\r\n  b", "a" + C + P + " " + Nbsp + "b" + C + E},
      {"space after LF", "a\n b", "a b" + C + E},
      {"spaces after TAB", "\t  b", Tab4 + " " + Nbsp + "b" + C + E},
      {"space after >", "x>  b", "x> " + Nbsp + "b" + C + E},
      {"spaces after a tag", "<a.doc>  b", C + Link("Obrazky\\A.DOC") + P + " " + Nbsp + "b" + C + E},
      {"TABs", "a\t\tb\t", "a" + Tab4 + Tab4 + "b" + Tab4 + C + E},
      {"space TAB space", " \t ", " " + Tab4 + " " + C + E},
  });
}

// A CR directly after ">" makes no paragraph, whether the ">" is text or ends a tag. In
// "a>\r\n\r\nb" the first CR is held back that way, but the second follows an LF and breaks the
// paragraph as usual.
TEST_F(ConvertBodyTest, GreaterThanOutsideATagIsTextAndHoldsTheParagraph) {
  CheckAll({
      {"> then CR", "x >\r\ny", "x >y" + C + E},
      {"> then CR only", "x>\ry", "x>y" + C + E},
      {"> then a blank line", "a>\r\n\r\nb", "a>" + C + P + "b" + C + E},
      {"CR after a tag", "<a.doc>\r\nb", C + Link("Obrazky\\A.DOC") + P + "b" + C + E},
      {"tag at the end", "<foto.jpg>", C + Picture("FOTO.JPG") + P + C + E},
      {"tag on a line of its own", "a\r\n<foto.jpg>\r\nb",
       "a" + C + P + C + Picture("FOTO.JPG") + P + "b" + C + E},
  });
}

// The "<" closes the open paragraph at once, and only the ">" writes the picture or link and opens
// a new one. A tag that never ends therefore leaves C twice, once from the "<" and once from the
// end of the body, and its name is lost. Line ends, TABs and a second "<" inside a tag are part of
// the name.
TEST_F(ConvertBodyTest, TagsCollectEverythingUpToTheNextGreaterThan) {
  CheckAll({
      {"unclosed tag", "a<foto.jpg", "a" + C + C + E},
      {"empty tag", "<>", C + Link("Obrazky\\") + P + C + E},
      {"second < is collected", "<a<b.jpg>", C + Picture("A<B.JPG") + P + C + E},
      {"CR, LF and TAB inside a tag", "<x\r\ny\tz.gif>", C + Picture("X\r\nY\tZ.GIF") + P + C + E},
      {"blank inside a tag", "<muj dokument.doc>", C + Link("Obrazky\\MUJ DOKUMENT.DOC") + P + C + E},
      {"two tags in a row", "<a.gif><b.txt>",
       C + Picture("A.GIF") + P + C + Link("Obrazky\\B.TXT") + P + C + E},
      {"text around a tag", "pred<a.png>po", "pred" + C + Picture("A.PNG") + P + "po" + C + E},
  });
}

TEST_F(ConvertBodyTest, TagKeepsItsFirst255Bytes) {
  // The extension of a tag that is too long may be cut off before the test.
  const std::string a251(251, 'a');
  // Two cuts at 255 bytes show here. The first tag keeps 251 letters and ".png", so it is still a
  // picture, while the second keeps only ".pn" and becomes a link. The output is cut as well: the
  // picture's opening takes 47 bytes and leaves room for 208 letters, the link's takes 17 and
  // leaves 238, and the closing markup is lost in both.
  CheckAll({
      {"picture name of 255 bytes", "<" + a251 + ".pngzzz>",
       C + "<p align=\"center\"><img border=\"1\" src=\"obrazky/" + std::string(208, 'A') + Crlf + P + C + E},
      {"extension cut to .pn", "<" + a251 + "a.png>",
       C + "<a href=\"Obrazky\\" + std::string(238, 'A') + P + C + E},
  });
}

// Every dot is tried, and only the three bytes after it count, so ".bmpx" is a picture while
// ".jpeg" and ".jp" are not. Names are written in capitals for a to z only: byte E8 stays as it
// is.
TEST_F(ConvertBodyTest, ExtensionsMatchAnywhereInAnyCase) {
  CheckAll({
      {".bmp", "<a.bmp>", C + Picture("A.BMP") + P + C + E},
      {".jpg", "<a.jpg>", C + Picture("A.JPG") + P + C + E},
      {".gif", "<a.gif>", C + Picture("A.GIF") + P + C + E},
      {".png", "<a.png>", C + Picture("A.PNG") + P + C + E},
      {".tga", "<a.tga>", C + Picture("A.TGA") + P + C + E},
      {".pcx", "<a.pcx>", C + Picture("A.PCX") + P + C + E},
      {"mixed case", "<Foto.JpG>", C + Picture("FOTO.JPG") + P + C + E},
      {"extension in the middle", "<a.jpg.txt>", C + Picture("A.JPG.TXT") + P + C + E},
      {"extension as a prefix", "<x.bmpx>", C + Picture("X.BMPX") + P + C + E},
      {"extension after another dot", "<v1.2.gif>", C + Picture("V1.2.GIF") + P + C + E},
      {"extension at the very end", "<a.b.c.tga>", C + Picture("A.B.C.TGA") + P + C + E},
      {"dot too near the end", "<a.jp>", C + Link("Obrazky\\A.JP") + P + C + E},
      {".jpeg is no picture", "<a.jpeg>", C + Link("Obrazky\\A.JPEG") + P + C + E},
      {"no dot, no picture", "<obrazekjpg>", C + Link("Obrazky\\OBRAZEKJPG") + P + C + E},
      {"high bytes keep their case", "<\xC8l\xE1nek \xE8.doc>",
       C + Link("Obrazky\\\xC8L\xE1NEK \xE8.DOC") + P + C + E},
  });
}

TEST_F(ConvertBodyTest, OtherBytesAreCopiedUnchanged) {
  // The s suffix keeps the length, since a plain literal would end at its leading NUL. The bytes
  // with rules of their own are left out: TAB, LF, CR, 26, space, "<" and ">".
  const std::string raw = "\0\x01\x07\x08\x0B\x0C\x0E\x19\x1B\x1F\x7F\x80\x9A\xC8\xFF&\"'=;"s;
  CheckAll({
      {"control and high bytes", raw, raw + C + E},
      {"markup-like text", "a & b \"c\" &amp;", "a & b \"c\" &amp;" + C + E},
  });
}

TEST_F(ConvertBodyTest, ByteTwentySixEndsTheBody) {
  // The literals are split after \x1A because a hex escape takes every hex digit that follows, and
  // the a, b, c or d of the text would join it. A 26 inside a tag ends like an unclosed tag, with
  // C twice.
  CheckAll({
      {"inside the text",
       "ab\x1A"
       "cd\r\nef",
       "ab" + C + E},
      {"first",
       "\x1A"
       "ab",
       C + E},
      {"inside a tag", "x<foto.jpg\x1A>y", "x" + C + C + E},
      {"right after a CR",
       "a\r\x1A"
       "b",
       "a" + C + P + C + E},
  });
}

// The article is read in pieces of 256 bytes and plain text is taken many bytes
// at a time: every kind of byte that stops plain text must be seen wherever it
// falls, at the end of a piece, across two pieces, or with its byte before in the
// piece before.
TEST_F(ConvertBodyTest, StopsAreSeenAtEveryPlaceInThePiecesRead) {
  struct Stop {
    std::string bytes;
    std::string want;
  };
  // Each stop is followed by "yz" in the article, so a byte lost or doubled after it shows in the
  // page as well.
  const std::vector<Stop> stops = {
      {"\t", Tab4},
      {"\r\n", C + P},
      {"\n", ""},
      {"\r", C + P},
      {"  ", " " + Nbsp},
      {"   ", " " + Nbsp + Nbsp},
      {"<a.jpg>", C + Picture("A.JPG") + P},
      {"<pr\xEDloha.doc>", C + Link("Obrazky\\PR\xEDLOHA.DOC") + P},
      {">\r\n", ">"},
  };
  std::vector<std::size_t> offsets;
  // Going up to 300 puts each stop before, across and after the first piece end at 256. The
  // longest, the 13-byte link tag, is split between two pieces when it starts at 244 to 255.
  for (std::size_t k = 0; k <= 300; ++k) {
    offsets.push_back(k);
  }
  // The same places around the ends of the second and third pieces, 512 and 768.
  for (std::size_t k : {510, 511, 512, 513, 767, 768}) {
    offsets.push_back(k);
  }
  for (std::size_t k : offsets) {
    // Text with single spaces, never one right before the stop.
    std::string text;
    for (std::size_t i = 0; i < k; ++i) {
      // Picks from a pattern of five bytes, one of them a space and one a high byte, so both are
      // also met within plain text.
      text += "ab c\xE8"[i % 5];
    }
    // With k = 3 the text would be "ab " and becomes "abq". Had the space stayed, the first space
    // of the "  " stop would turn into &nbsp; and the wanted page would be wrong.
    if (!text.empty() && text.back() == ' ') {
      text.back() = 'q';
    }
    for (const Stop& stop : stops) {
      SCOPED_TRACE(testing::Message() << k << " bytes, then " << Printable(stop.bytes));
      Prepare(text + stop.bytes + "yz");
      ConvertBody();
      CloseTextChecked(ArticleSource);
      // ASSERT ends the test at the first wrong page: 307 offsets with ten articles each could
      // otherwise report thousands of failures.
      ASSERT_EQ(Printable(P + text + stop.want + "yz" + C + E), Printable(ReadFile("a.htm")));
    }
    SCOPED_TRACE(testing::Message() << k << " bytes, then a byte 26");
    Prepare(text + "\x1A" + "yz");
    ConvertBody();
    CloseTextChecked(ArticleSource);
    ASSERT_EQ(Printable(P + text + C + E), Printable(ReadFile("a.htm")));
  }
}

TEST_F(ConvertBodyTest, ArticleThatCannotBeReadStopsWithTheReadLine) {
  WriteFile("a.txt", "abc");
  // The page is created before the stop, so a.htm exists and its emptiness shows that the opened
  // paragraph had not been written out.
  CreatePageText(PathTo("a.htm"), ArticlePage);
  OpenParagraph(ArticlePage);
  // ArticleSource is left closed, so the first byte cannot be read.
  ExpectStop([] { ConvertBody(); }, "Chyba pri cteni textoveho souboru!\r\n");
  // A stop writes nothing out: the page keeps what had reached it, here nothing.
  EXPECT_EQ("", ReadFile("a.htm"));
}

TEST_F(ConvertBodyTest, PageThatCannotBeWrittenStopsWithTheWriteLine) {
  // A full disk, as a file-size limit has it: the page's first write-out fails.
  WriteFile("a.txt", std::string(1000, 'a'));
  OpenSourceText(PathTo("a.txt"), ArticleSource);
  CreatePageText(PathTo("a.htm"), ArticlePage);
  ExpectStop(
      [] {
        // Set only after both files are made, because the 1000 bytes of a.txt would themselves
        // exceed the limit of 100.
        LimitFileSize(100);
        ConvertBody();
      },
      "Chyba pri zapisu HTML souboru!\r\n");
}

}  // namespace
}  // namespace txtsite::test

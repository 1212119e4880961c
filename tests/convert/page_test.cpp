// The page writer: page names, the header, the composed lines and their cuts.
#include "convert/page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/batch.h"
#include "convert_fixture.h"
#include "io/text_stream.h"
#include "run/checked.h"
#include "run/run.h"
#include "support/run_program.h"

namespace txtsite::test {
namespace {

// Checks the page writer byte for byte: each test writes through the global streams, closes them
// and compares the whole file with a text built from the expected pieces. The composed lines are
// strings of at most 255 bytes, so the tables step the variable part over the length at which the
// fixed tail, and then the part itself, begins to be cut. Two further tests run BeginPage in a
// child process and expect it to stop the run with a fixed message.
TEST(PageNameFor, CutsAtTheFirstDotAndAppendsHtm) {
  struct Row {
    std::string name;
    std::string want;
  };
  // The part before the first dot is joined with ".htm" and the result ends at 255 bytes: 252
  // bytes leave three for ".ht", and 255 leave none. A name that starts with a dot has nothing
  // before it, which gives a bare ".htm".
  const Row rows[] = {
      {"Clanek.txt", "Clanek.htm"},
      {"README", "README.htm"},
      {"", ".htm"},
      {".skryty.txt", ".htm"},
      {"index.htm", "index.htm"},
      {"A.B.TXT", "A.htm"},
      {"MiXeD.TxT", "MiXeD.htm"},
      {"clanek.01.txt", "clanek.htm"},
      {"konec.", "konec.htm"},
      {"\xC8l\xE1nek.txt", "\xC8l\xE1nek.htm"},
      // 251 bytes before the dot still leave room for the whole ".htm".
      {Filler(251) + ".txt", Filler(251) + ".htm"},
      {Filler(252) + ".txt", Filler(252) + ".ht"},
      {Filler(255), Filler(255)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.want, std::string(StrView(PageNameFor(Str(row.name))))) << "name " << row.name;
  }
}

using BeginPageTest = ConvertTest;

TEST_F(BeginPageTest, CreatesThePageInOutputDirWithItsHeaderAndEndPageClosesIt) {
  // An earlier page of that name is emptied, not appended to.
  WriteFile("Clanek.htm", std::string(600, 'x'));
  BeginPage(ArticlePage, Str("Clanek.01.txt"), Str("Prvni clanek"));
  EXPECT_EQ(std::string(StrView(PathTo("Clanek.htm"))), std::string(StrView(ArticlePage.Path)));
  EXPECT_EQ(StreamMode::Output, ArticlePage.Mode);
  EndPage(ArticlePage);
  EXPECT_EQ(StreamMode::Closed, ArticlePage.Mode);

  // The whole file is compared, so a single x left over from the earlier page fails the test.
  std::string want = Header("Prvni clanek") + PageEnd;
  EXPECT_EQ(Printable(want), Printable(ReadFile("Clanek.htm")));
}

TEST_F(BeginPageTest, EmptyTitleLeavesOnlyTheTags) {
  BeginPage(ArticlePage, Str("prazdny.txt"), Str(""));
  EndPage(ArticlePage);
  EXPECT_EQ(Printable(HeaderWith(" <title></title>", "</i></u></b></font></p>") + PageEnd),
            Printable(ReadFile("prazdny.htm")));
}

TEST_F(BeginPageTest, LongTitlesLoseTheClosingTextFirstThenTheirOwnTail) {
  // Line 5 holds 16 fixed bytes around the title, line 9 holds 23 after it.
  struct Row {
    std::size_t length;
    std::size_t keptInTitleLine;
    std::string titleLineTail;
    std::string headingLineTail;
  };
  // Both lines are cut at 255 bytes on their own. For a title of 240, the title line spends 8
  // bytes on its opening and 240 on the title, which leaves 7 for "</title"; the heading line has
  // 255 - 240 = 15 left, "</i></u></b></f". From 247 on the title line has no closing text, while
  // the heading line still holds the title whole.
  const Row rows[] = {
      {232, 232, "</title>", "</i></u></b></font></p>"},
      {233, 233, "</title>", "</i></u></b></font></p"},
      {239, 239, "</title>", "</i></u></b></fo"},
      {240, 240, "</title", "</i></u></b></f"},
      {247, 247, "", "</i></u>"},
      {250, 247, "", "</i><"},
      {255, 247, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("title of " + std::to_string(row.length) + " bytes");
    std::string title = Filler(row.length);
    BeginPage(ArticlePage, Str("dlouhy.txt"), Str(title));
    EndPage(ArticlePage);
    std::string want = HeaderWith(" <title>" + title.substr(0, row.keptInTitleLine) + row.titleLineTail,
                                  title + row.headingLineTail) +
                       PageEnd;
    EXPECT_EQ(Printable(want), Printable(ReadFile("dlouhy.htm")));
  }
}

TEST_F(BeginPageTest, NothingIsEscaped) {
  std::string title = "  <b>\xC8l\xE1nek & \"\x9Elu\x9Dou\xE8k\xFD\" k\xF9\xF2</b>\t\x80\xFF ";
  BeginPage(ArticlePage, Str("znaky.txt"), Str(title));
  WriteIndexEntry(ArticlePage, Str("a\"b<&.htm"), Str(title));
  // WritePicture takes no stream; its line goes to ArticlePage, so that is the stream a test has
  // to open first.
  WritePicture(Str("<\"&\xC8.JPG"));
  WriteAttachmentLink(ArticlePage, Str("Obrazky\\<\"&\xE8.DOC"));
  EndPage(ArticlePage);
  // The picture line puts "obrazky/" before the bare name, while the link repeats its target as
  // given, backslash included. The link has no line end, so the end of the page follows it
  // directly.
  std::string want = Header(title) + "<a href=\"a\"b<&.htm\" target=\"_self\">" + title + "</a><br>\r\n" +
                     "<p align=\"center\"><img border=\"1\" src=\"obrazky/<\"&\xC8.JPG\"></p>\r\n" +
                     "<a href=\"Obrazky\\<\"&\xE8.DOC\" target=\"_blank\">Obrazky\\<\"&\xE8.DOC</a>" +
                     PageEnd;
  EXPECT_EQ(Printable(want), Printable(ReadFile("znaky.htm")));
}

TEST_F(BeginPageTest, MissingOutputDirStopsWithTheCreateLine) {
  std::string missing = dir_.string() + "\\chybi";
  StrAssign(OutputDir, missing);
  ExpectStop([] { BeginPage(ArticlePage, Str("Clanek.txt"), Str("T")); },
             "Nelze zalozit soubor " + missing + "\\Clanek.htm\r\n");
  // The child works on the same disk, so a directory it had made before stopping would show here.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "chybi"));
}

TEST_F(BeginPageTest, PageThatCannotBeWrittenStopsWithTheWriteLine) {
  // A full disk, as a file-size limit has it: the header's first write-out fails.
  ExpectStop(
      [] {
        // The limit holds for the whole process, so it is set within the child; in the parent it
        // would make the file writes of later tests fail as well.
        LimitFileSize(100);
        BeginPage(ArticlePage, Str("plny.txt"), Str("T"));
      },
      "Chyba pri zapisu HTML souboru!\r\n");
}

using PageLineTest = ConvertTest;

TEST_F(PageLineTest, ParagraphLines) {
  // CreatePageText writes no header, unlike BeginPage, so the file holds just the lines under
  // test.
  CreatePageText(PathTo("p.htm"), ArticlePage);
  OpenParagraph(ArticlePage);
  CloseParagraph(ArticlePage);
  CloseTextChecked(ArticlePage);
  EXPECT_EQ(Printable("<p align=\"justify\"><font face=\"Arial\" size=\"2\">\r\n</font></p>\r\n"),
            Printable(ReadFile("p.htm")));
}

TEST_F(PageLineTest, PictureLineKeepsItsFirst255Bytes) {
  // 53 fixed bytes: a name of up to 202 bytes leaves the line whole.
  struct Row {
    std::size_t length;
    std::size_t kept;
    std::string tail;
  };
  // 47 bytes stand before the name and 6 after it. A name of 203 leaves 255 - 47 - 203 = 5 bytes
  // of the tail, 208 fills the line exactly, and a longer name is itself cut to 208.
  const Row rows[] = {
      {0, 0, "\"></p>"},    {5, 5, "\"></p>"}, {202, 202, "\"></p>"},
      {203, 203, "\"></p"}, {208, 208, ""},    {255, 208, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("picture name of " + std::to_string(row.length) + " bytes");
    std::string name = Filler(row.length, '0');
    CreatePageText(PathTo("obr.htm"), ArticlePage);
    WritePicture(Str(name));
    CloseTextChecked(ArticlePage);
    // The line end is added after the cut, so it is whole even when the line has lost its tail.
    EXPECT_EQ(Printable("<p align=\"center\"><img border=\"1\" src=\"obrazky/" + name.substr(0, row.kept) +
                        row.tail + Crlf),
              Printable(ReadFile("obr.htm")));
  }
}

TEST_F(PageLineTest, AttachmentLinkHasNoLineEndAndLosesItsEndFirst) {
  // 31 fixed bytes and the target twice: whole up to a target of 112 bytes.
  struct Row {
    std::size_t length;
    std::size_t keptOfSecondCopy;
    std::string tail;
  };
  // 9 bytes come before the first copy, 18 between the copies and 4 after the second. A target of
  // 113 uses 9 + 113 + 18 + 113 = 253 bytes and leaves two for "</"; one of 200 uses 227 before
  // the second copy, which keeps only 28.
  const Row rows[] = {
      {8, 8, "</a>"}, {112, 112, "</a>"}, {113, 113, "</"}, {114, 114, ""}, {115, 113, ""}, {200, 28, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("target of " + std::to_string(row.length) + " bytes");
    std::string target = Filler(row.length, 'k');
    CreatePageText(PathTo("odkaz.htm"), ArticlePage);
    WriteAttachmentLink(ArticlePage, Str(target));
    CloseTextChecked(ArticlePage);
    EXPECT_EQ(Printable("<a href=\"" + target + "\" target=\"_blank\">" +
                        target.substr(0, row.keptOfSecondCopy) + row.tail),
              Printable(ReadFile("odkaz.htm")));
  }
}

TEST_F(PageLineTest, AttachmentTargetOf255BytesIsCutInsideItsFirstCopy) {
  std::string target = Filler(255, 'k');
  CreatePageText(PathTo("odkaz.htm"), ArticlePage);
  WriteAttachmentLink(ArticlePage, Str(target));
  CloseTextChecked(ArticlePage);
  // The opening takes 9 bytes, so 255 - 9 = 246 of the target remain and neither its closing quote
  // nor the second copy is written.
  EXPECT_EQ(Printable("<a href=\"" + target.substr(0, 246)), Printable(ReadFile("odkaz.htm")));
}

TEST_F(PageLineTest, IndexLineKeepsItsFirst255Bytes) {
  // 34 fixed bytes: page name and title together fit in 221.
  struct Row {
    std::string pageName;
    std::size_t titleLength;
    std::string want;  // the line without its line end
  };
  const std::string t211 = Filler(211, 't');
  const std::string longName = Filler(217, 'p') + ".htm";
  // 9 bytes come before the page name, 17 between name and title, and 8 after the title. The
  // 10-byte "Clanek.htm" therefore leaves the line whole up to a title of 211, and 255 - 9 - 10 -
  // 17 = 219 is the most of a title that can stay. The 221-byte name uses up the room alone, so a
  // title of one byte already costs the final ">".
  const Row rows[] = {
      {"Clanek.htm", 5, "<a href=\"Clanek.htm\" target=\"_self\">tuvwx</a><br>"},
      {"Clanek.htm", 0, "<a href=\"Clanek.htm\" target=\"_self\"></a><br>"},
      {"Clanek.htm", 211, "<a href=\"Clanek.htm\" target=\"_self\">" + t211 + "</a><br>"},
      {"Clanek.htm", 212, "<a href=\"Clanek.htm\" target=\"_self\">" + Filler(212, 't') + "</a><br"},
      {"Clanek.htm", 219, "<a href=\"Clanek.htm\" target=\"_self\">" + Filler(219, 't')},
      {"Clanek.htm", 230, "<a href=\"Clanek.htm\" target=\"_self\">" + Filler(219, 't')},
      {longName, 0, "<a href=\"" + longName + "\" target=\"_self\"></a><br>"},
      {longName, 1, "<a href=\"" + longName + "\" target=\"_self\">t</a><br"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.pageName.size()) + "-byte page name, " + std::to_string(row.titleLength) +
                 "-byte title");
    CreatePageText(PathTo("index.htm"), IndexPage);
    WriteIndexEntry(IndexPage, Str(row.pageName), Str(Filler(row.titleLength, 't')));
    CloseTextChecked(IndexPage);
    EXPECT_EQ(Printable(row.want + Crlf), Printable(ReadFile("index.htm")));
  }
}

}  // namespace
}  // namespace txtsite::test

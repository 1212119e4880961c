// Title detection: the underline markers, the file-name title and how much of
// the article the two line reads take.
#include "convert/title.h"

#include <gtest/gtest.h>

#include <string>

#include "convert/batch.h"
#include "convert_fixture.h"
#include "io/directory.h"
#include "io/text_stream.h"
#include "run/checked.h"
#include "support/run_program.h"

namespace txtsite::test {
namespace {

// Feeds small articles to DetectTitle and checks three things together: the title, whether an
// underline was found, and how much of the stream was used up. Each Row goes through Check, which
// writes the article to disk, opens it as ArticleSource, makes the call and then reads on from
// where the call stopped. That position matters because the article body begins there, with or
// without a marker.
struct Row {
  std::string what;
  std::string article;
  std::string title;
  bool found;
  std::string rest;  // what the stream still holds after the two line reads
};

class DetectTitleTest : public ConvertTest {
 protected:
  void Check(const Row& row, const std::string& name = "Clanek.01.txt") {
    SCOPED_TRACE(row.what);
    WriteFile("a.txt", row.article);
    OpenSourceText(PathTo("a.txt"), ArticleSource);
    // DetectTitle is not handed a file name; it falls back on the global Search.Name, so this must
    // be set before the call.
    StrAssign(Search.Name, name);
    // A value is put in beforehand so that rows expecting an empty title fail if title is left
    // untouched.
    Str255 title = Str("stale");
    bool found = DetectTitle(title, 255);
    EXPECT_EQ(row.found, found);
    EXPECT_EQ(Printable(row.title), Printable(std::string(StrView(title))));
    std::string rest;
    // Reading is counted instead of running to the end mark, because 26 can also be a byte of the
    // article, as in the rows whose rest begins with it.
    for (std::size_t i = 0; i < row.rest.size(); ++i) {
      rest += static_cast<char>(TextReadChar(ArticleSource));
    }
    EXPECT_EQ(Printable(row.rest), Printable(rest)) << "where the body starts";
    // Past the rest only the end is left (26 on every call, never another byte).
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(EndOfText, TextReadChar(ArticleSource));
    }
    EXPECT_EQ(0, IoError);
    CloseTextChecked(ArticleSource);
  }
};

TEST_F(DetectTitleTest, EachMarkerUnderlinesTheFirstLine) {
  for (std::string marker : {"---", "***", "+++", "+-+", "*-*", "*+*"}) {
    Check({"marker " + marker, "Nadpis\r\n" + marker + "\r\nTelo\r\n", "Nadpis", true, "Telo\r\n"});
  }
}

TEST_F(DetectTitleTest, MarkerAnywhereInTheSecondLine) {
  // The marker may sit anywhere in the second line: "**-**" matches through its inner "*-*", and
  // after 252 blanks the marker takes bytes 253 to 255, the last ones searched. LF followed by CR
  // ends two lines, so the second line is empty and the underline stays in the stream. Byte 26
  // counts as an ordinary byte unless the line starts with it.
  const Row rows[] = {
      {"between words", "Nadpis\r\na +++ b\r\nTelo", "Nadpis", true, "Telo"},
      {"inside a longer run", "Nadpis\r\n**-**\r\nTelo", "Nadpis", true, "Telo"},
      {"long underline", "Nadpis\r\n----------\r\nTelo", "Nadpis", true, "Telo"},
      {"at the end of a line of 255", "Nadpis\r\n" + std::string(252, ' ') + "---\r\nTelo", "Nadpis", true,
       "Telo"},
      {"underline is the last line", "Nadpis\r\n---", "Nadpis", true, ""},
      {"underline is the last line, with its line end", "Nadpis\r\n***\r\n", "Nadpis", true, ""},
      {"empty first line", "\r\n---\r\nTelo", "", true, "Telo"},
      {"LF line ends", "Nadpis\n---\nTelo\n", "Nadpis", true, "Telo\n"},
      {"CR line ends", "Nadpis\r---\rTelo", "Nadpis", true, "Telo"},
      {"LF CR is two line ends", "Nadpis\n\r---\r\nTelo", "Clanek", false, "---\r\nTelo"},
      {"a byte 26 inside the underline", "Nadpis\r\n-\x1A---\r\nTelo", "Nadpis", true, "Telo"},
  };
  for (const Row& row : rows) {
    Check(row);
  }
}

TEST_F(DetectTitleTest, WithoutMarkerTheTitleIsTheFileNameUpToItsFirstDot) {
  // A line that starts with byte 26 is not used up by reading it. When the article itself starts
  // with it, both line reads stop at the same place and the whole article is left as the body.
  const Row rows[] = {
      {"equals signs", "Nadpis\r\n===\r\nTelo", "Clanek", false, "Telo"},
      {"underscores", "Nadpis\r\n___\r\nTelo", "Clanek", false, "Telo"},
      {"two hyphens", "Nadpis\r\n--\r\nTelo", "Clanek", false, "Telo"},
      {"spaced hyphens", "Nadpis\r\n- - -\r\nTelo", "Clanek", false, "Telo"},
      {"marker in the first line only", "---\r\nText\r\nTelo", "Clanek", false, "Telo"},
      {"marker on line 3", "Nadpis\r\nText\r\n---\r\n", "Clanek", false, "---\r\n"},
      {"empty article", "", "Clanek", false, ""},
      {"one line", "Jen jeden radek", "Clanek", false, ""},
      {"one line with its line end", "Jen jeden radek\r\n", "Clanek", false, ""},
      // The end of the stream reads as the one-byte line 26, which holds no marker.
      {"byte 26 as the second line", "Nadpis\r\n\x1A---\r\nTelo", "Clanek", false, "\x1A---\r\nTelo"},
      {"byte 26 first", "\x1A\r\n---\r\nTelo", "Clanek", false, "\x1A\r\n---\r\nTelo"},
  };
  for (const Row& row : rows) {
    Check(row);
  }
}

TEST_F(DetectTitleTest, OnlyTheFirst255BytesOfTheSecondLineAreSearched) {
  // The part of the second line beyond 255 bytes is dropped but still read, so the body starts at
  // "Telo" each time. With 253 blanks only two bytes of the marker fall inside the limit, and two
  // are no marker.
  const Row rows[] = {
      {"marker from byte 256", "Nadpis\r\n" + std::string(255, ' ') + "---\r\nTelo", "Clanek", false, "Telo"},
      {"marker across byte 255", "Nadpis\r\n" + std::string(253, ' ') + "---\r\nTelo", "Clanek", false,
       "Telo"},
      {"marker from byte 255", "Nadpis\r\n" + std::string(254, ' ') + "+++\r\nTelo", "Clanek", false, "Telo"},
  };
  for (const Row& row : rows) {
    Check(row);
  }
}

TEST_F(DetectTitleTest, TitleIsTheFirstLineAsItStands) {
  std::string odd = " \t<b>\xC8l\xE1nek & \x9E\xE1ra\x80\xFF\t ";
  // A first line of 300 bytes gives a title of 255, yet its remainder must not be taken for the
  // second line, or the underline would be missed.
  const Row rows[] = {
      {"blanks, TAB, markup and high bytes kept", odd + "\r\n---\r\n", odd, true, ""},
      {"a byte 26 inside the first line", "Nad\x1Apis\r\n---\r\nTelo", "Nad\x1Apis", true, "Telo"},
      {"first line of 300 bytes", Filler(300) + "\r\n---\r\nTelo", Filler(255), true, "Telo"},
  };
  for (const Row& row : rows) {
    Check(row);
  }
}

TEST_F(DetectTitleTest, FileNameTitleKeepsItsLetterCase) {
  struct NameRow {
    std::string name;
    std::string title;
  };
  const NameRow rows[] = {
      {"clanek.01.txt", "clanek"},          {"MiXeD.TxT", "MiXeD"},  {"README", "README"},
      {"\xC8l\xE1nek.txt", "\xC8l\xE1nek"}, {"konec..txt", "konec"},
  };
  for (const NameRow& row : rows) {
    Check({"name " + row.name, "Radek\r\nDalsi\r\n", row.title, false, ""}, row.name);
  }
}

TEST_F(DetectTitleTest, MaxLengthCutsBothKindsOfTitle) {
  WriteFile("s.txt", "Nadpis\r\n---\r\n");
  WriteFile("b.txt", "Bez\r\nnadpisu\r\n");
  StrAssign(Search.Name, "Rozhovor.txt");
  Str255 title;
  OpenSourceText(PathTo("s.txt"), ArticleSource);
  EXPECT_TRUE(DetectTitle(title, 3));
  EXPECT_EQ("Nad", std::string(StrView(title)));
  // ArticleSource is one shared stream, so it is closed before the next article is opened on it.
  // The second article is left open for TearDown to close.
  CloseTextChecked(ArticleSource);
  OpenSourceText(PathTo("b.txt"), ArticleSource);
  EXPECT_FALSE(DetectTitle(title, 4));
  EXPECT_EQ("Rozh", std::string(StrView(title)));
}

}  // namespace
}  // namespace txtsite::test

// Checked file operations over the fake platform: each failure's one console
// line and the stop, the byte-26 end of ReadLineChecked, and how an error left
// pending by someone else is reported by the next checked operation.
#include "run/checked.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace txtsite {
namespace {

using fake::Op;

constexpr char Sub = 26;
// A line read at the end gives one byte 26 and not an empty string, so the end can be told from an
// empty line.
const std::string SubLine(1, Sub);

Str255 S(std::string_view text) { return StrJoin({text}); }
std::string Text(const Str255& str) { return std::string(StrView(str)); }
std::string Bytes(std::size_t count, char byte) { return std::string(count, byte); }

// The members are public because the row lambdas reach them through a CheckedTest&. A TEST_F body
// belongs to a derived class, and from there protected members could not be used through a
// reference to the base.
class CheckedTest : public testing::Test {
 public:
  void SetUp() override {
    fake::Reset();
    fake::AddDirectory("C:\\src");
    fake::AddDirectory("C:\\out");
  }

  // The streams live here, outside the frames that a stop jumps over.
  TextStream article = ClosedTextStream;
  TextStream page = ClosedTextStream;

  // Opens with the unchecked call, so a broken set-up shows as a test failure and not as a stop.
  // The open reads no bytes yet: a ReadFile failure armed after it still meets the first read.
  void OpenArticle(std::string_view bytes) {
    fake::AddFile("C:\\src\\A.TXT", bytes);
    TextOpenRead(article, S("C:\\src\\A.TXT"));
    ASSERT_EQ(0, IoError);
  }

  void CreatePage() {
    TextCreate(page, S("C:\\out\\A.htm"));
    ASSERT_EQ(0, IoError);
  }
};

TEST_F(CheckedTest, EachFailureWritesItsLineAndStopsWithStatus1) {
  struct Row {
    const char* name;
    std::function<void(CheckedTest&)> setup;
    std::function<void(CheckedTest&)> run;
    std::string console;
  };
  // Made out here: a stop skips the destructors of what the jumped-over frames hold.
  const std::string longLine = Bytes(100, 'b');
  // Each row prepares its stream in setup and makes one checked call in run. Failures are armed
  // once the stream is open and its bytes are held, so that they strike inside run. The last three
  // rows arm nothing: a closed stream or one open the other way is enough.
  const std::vector<Row> rows = {
      {"open of a missing article", [](CheckedTest&) {},
       [](CheckedTest& t) { OpenSourceText(S("C:\\src\\missing.txt"), t.article); },
       "Soubor C:\\src\\missing.txt nelze otevrit!\r\n"},
      {"create in a missing folder", [](CheckedTest&) {},
       [](CheckedTest& t) { CreatePageText(S("C:\\nowhere\\A.htm"), t.page); },
       "Nelze zalozit soubor C:\\nowhere\\A.htm\r\n"},
      {"close of a closed stream", [](CheckedTest&) {}, [](CheckedTest& t) { CloseTextChecked(t.page); },
       "Soubor nelze zavrit!\r\n"},
      {"close whose write-out fails",
       [](CheckedTest& t) {
         t.CreatePage();
         TextWrite(t.page, "held");
         fake::FailCall(Op::WriteFile, 1, 112);
       },
       [](CheckedTest& t) { CloseTextChecked(t.page); }, "Soubor nelze zavrit!\r\n"},
      {"line read whose refill fails",
       [](CheckedTest& t) {
         // 300 bytes without a line end need more than one refill. The first succeeds and lets the
         // end test pass; the second fails in the middle of the line, so the read itself reports
         // it.
         t.OpenArticle(Bytes(300, 'x'));
         fake::FailCall(Op::ReadFile, 2, 23);
       },
       [](CheckedTest& t) { ReadLineChecked(t.article); }, "Chyba pri cteni souboru TXT!\r\n"},
      {"line write whose write-out fails",
       [](CheckedTest& t) {
         t.CreatePage();
         // 200 bytes held and 100 more exceed the 256 the buffer takes, so the line write has to
         // write out. On an empty page the 100 bytes would just be held.
         TextWrite(t.page, Bytes(200, 'a'));
         fake::FailCall(Op::WriteFile, 1, 112);
       },
       [&longLine](CheckedTest& t) { WriteLineChecked(t.page, longLine); },
       "Chyba pri zapisu HTML souboru!\r\n"},
      {"char read whose refill fails",
       [](CheckedTest& t) {
         t.OpenArticle("text");
         fake::FailCall(Op::ReadFile, 1, 30);
       },
       [](CheckedTest& t) { ReadCharChecked(t.article); }, "Chyba pri cteni textoveho souboru!\r\n"},
      {"char write whose write-out fails",
       [](CheckedTest& t) {
         t.CreatePage();
         // With 255 bytes held, the single 'c' is byte 256 and fills the buffer, which forces the
         // write-out inside the checked call.
         TextWrite(t.page, Bytes(255, 'a'));
         fake::ShortWrite(1, 10);
       },
       [](CheckedTest& t) { WriteCharChecked(t.page, 'c'); }, "Chyba pri zapisu HTML souboru!\r\n"},
      {"run of chars whose write-out fails",
       [](CheckedTest& t) {
         t.CreatePage();
         TextWrite(t.page, Bytes(255, 'a'));
         fake::ShortWrite(1, 10);
       },
       [](CheckedTest& t) { WriteCharsChecked(t.page, reinterpret_cast<const unsigned char*>("cd"), 2); },
       "Chyba pri zapisu HTML souboru!\r\n"},
      {"char write on an article", [](CheckedTest& t) { t.OpenArticle("text"); },
       [](CheckedTest& t) { WriteCharChecked(t.article, 'c'); }, "Chyba pri zapisu HTML souboru!\r\n"},
      {"text write on a closed stream", [](CheckedTest&) {},
       [](CheckedTest& t) { WriteTextChecked(t.page, "text"); }, "Chyba pri zapisu HTML souboru!\r\n"},
      {"char read on a page", [](CheckedTest& t) { t.CreatePage(); },
       [](CheckedTest& t) { ReadCharChecked(t.page); }, "Chyba pri cteni textoveho souboru!\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // gtest calls SetUp once per test, not per row, so the fake is emptied here by hand. Otherwise
    // the console text of the row before would still count.
    SetUp();
    article = ClosedTextStream;
    page = ClosedTextStream;
    row.setup(*this);
    int status = fake::RunUntilExit([&] { row.run(*this); });
    EXPECT_EQ(1, status);
    EXPECT_EQ(row.console, fake::StdOut());
  }
}

TEST_F(CheckedTest, SucceedingOperationsReturnAndSayNothing) {
  fake::AddFile("C:\\src\\A.TXT", "Title\r\n---\r\nBody");
  int status = fake::RunUntilExit([&] {
    OpenSourceText(S("C:\\src\\A.TXT"), article);
    EXPECT_EQ("Title", Text(ReadLineChecked(article)));
    EXPECT_EQ("---", Text(ReadLineChecked(article)));
    EXPECT_EQ('B', ReadCharChecked(article));
    CreatePageText(S("C:\\out\\A.htm"), page);
    WriteLineChecked(page, "<p>");
    WriteTextChecked(page, "ody");
    WriteCharChecked(page, '.');
    CloseTextChecked(page);
    CloseTextChecked(article);
  });
  EXPECT_EQ(fake::NoExit, status);
  EXPECT_EQ("", fake::StdOut());
  EXPECT_EQ(0, IoError);
  EXPECT_EQ("<p>\r\nody.", fake::FileBytes("C:\\out\\A.htm"));
}

TEST_F(CheckedTest, MessageLinesWithALongestPathAreWrittenWhole) {
  // Both paths are 255 bytes, the most a path holds, so each line runs past the
  // console's 256-byte buffer: the full buffer goes out, then the rest at the
  // line's end, and nothing of the line is lost.
  struct Row {
    const char* name;
    std::string path;
    std::function<void(CheckedTest&, const Str255&)> run;
    std::string console;
    std::vector<std::uint32_t> writes;
  };
  // 7 bytes of folder and 248 of name make 255. The line is 7 + 255 + 17 = 279 bytes with its line
  // end, written as 256 and 23.
  const std::string openPath = "C:\\src\\" + Bytes(248, 'n');
  // 11 + 244 = 255 here, and the line is 21 + 255 + 2 = 278 bytes, written as 256 and 22.
  const std::string createPath = "C:\\nowhere\\" + Bytes(244, 'p');
  const std::vector<Row> rows = {
      {"open of a missing article",
       openPath,
       [](CheckedTest& t, const Str255& path) { OpenSourceText(path, t.article); },
       "Soubor " + openPath + " nelze otevrit!\r\n",
       {256, 23}},
      {"create in a missing folder",
       createPath,
       [](CheckedTest& t, const Str255& path) { CreatePageText(path, t.page); },
       "Nelze zalozit soubor " + createPath + "\r\n",
       {256, 22}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    const Str255 path = S(row.path);
    int status = fake::RunUntilExit([&] { row.run(*this, path); });
    EXPECT_EQ(1, status);
    EXPECT_EQ(row.console, fake::StdOut());
    EXPECT_EQ(row.writes, fake::WriteSizes(fake::StdOutName));
  }
}

// ---- ReadLineChecked at the end ------------------------------------------------------

TEST_F(CheckedTest, LineReadAtTheEndGivesTheByte26LineAgainAndAgain) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // before the end
    std::string after;               // TextReadChar at the end: what is still there
  };
  // In the last row a byte 26 at the start of a line ends the article for the line reader although
  // a B follows. The literals are split because \x1AB would be read as a single hex escape.
  const std::vector<Row> rows = {
      {"empty article", "", {}, ""},
      {"last line without a line end", "A\r\nB", {"A", "B"}, ""},
      {"byte 26 first on a line",
       "A\r\n\x1A"
       "B",
       {"A"},
       "\x1A"
       "B"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    article = ClosedTextStream;
    OpenArticle(row.bytes);
    std::vector<std::string> lines;
    int status = fake::RunUntilExit([&] {
      for (std::size_t i = 0; i < row.lines.size(); ++i) {
        lines.push_back(Text(ReadLineChecked(article)));
      }
      for (int i = 0; i < 3; ++i) {
        lines.push_back(Text(ReadLineChecked(article)));
      }
    });
    EXPECT_EQ(fake::NoExit, status);
    std::vector<std::string> want = row.lines;
    want.insert(want.end(), 3, SubLine);
    EXPECT_EQ(want, lines);
    EXPECT_EQ("", fake::StdOut());
    std::string after;
    // Counted by length and not read until 26, because in the last row the first byte expected is
    // itself 26.
    for (std::size_t i = 0; i < row.after.size(); ++i) {
      after += static_cast<char>(TextReadChar(article));
    }
    EXPECT_EQ(row.after, after) << "the end test moved nothing";
    EXPECT_EQ(Sub, TextReadChar(article));
    EXPECT_EQ(0, IoError);
  }
}

TEST_F(CheckedTest, CharReadAtTheEndGives26WithoutAMessage) {
  OpenArticle("");
  int status = fake::RunUntilExit([&] {
    EXPECT_EQ(Sub, ReadCharChecked(article));
    EXPECT_EQ(Sub, ReadCharChecked(article));
  });
  EXPECT_EQ(fake::NoExit, status);
  EXPECT_EQ("", fake::StdOut());
}

TEST_F(CheckedTest, LineReadAtTheEndLeavesAPendingErrorForTheNextCheckedOperation) {
  OpenArticle("Title\r\n");
  CreatePage();
  // Set after both streams are open, since their helpers assert a zero IoError. "Title" is still
  // unread, yet with an error pending the end test answers that the article is at its end, so the
  // read gives the byte 26 line and keeps the 7.
  IoError = 7;
  Str255 line{};
  int status = fake::RunUntilExit([&] { line = ReadLineChecked(article); });
  EXPECT_EQ(fake::NoExit, status);
  EXPECT_EQ(SubLine, Text(line));
  EXPECT_EQ(7, IoError) << "the error is not taken at the end";
  EXPECT_EQ("", fake::StdOut());

  status = fake::RunUntilExit([&] { WriteLineChecked(page, "<p>"); });
  EXPECT_EQ(1, status);
  EXPECT_EQ("Chyba pri zapisu HTML souboru!\r\n", fake::StdOut());
  // Written bytes are held in the buffer first, so a zero here shows that the operation gave up
  // before storing one.
  EXPECT_EQ(0u, page.BufPos) << "the page received nothing";
}

TEST_F(CheckedTest, FailedEndTestRefillIsReportedByTheNextCheckedOperation) {
  OpenArticle("Title\r\n");
  // This hits the refill made by the end test, before any of the line is read. The article then
  // passes for ended, and the failure stays in IoError without a message.
  fake::FailCall(Op::ReadFile, 1, 23);
  Str255 line{};
  int status = fake::RunUntilExit([&] { line = ReadLineChecked(article); });
  EXPECT_EQ(fake::NoExit, status);
  EXPECT_EQ(SubLine, Text(line));
  EXPECT_EQ(154, IoError);

  // The close finds the pending code first, reports it with its own line and leaves the stream as
  // it was.
  status = fake::RunUntilExit([&] { CloseTextChecked(article); });
  EXPECT_EQ(1, status);
  EXPECT_EQ("Soubor nelze zavrit!\r\n", fake::StdOut());
  EXPECT_TRUE(fake::IsOpen("C:\\src\\A.TXT")) << "the close did nothing";
  EXPECT_EQ(StreamMode::Input, article.Mode);
}

TEST_F(CheckedTest, FailedConsoleLineIsReportedByTheNextCheckedOperation) {
  fake::AddFile("C:\\src\\A.TXT", "Title\r\n");
  // Fails once only, so the console can still take the stop line later on.
  fake::FailCall(Op::WriteFile, 1, 232, fake::Repeat::Once, fake::StdOutName);
  TextWriteLine(ConsoleOut, {"Zpracovava se soubor: ", "A.TXT"});
  EXPECT_NE(0, IoError);
  // Forgets the calls made so far, so that the list checked below holds only those of the open.
  // IoError is kept.
  fake::ClearCalls();

  int status = fake::RunUntilExit([&] { OpenSourceText(S("C:\\src\\A.TXT"), article); });
  EXPECT_EQ(1, status);
  EXPECT_EQ("Soubor C:\\src\\A.TXT nelze otevrit!\r\n", fake::StdOut());
  EXPECT_TRUE(fake::CallsOf(Op::CreateFile).empty()) << "its own file was never touched";
  EXPECT_EQ(StreamMode::Closed, article.Mode);
}

}  // namespace
}  // namespace txtsite

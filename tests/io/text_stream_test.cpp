// Text streams over the fake platform: line reading, write-out points, the
// pending-error slot and its neutral results, wrong use and path handling.
#include "io/text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace txtsite {
namespace {

using fake::Op;

// Byte 26 can be stored in a file and is also what TextReadChar gives at the end, so a test must
// know from its data which of the two it has met.
constexpr char Sub = 26;

Str255 S(std::string_view text) { return StrJoin({text}); }
std::string Text(const Str255& str) { return std::string(StrView(str)); }
std::string Bytes(std::size_t count, char byte) { return std::string(count, byte); }

class TextStreamTest : public testing::Test {
 protected:
  // Files, recorded calls and armed faults live in the fake, not in the fixture, so tests that
  // loop over cases call Reset again for each one.
  void SetUp() override { fake::Reset(); }

  // A stream open for reading on a file holding bytes.
  TextStream OpenOn(std::string_view bytes) {
    fake::AddFile("C:\\in\\a.txt", bytes);
    TextStream stream = ClosedTextStream;
    // Opening reads no data, so a read fault armed after this helper returns still meets the first
    // refill.
    TextOpenRead(stream, S("C:\\in\\a.txt"));
    EXPECT_EQ(0, IoError) << "opening the fixture";
    return stream;
  }

  // A stream open for writing on path, in a folder that exists.
  TextStream CreateAt(std::string_view path) {
    // The folder is cut at the last separator of either kind and registered with backslashes:
    // "C:/in/b.htm" gives "C:\in". The path must contain a separator, or the whole of it would be
    // registered as a folder.
    std::string folder(path.substr(0, path.find_last_of("\\/")));
    std::replace(folder.begin(), folder.end(), '/', '\\');
    fake::AddDirectory(folder);
    TextStream stream = ClosedTextStream;
    TextCreate(stream, S(path));
    EXPECT_EQ(0, IoError) << "creating " << path;
    return stream;
  }
};

// ---- Reading lines -------------------------------------------------------------

struct LineCase {
  const char* name;
  std::string bytes;               // the file
  std::vector<std::string> lines;  // TextReadLine while TextAtEnd is false
  std::string rest;                // TextReadChar from there on, before the real end
};

TEST_F(TextStreamTest, ReadsLinesAsTheLineEndRulesSay) {
  // Two limits shape these cases: a line keeps at most 255 bytes, and the buffer is refilled 256
  // bytes at a time. For example, 255 'a' and a CR fill one refill exactly, so the LF that belongs
  // to that CR comes first in the next. 200 + 2 + 53 + 1 = 256 does the same after an earlier
  // line, and 511 + 1 = 512 does it at the end of the second refill.
  const std::vector<LineCase> cases = {
      {"empty file", "", {}, ""},
      {"CR alone ends a line", "A\rB", {"A", "B"}, ""},
      {"LF then CR is two line ends", "A\n\rB", {"A", "", "B"}, ""},
      {"CR CR LF is two empty lines", "\r\r\n", {"", ""}, ""},
      {"LF LF is two empty lines", "\n\n", {"", ""}, ""},
      {"CR LF is one line end", "A\r\nB\r\n", {"A", "B"}, ""},
      {"last line without a line end", "A\r\nlast", {"A", "last"}, ""},
      {"300-byte line cut to 255, rest skipped", Bytes(300, 'x') + "\r\nNext", {Bytes(255, 'x'), "Next"}, ""},
      {"256-byte line", Bytes(256, 'x') + "\r\nN", {Bytes(255, 'x'), "N"}, ""},
      {"over-long line ended by LF", Bytes(258, 'x') + "\nZ", {Bytes(255, 'x'), "Z"}, ""},
      {"over-long line ended by a bare CR", Bytes(260, 'x') + "\rY\r\n", {Bytes(255, 'x'), "Y"}, ""},
      {"byte 26 inside a line is text",
       "A\x1A"
       "B\r\nC",
       {"A\x1A"
        "B",
        "C"},
       ""},
      {"byte 26 first on a line ends the lines",
       "A\r\n\x1A"
       "B\r\nC",
       {"A"},
       "\x1A"
       "B\r\nC"},
      {"byte 26 after a CR stops the line-end skip", "A\r\x1A\nB", {"A"}, "\x1A\nB"},
      {"byte 26 in the skipped tail stops the skip",
       Bytes(260, 'x') + "\x1A"
                         "tail\r\nmore",
       {Bytes(255, 'x')},
       "\x1A"
       "tail\r\nmore"},
      {"byte 26 in the tail just past a refill",
       Bytes(256, 'x') + "\x1A"
                         "T",
       {Bytes(255, 'x')},
       "\x1A"
       "T"},
      {"CR ending one refill, LF starting the next, after a 255-byte line",
       Bytes(255, 'a') + "\r\nB",
       {Bytes(255, 'a'), "B"},
       ""},
      {"line across a refill",
       Bytes(200, 'a') + "\r\n" + Bytes(100, 'b') + "\r\nC",
       {Bytes(200, 'a'), Bytes(100, 'b'), "C"},
       ""},
      {"line across a refill cut to 255",
       Bytes(100, 'a') + "\r\n" + Bytes(400, 'b') + "\r\nC",
       {Bytes(100, 'a'), Bytes(255, 'b'), "C"},
       ""},
      {"CR ending one refill, LF starting the next",
       Bytes(200, 'a') + "\r\n" + Bytes(53, 'b') + "\r\nB",
       {Bytes(200, 'a'), Bytes(53, 'b'), "B"},
       ""},
      {"tail skipped over several refills", Bytes(900, 'x') + "\nZ", {Bytes(255, 'x'), "Z"}, ""},
      {"CR ending the second refill of a skipped tail",
       Bytes(511, 'x') + "\r\nB",
       {Bytes(255, 'x'), "B"},
       ""},
      {"byte 26 two refills into a skipped tail",
       Bytes(600, 'x') + "\x1A"
                         "T\r\n",
       {Bytes(255, 'x')},
       "\x1A"
       "T\r\n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    TextStream stream = OpenOn(c.bytes);
    std::vector<std::string> lines;
    // The guard ends the loop if the end is never reported; the longest case has only three lines.
    for (int guard = 0; guard < 50 && !TextAtEnd(stream); ++guard) {
      lines.push_back(Text(TextReadLine(stream)));
    }
    EXPECT_EQ(c.lines, lines);
    std::string rest;
    // The rest is read by count, because a loop that stopped at byte 26 would stop at a stored
    // one, which is how these remainders begin.
    for (std::size_t i = 0; i < c.rest.size(); ++i) {
      rest += static_cast<char>(TextReadChar(stream));
    }
    EXPECT_EQ(c.rest, rest);
    EXPECT_EQ(Sub, TextReadChar(stream)) << "the real end";
    // Reaching the end changes nothing for later reads: it is reported again and sets no code.
    EXPECT_EQ(Sub, TextReadChar(stream)) << "the end, again";
    EXPECT_EQ(0, IoError);
  }
}

TEST_F(TextStreamTest, LineReadAtAByte26TakesItAndWhatFollows) {
  // The literal is split because a hex escape takes every hex digit after it, so "\x1AB" would be
  // a single escape and not byte 26 followed by B.
  TextStream stream = OpenOn(
      "A\r\n\x1A"
      "B\r\nC");
  EXPECT_EQ("A", Text(TextReadLine(stream)));
  EXPECT_TRUE(TextAtEnd(stream));
  EXPECT_TRUE(TextAtEnd(stream)) << "the end test consumes nothing";
  // The end test is advice to the caller only. A line read does not ask it, so it takes byte 26 as
  // ordinary text up to the CR LF, and the lines go on after it.
  EXPECT_EQ(
      "\x1A"
      "B",
      Text(TextReadLine(stream)));
  EXPECT_FALSE(TextAtEnd(stream));
  EXPECT_EQ("C", Text(TextReadLine(stream)));
  EXPECT_TRUE(TextAtEnd(stream));
  EXPECT_EQ(0, IoError);
}

TEST_F(TextStreamTest, ReadCharGivesStoredBytesThen26ForEver) {
  TextStream stream = OpenOn(
      "A\x1A"
      "B");
  std::vector<int> got;
  // Five reads over three stored bytes: the second gives a stored 26, the fourth and fifth give 26
  // for the end, and the caller cannot tell them apart by value.
  for (int i = 0; i < 5; ++i) {
    got.push_back(TextReadChar(stream));
  }
  EXPECT_EQ((std::vector<int>{'A', Sub, 'B', Sub, Sub}), got);
  EXPECT_EQ(0, IoError);
}

TEST_F(TextStreamTest, EmptyFileIsAtEndAtOnce) {
  TextStream stream = OpenOn("");
  EXPECT_TRUE(TextAtEnd(stream));
  // A line read at the end gives an empty line and sets no code, so only the end test separates it
  // from a real empty line.
  EXPECT_EQ("", Text(TextReadLine(stream)));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Sub, TextReadChar(stream));
  }
  EXPECT_EQ(0, IoError);
}

TEST_F(TextStreamTest, ReadsTheFileInPiecesOf256) {
  TextStream stream = OpenOn(Bytes(600, 'r'));
  std::string got;
  for (int guard = 0; guard < 1000; ++guard) {
    unsigned char byte = TextReadChar(stream);
    // The file holds nothing but 'r', so the first 26 can only be the end.
    if (byte == Sub) {
      break;
    }
    got += static_cast<char>(byte);
  }
  EXPECT_EQ(Bytes(600, 'r'), got);
  std::vector<std::uint32_t> done;
  for (const fake::Call& call : fake::CallsOf(Op::ReadFile)) {
    EXPECT_EQ(256u, call.size);
    done.push_back(call.done);
  }
  // 256 + 256 + 88 = 600. A short read is not taken as the end; only the fourth read, which
  // returns nothing, is. Each request still asks for the full 256.
  EXPECT_EQ((std::vector<std::uint32_t>{256, 256, 88, 0}), done);
}

// ---- When bytes reach the platform ---------------------------------------------

TEST_F(TextStreamTest, DiskStreamWritesOnlyFullBuffersAndAtClose) {
  const char* page = "C:\\out\\p.htm";
  TextStream stream = CreateAt(page);
  EXPECT_FALSE(stream.WriteThrough);

  // The 100 bytes and their CR LF leave 102 in the buffer.
  TextWriteLine(stream, {Bytes(100, 'a')});
  EXPECT_EQ((std::vector<std::uint32_t>{}), fake::WriteSizes(page)) << "a line is not written at its end";
  TextWriteLine(stream, {Bytes(200, 'b')});  // 102 + 202 held: one full buffer goes
  EXPECT_EQ((std::vector<std::uint32_t>{256}), fake::WriteSizes(page));
  // After 304 - 256 = 48 bytes were left, these 208 bring the buffer to exactly 256. TextWrite
  // sends a full buffer only when more bytes have to go in.
  TextWrite(stream, Bytes(208, 'c'));  // exactly fills the buffer: nothing goes yet
  EXPECT_EQ((std::vector<std::uint32_t>{256}), fake::WriteSizes(page));
  TextWriteChar(stream, 'd');  // a full buffer goes before the byte is added
  EXPECT_EQ((std::vector<std::uint32_t>{256, 256}), fake::WriteSizes(page));
  EXPECT_EQ(512u, fake::FileBytes(page).size());

  // Close sends what is still held, here the single 'd', before it closes the handle.
  TextClose(stream);
  EXPECT_EQ(0, IoError);
  EXPECT_EQ((std::vector<std::uint32_t>{256, 256, 1}), fake::WriteSizes(page));
  EXPECT_EQ(Bytes(100, 'a') + "\r\n" + Bytes(200, 'b') + "\r\n" + Bytes(208, 'c') + "d",
            fake::FileBytes(page));
  EXPECT_EQ(1u, fake::CallsOf(Op::CloseHandle, page).size());
  EXPECT_FALSE(fake::IsOpen(page));
  EXPECT_EQ(StreamMode::Closed, stream.Mode);
}

TEST_F(TextStreamTest, WriteCharWritesOutAt255HeldBytes) {
  const char* page = "C:\\out\\chars.htm";
  TextStream stream = CreateAt(page);
  for (int i = 0; i < 600; ++i) {
    TextWriteChar(stream, static_cast<unsigned char>('0' + i % 10));
  }
  // Single-byte writes go out at 255 held bytes, where TextWrite fills all 256. So 600 bytes give
  // 255 and 255, and the last 90 wait for the close.
  EXPECT_EQ((std::vector<std::uint32_t>{255, 255}), fake::WriteSizes(page));
  TextClose(stream);
  EXPECT_EQ((std::vector<std::uint32_t>{255, 255, 90}), fake::WriteSizes(page));
  std::string want;
  for (int i = 0; i < 600; ++i) {
    want += static_cast<char>('0' + i % 10);
  }
  EXPECT_EQ(want, fake::FileBytes(page));
}

TEST_F(TextStreamTest, ManyShortLinesReachTheDiskInFullBuffers) {
  const char* page = "C:\\out\\lines.htm";
  TextStream stream = CreateAt(page);
  for (int i = 0; i < 100; ++i) {
    TextWriteLine(stream, {"abc"});
  }
  TextClose(stream);
  // 100 lines of 3 + 2 bytes make 500 = 256 + 244. A write-out ignores line ends: 51 lines fill
  // 255 bytes, so the 52nd is split after its first letter.
  EXPECT_EQ((std::vector<std::uint32_t>{256, 244}), fake::WriteSizes(page));
}

// A run of bytes must leave everything as that many single-byte writes would:
// the same write-outs, the same bytes held and on disk, the same code after a
// failed or short write-out, which can fall anywhere in the run.
TEST_F(TextStreamTest, RunOfBytesIsWrittenAsThatManySingleBytes) {
  // These are the effects compared between the two ways of writing. The held bytes are included
  // because a difference there would reach the file only at a later write-out.
  struct Outcome {
    std::vector<std::uint32_t> writes;
    std::string file;
    std::uint16_t code;
    std::string held;
    bool operator==(const Outcome&) const = default;
  };
  // Each fault is stored as a function because it must be armed afresh for every run, after Reset
  // and after the opening bytes are in place.
  struct Fault {
    const char* name;
    std::function<void(const char*)> arm;
  };
  const std::vector<Fault> faults = {
      {"no fault", [](const char*) {}},
      {"first write-out fails",
       [](const char* page) { fake::FailCall(Op::WriteFile, 1, 29, fake::Repeat::Once, page); }},
      {"second write-out fails",
       [](const char* page) { fake::FailCall(Op::WriteFile, 2, 112, fake::Repeat::Once, page); }},
      {"first write-out is short",
       [](const char* page) { fake::ShortWrite(1, 100, fake::Repeat::Once, page); }},
  };
  // Performs one complete run from a clean fake, either as one TextWriteChars call or as
  // single-byte writes, so that the two differ in nothing else. The stream is left open on
  // purpose: closing it would send the held bytes and hide them from the comparison.
  auto write = [](bool asRun, bool device, std::size_t held, std::size_t count, const Fault& fault) {
    fake::Reset();
    const char* page = "C:\\out\\p.htm";
    fake::AddDirectory("C:\\out");
    if (device) {
      fake::AddDevice(page);
    }
    TextStream stream = ClosedTextStream;
    TextCreate(stream, S(page));
    // On a file all these bytes stay in the buffer, even a full 256, which TextWriteChar alone
    // would not reach. A device is write-through, so it has sent them already.
    TextWrite(stream, Bytes(held, 'h'));  // TextWrite fills the buffer up to all 256 bytes
    fault.arm(page);
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
      // The changing letters make a lost, doubled or misplaced byte visible in the comparison.
      bytes += static_cast<char>('a' + i % 26);
    }
    const auto* run = reinterpret_cast<const unsigned char*>(bytes.data());
    if (asRun) {
      TextWriteChars(stream, run, count);
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        TextWriteChar(stream, run[i]);
      }
    }
    // While writing, BufPos is the number of bytes held, so this is exactly what has not gone out
    // yet.
    std::string inBuffer(reinterpret_cast<const char*>(stream.Buffer), stream.BufPos);
    // TakeIoError also clears the code, so that a fault in this run does not silence the next one.
    return Outcome{fake::WriteSizes(page), fake::FileBytes(page), TakeIoError(), inBuffer};
  };
  for (bool device : {false, true}) {
    // The values lie around the 255 and 256 limits. With 100 bytes held on a file, a run of 155
    // brings the buffer to 255, and a run of 156 forces a write-out of 255 and leaves one byte
    // held.
    for (std::size_t held : {0, 1, 100, 254, 255, 256}) {
      for (std::size_t count : {0, 1, 2, 54, 154, 155, 156, 255, 256, 600}) {
        for (const Fault& fault : faults) {
          SCOPED_TRACE(testing::Message() << (device ? "device, " : "file, ") << held << " bytes held, "
                                          << count << " written, " << fault.name);
          Outcome single = write(false, device, held, count, fault);
          Outcome run = write(true, device, held, count, fault);
          EXPECT_EQ(single.writes, run.writes);
          EXPECT_EQ(single.file, run.file);
          EXPECT_EQ(single.code, run.code);
          EXPECT_EQ(single.held, run.held);
        }
      }
    }
  }
}

TEST_F(TextStreamTest, ConsoleIsWrittenAtEveryWrite) {
  std::string out(fake::StdOutName);
  TextWriteLine(ConsoleOut, {"abc"});
  TextWriteLine(ConsoleOut, {});
  TextWrite(ConsoleOut, "xy");
  TextWriteChar(ConsoleOut, 'z');
  // A write-through stream sends once for each call, not for each piece: "abc" and its CR LF go
  // together as 5 bytes, and an empty line is just the 2 bytes of its end.
  EXPECT_EQ((std::vector<std::uint32_t>{5, 2, 2, 1}), fake::WriteSizes(out));
  // A line longer than the buffer goes out when the buffer fills, and the rest at its end.
  TextWriteLine(ConsoleOut, {"Soubor ", Bytes(255, 'p'), " nelze otevrit!"});
  // The line has 7 + 255 + 15 + 2 = 279 bytes, so 256 go when the buffer is full and 23 at the end
  // of the call.
  EXPECT_EQ((std::vector<std::uint32_t>{5, 2, 2, 1, 256, 23}), fake::WriteSizes(out));
  EXPECT_EQ("abc\r\n\r\nxyzSoubor " + Bytes(255, 'p') + " nelze otevrit!\r\n", fake::StdOut());
  EXPECT_EQ(0, IoError);
}

TEST_F(TextStreamTest, CharacterDeviceIsWriteThroughAndNeverClosed) {
  const char* device = "C:\\dev\\lpt";
  fake::AddDevice(device);
  TextStream stream = CreateAt(device);
  // The flag is set when the stream is opened, from the kind of file the platform reports, with no
  // request by the caller.
  EXPECT_TRUE(stream.WriteThrough);
  TextWriteLine(stream, {"ab"});
  EXPECT_EQ((std::vector<std::uint32_t>{4}), fake::WriteSizes(device));
  TextClose(stream);
  EXPECT_EQ(0, IoError);
  EXPECT_EQ(StreamMode::Closed, stream.Mode);
  // Closing a device ends the use of the stream but leaves the handle alone, unlike the close of a
  // disk file.
  EXPECT_TRUE(fake::CallsOf(Op::CloseHandle).empty());
  EXPECT_EQ("ab\r\n", fake::FileBytes(device));
}

TEST_F(TextStreamTest, ClosingTheConsoleLeavesStandardOutputOpen) {
  // The test closes a copy, so the shared ConsoleOut keeps its mode for the tests that follow.
  TextStream console = ConsoleOut;
  TextClose(console);
  EXPECT_EQ(0, IoError);
  EXPECT_EQ(StreamMode::Closed, console.Mode);
  EXPECT_TRUE(fake::CallsOf(Op::CloseHandle).empty());
}

// ---- Platform failures -------------------------------------------------------------

TEST(MapPlatformErrorTest, TurnsWindowsCodesIntoIoErrorCodes) {
  struct Row {
    std::uint32_t code;
    std::uint16_t want;
  };
  // Codes 19 to 31 are raised by 131, so 19 gives 150 and 31 gives 162; 32, 145 and 183 become 5;
  // other codes keep their low 16 bits. The choice is made on the whole code before it is cut:
  // 0x10013 has the low part 19 but gives 19, not 150.
  const std::vector<Row> rows = {
      {2, 2},
      {3, 3},
      {5, 5},
      {18, 18},
      {19, 150},
      {20, 151},
      {25, 156},
      {30, 161},
      {31, 162},
      {32, 5},
      {33, 33},
      {109, 109},
      {112, 112},
      {144, 144},
      {145, 5},
      {146, 146},
      {182, 182},
      {183, 5},
      {184, 184},
      {0x10005, 5},
      {0x10013, 19},
      {0x1001F, 31},
      {0x12345678, 0x5678},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.want, MapPlatformError(row.code)) << "MapPlatformError(" << row.code << ")";
  }
}

TEST_F(TextStreamTest, FailedOpensLeaveTheMappedCodeAndAClosedStream) {
  struct Row {
    const char* name;
    std::function<void()> setup;
    bool create;
    std::uint16_t want;
    const char* left = nullptr;  // the file's bytes afterwards, where it matters
  };
  // The wanted codes are the mapped ones: device error 21 gives 21 + 131 = 152, and error 19 gives
  // 150. A missing folder gives 3 for reading and creating alike, while a missing file in an
  // existing folder gives 2.
  const std::vector<Row> rows = {
      {"missing file", [] { fake::AddDirectory("C:\\in"); }, false, 2},
      {"missing folder", [] {}, false, 3},
      {"file held open elsewhere",
       [] {
         fake::AddFile("C:\\in\\a.txt", "x");
         // The handle is dropped on purpose: the file stays open in the fake, and that is what
         // makes the stream's own open fail.
         platform::OsCreateFile("C:\\in\\a.txt", platform::OsGenericRead, platform::OsOpenExisting);
       },
       false, 5},
      {"a folder", [] { fake::AddDirectory("C:\\in\\a.txt"); }, false, 5},
      {"device error 21", [] { fake::FailCall(Op::CreateFile, 1, 21); }, false, 152},
      {"create in a missing folder", [] {}, true, 3},
      {"create over a read-only file",
       [] { fake::AddFile("C:\\in\\a.txt", "keep", platform::OsAttrReadOnly); }, true, 5, "keep"},
      {"create on write-protected medium", [] { fake::FailCall(Op::CreateFile, 1, 19); }, true, 150},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake::Reset();
    row.setup();
    TextStream stream = ClosedTextStream;
    if (row.create) {
      TextCreate(stream, S("C:\\in\\a.txt"));
    } else {
      TextOpenRead(stream, S("C:\\in\\a.txt"));
    }
    EXPECT_EQ(row.want, TakeIoError());
    EXPECT_EQ(StreamMode::Closed, stream.Mode);
    // The path is bound to the stream before the open is tried, so a caller can still name the
    // file that failed.
    EXPECT_EQ("C:\\in\\a.txt", Text(stream.Path));
    if (row.left != nullptr) {
      EXPECT_EQ(row.left, fake::FileBytes("C:\\in\\a.txt")) << "a refused create empties nothing";
    }
  }
}

TEST_F(TextStreamTest, FailingRefillEndsTheLineAndLeavesTheCode) {
  // The first refill ends inside the second line: 10 + 2 + 244 = 256, which leaves 6 'y' and the
  // "zzz" for the read that fails.
  TextStream stream = OpenOn(Bytes(10, 'x') + "\r\n" + Bytes(250, 'y') + "zzz");
  fake::FailCall(Op::ReadFile, 2, 31);
  EXPECT_EQ(Bytes(10, 'x'), Text(TextReadLine(stream)));
  EXPECT_FALSE(TextAtEnd(stream));
  // The bytes already collected are returned and not thrown away, so a caller has to look at
  // IoError to learn that the line is incomplete.
  EXPECT_EQ(Bytes(244, 'y'), Text(TextReadLine(stream))) << "the line collected so far";
  EXPECT_EQ(162, IoError);
  // The end test is true because a code is pending, not because the data ran out. This lets a read
  // loop finish without its own error check.
  EXPECT_TRUE(TextAtEnd(stream));
  EXPECT_EQ(2u, fake::ReadSizes("C:\\in\\a.txt").size()) << "no line-end skip, no read, once it failed";
  EXPECT_EQ(162, TakeIoError());
}

TEST_F(TextStreamTest, FailingRefillMakesTheEndTestTrue) {
  TextStream stream = OpenOn("data");
  fake::FailCall(Op::ReadFile, 1, 23);
  // Nothing is buffered yet, so the end test itself has to read. It answers true on failure and
  // leaves 23 + 131 = 154.
  EXPECT_TRUE(TextAtEnd(stream));
  EXPECT_EQ(154, TakeIoError());
}

TEST_F(TextStreamTest, FailingRefillGives26ToReadCharThen0WhilePending) {
  TextStream stream = OpenOn("data");
  fake::FailCall(Op::ReadFile, 1, 23);
  // The read that meets the failure answers like the end of the file, with 26. The next one finds
  // the code pending and gives the neutral 0 without trying to read.
  EXPECT_EQ(Sub, TextReadChar(stream));
  EXPECT_EQ(154, IoError);
  EXPECT_EQ(0, TextReadChar(stream));
  EXPECT_EQ(154, TakeIoError());
}

TEST_F(TextStreamTest, BrokenPipeOnReadIsTheEndOfTheData) {
  TextStream stream = OpenOn(Bytes(10, 'x') + "\r\n" + Bytes(250, 'y') + "zzz");
  // The fault repeats because each later read at the end asks the platform again, and every answer
  // must count as the end and not as an error.
  fake::FailCall(Op::ReadFile, 2, platform::OsErrorBrokenPipe, fake::Repeat::FromThenOn);
  EXPECT_EQ(Bytes(10, 'x'), Text(TextReadLine(stream)));
  // The line is cut at 244 bytes, as with a failing refill, but here no code is left to tell that
  // data is missing.
  EXPECT_EQ(Bytes(244, 'y'), Text(TextReadLine(stream)));
  EXPECT_TRUE(TextAtEnd(stream));
  EXPECT_EQ(Sub, TextReadChar(stream));
  EXPECT_EQ("", Text(TextReadLine(stream)));
  EXPECT_EQ(0, IoError);
}

TEST_F(TextStreamTest, FailedOrShortWriteOutAtCloseGives101AndStillCloses) {
  struct Row {
    const char* name;
    std::function<void()> fault;
    std::string left;  // what reached the file
  };
  const std::vector<Row> rows = {
      {"short write", [] { fake::ShortWrite(1, 50); }, Bytes(50, 'a')},
      {"failed write, disk full", [] { fake::FailCall(Op::WriteFile, 1, 112); }, ""},
      {"failed write, device error", [] { fake::FailCall(Op::WriteFile, 1, 29); }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake::Reset();
    TextStream stream = CreateAt("C:\\out\\p.htm");
    // 200 bytes stay below the 256 that would force a write-out, so the fault armed next can only
    // meet the one made by the close.
    TextWrite(stream, Bytes(200, 'a'));
    row.fault();
    TextClose(stream);
    // A failed write-out gives 101 whatever the platform reported: 112 and 29 are not passed
    // through the mapping here. The handle is still closed, so a failed page does not stay open.
    EXPECT_EQ(101, TakeIoError());
    EXPECT_EQ(StreamMode::Closed, stream.Mode);
    EXPECT_FALSE(fake::IsOpen("C:\\out\\p.htm"));
    EXPECT_EQ(row.left, fake::FileBytes("C:\\out\\p.htm"));
  }
}

TEST_F(TextStreamTest, ShortConsoleWriteGives101AndDropsTheRest) {
  fake::ShortWrite(1, 3, fake::Repeat::Once, fake::StdOutName);
  // Only 3 of the 7 bytes are accepted. The other 4, "lo" and the line end, are dropped and not
  // kept for the next call, which therefore adds just "x" and its line end.
  TextWriteLine(ConsoleOut, {"hello"});
  EXPECT_EQ(101, TakeIoError());
  TextWriteLine(ConsoleOut, {"x"});
  EXPECT_EQ(0, IoError);
  EXPECT_EQ("helx\r\n", fake::StdOut()) << "the unwritten bytes are not written later";
}

TEST_F(TextStreamTest, WriteGoesOnAfterAFailedWriteOutWithinTheSameCall) {
  // A line that fails part-way drops the buffer it held, but the operation still
  // hands the rest of its bytes to the platform; the code stays set.
  const std::string name(255, 'n');
  fake::FailCall(Op::WriteFile, 1, 29, fake::Repeat::Once, fake::StdOutName);
  TextWriteLine(ConsoleOut, {"Zpracovava se soubor: ", name});
  EXPECT_NE(0, TakeIoError());
  // The line has 22 + 255 + 2 = 279 bytes. The lost first buffer took the 22-byte prefix and 234
  // bytes of the name; the 23 that still go out are the last 21 of the name and the line end.
  EXPECT_EQ((std::vector<std::uint32_t>{256, 23}), fake::WriteSizes(fake::StdOutName));
  EXPECT_EQ(name.substr(255 - 21) + "\r\n", fake::StdOut());
}

// ---- While an error is pending -------------------------------------------------------

TEST_F(TextStreamTest, PendingErrorGivesNeutralResultsAndTouchesNothing) {
  TextStream input = OpenOn("ABC\r\n");
  TextStream output = CreateAt("C:\\out\\p.htm");
  TextWrite(output, "held");
  TextStream never = ClosedTextStream;
  // The set-up made platform calls of its own, so the record is cleared here; from now on any
  // entry comes from an operation under test.
  fake::ClearCalls();
  IoError = 7;

  EXPECT_TRUE(TextAtEnd(input));
  EXPECT_EQ("", Text(TextReadLine(input)));
  EXPECT_EQ(0, TextReadChar(input));
  EXPECT_TRUE(TextAtEnd(never)) << "no 103 while pending";
  TextWrite(output, "x");
  TextWriteChar(output, 'y');
  TextWriteLine(output, {"z"});
  TextWriteLine(ConsoleOut, {"not shown"});
  // The 4 bytes of "held" remain: the refused writes added nothing, and the buffer was not sent
  // either.
  EXPECT_EQ(4u, output.BufPos);

  TextClose(input);
  TextClose(output);
  // Close is refused too, so a caller must take the pending code first and then close, or the
  // handle and the held bytes remain.
  EXPECT_EQ(StreamMode::Input, input.Mode) << "the stream stays open";
  EXPECT_EQ(StreamMode::Output, output.Mode) << "the stream stays open";

  fake::AddFile("C:\\in\\b.txt", "B");
  TextOpenRead(never, S("C:\\in\\b.txt"));
  EXPECT_EQ(StreamMode::Closed, never.Mode);
  EXPECT_EQ("C:\\in\\b.txt", Text(never.Path)) << "the path is bound all the same";
  TextStream created = ClosedTextStream;
  TextCreate(created, S("C:\\out\\new.htm"));
  EXPECT_EQ(StreamMode::Closed, created.Mode);
  EXPECT_EQ("C:\\out\\new.htm", Text(created.Path));
  // Opening an open stream while pending rebinds it without opening anything.
  TextOpenRead(input, S("C:\\in\\b.txt"));
  EXPECT_EQ(StreamMode::Closed, input.Mode);

  EXPECT_EQ(7, IoError) << "the first code is kept";
  // The message is built only when the check fails, so front() is not called on the empty list of
  // a passing run.
  EXPECT_TRUE(fake::Calls().empty()) << "no platform call at all, the first being op "
                                     << static_cast<int>(fake::Calls().front().op);
  EXPECT_FALSE(fake::FileExists("C:\\out\\new.htm"));
  EXPECT_EQ("", fake::StdOut());
}

TEST_F(TextStreamTest, WrongUseSetsItsCodeAndGivesTheNeutralResult) {
  enum class Mode { Closed, Input, Output };
  struct Row {
    const char* name;
    Mode mode;
    // Each use returns text so that one column can hold a truth value, a line or a byte. The "0"
    // expected from a character read is the number 0 in digits, not the character.
    std::function<std::string(TextStream&)> use;
    std::uint16_t want;
    std::string result;
  };
  auto atEnd = [](TextStream& s) { return std::string(TextAtEnd(s) ? "true" : "false"); };
  auto readLine = [](TextStream& s) { return Text(TextReadLine(s)); };
  auto readChar = [](TextStream& s) { return std::to_string(TextReadChar(s)); };
  auto write = [](TextStream& s) {
    TextWrite(s, "w");
    return std::string();
  };
  auto writeChar = [](TextStream& s) {
    TextWriteChar(s, 'c');
    return std::string();
  };
  auto writeLine = [](TextStream& s) {
    TextWriteLine(s, {"l"});
    return std::string();
  };
  auto close = [](TextStream& s) {
    TextClose(s);
    return std::string();
  };
  // The code depends on the stream and the direction: 104 for reading from an output stream, 105
  // for writing to an input stream, and 103 for any use of a closed one, a second close included.
  const std::vector<Row> rows = {
      {"end test on output", Mode::Output, atEnd, 104, "true"},
      {"line read on output", Mode::Output, readLine, 104, ""},
      {"char read on output", Mode::Output, readChar, 104, "0"},
      {"write on input", Mode::Input, write, 105, ""},
      {"char write on input", Mode::Input, writeChar, 105, ""},
      {"line write on input", Mode::Input, writeLine, 105, ""},
      {"end test on closed", Mode::Closed, atEnd, 103, "true"},
      {"line read on closed", Mode::Closed, readLine, 103, ""},
      {"char read on closed", Mode::Closed, readChar, 103, "0"},
      {"write on closed", Mode::Closed, write, 103, ""},
      {"char write on closed", Mode::Closed, writeChar, 103, ""},
      {"line write on closed", Mode::Closed, writeLine, 103, ""},
      {"close of closed", Mode::Closed, close, 103, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake::Reset();
    TextStream stream = ClosedTextStream;
    if (row.mode == Mode::Input) {
      stream = OpenOn("text");
    } else if (row.mode == Mode::Output) {
      stream = CreateAt("C:\\out\\p.htm");
    }
    // Opening made calls as well; they are cleared so that the record shows only what the wrong
    // use did.
    fake::ClearCalls();
    EXPECT_EQ(row.result, row.use(stream));
    EXPECT_EQ(row.want, TakeIoError());
    EXPECT_TRUE(fake::CallsOf(Op::ReadFile).empty());
    EXPECT_TRUE(fake::CallsOf(Op::WriteFile).empty());
    // A refused write must not leave its byte in the buffer, where a later write-out could send
    // it.
    EXPECT_EQ(0u, stream.BufPos);
  }
}

// ---- Opening -------------------------------------------------------------------------

TEST_F(TextStreamTest, OpensAskForTheRightAccess) {
  fake::AddFile("C:\\in\\a.txt", "A");
  TextStream input = ClosedTextStream;
  TextOpenRead(input, S("C:\\in\\a.txt"));
  TextStream output = CreateAt("C:\\in\\b.htm");
  std::vector<fake::Call> opens = fake::CallsOf(Op::CreateFile);
  // This check has to stop the test, because the lines below index both entries. They come in call
  // order: the read first, then the create.
  ASSERT_EQ(2u, opens.size());
  EXPECT_EQ(platform::OsGenericRead, opens[0].access);
  EXPECT_EQ(platform::OsOpenExisting, opens[0].disposition);
  EXPECT_EQ(platform::OsGenericWrite, opens[1].access);
  EXPECT_EQ(platform::OsCreateAlways, opens[1].disposition);
  EXPECT_EQ(StreamMode::Input, input.Mode);
  EXPECT_EQ(StreamMode::Output, output.Mode);
}

TEST_F(TextStreamTest, CreateEmptiesAnExistingFileBeforeTheFirstWrite) {
  fake::AddFile("C:\\out\\p.htm", "old content that must go");
  TextStream stream = CreateAt("C:\\out\\p.htm");
  // The file is empty as soon as it is created. This is checked before writing because "new" would
  // stay in the buffer until the close and prove nothing about the moment of emptying.
  EXPECT_EQ("", fake::FileBytes("C:\\out\\p.htm"));
  TextWriteLine(stream, {"new"});
  TextClose(stream);
  EXPECT_EQ("new\r\n", fake::FileBytes("C:\\out\\p.htm"));
}

TEST_F(TextStreamTest, SlashInAPathReachesThePlatformAsBackslash) {
  fake::AddFile("C:\\in\\a.txt", "hi");
  TextStream input = ClosedTextStream;
  TextOpenRead(input, S("C:/in/a.txt"));
  ASSERT_EQ(0, IoError);
  // The conversion is made on the way to the platform only, so a message that shows the stream's
  // path repeats what the caller gave.
  EXPECT_EQ("C:/in/a.txt", Text(input.Path)) << "the stream keeps the path as given";
  EXPECT_EQ("hi", Text(TextReadLine(input)));
  TextStream output = CreateAt("C:/in/b.htm");
  TextClose(output);
  // The recorded calls show the converted form directly. That the file could be found would not be
  // enough, as the fake might accept either separator.
  std::vector<fake::Call> opens = fake::CallsOf(Op::CreateFile);
  ASSERT_EQ(2u, opens.size());
  EXPECT_EQ("C:\\in\\a.txt", opens[0].path);
  EXPECT_EQ("C:\\in\\b.htm", opens[1].path);
  EXPECT_TRUE(fake::FileExists("C:\\in\\b.htm"));
}

}  // namespace
}  // namespace txtsite

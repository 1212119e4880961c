// Binary files over the fake platform: unbuffered blocks, the access asked for,
// failure codes, and the neutral results while an error is pending.
#include "io/binary_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "io/text_stream.h"
#include "support/fake_platform.h"

namespace txtsite {
namespace {

using fake::Op;

Str255 S(std::string_view text) { return StrJoin({text}); }

// Distinct bytes, so a block read from the wrong place shows.
std::string Pattern(std::size_t count) {
  // The values repeat after 251 bytes, and 2048 is not a multiple of 251, so neighbouring blocks
  // differ: byte 0 is 0, while byte 2048 is 2048 * 7 % 251 = 29.
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes += static_cast<char>(i * 7 % 251);
  }
  return bytes;
}

class BinaryFileTest : public testing::Test {
 protected:
  // The output folder has to exist before a create: a target in a missing folder fails with code
  // 3.
  void SetUp() override {
    fake::Reset();
    fake::AddDirectory("C:\\out");
  }

  // Puts the bytes on the fake disk and opens them through the code under test. The check is an
  // EXPECT because a fatal gtest assertion cannot be used in a function that returns a value.
  BinaryFile OpenOn(std::string_view bytes) {
    fake::AddFile("C:\\src\\pic.gif", bytes);
    BinaryFile file = ClosedBinaryFile;
    BinaryOpenRead(file, S("C:\\src\\pic.gif"));
    EXPECT_EQ(0, IoError) << "opening the fixture";
    return file;
  }

  BinaryFile CreateAt(std::string_view path) {
    BinaryFile file = ClosedBinaryFile;
    BinaryCreate(file, S(path));
    EXPECT_EQ(0, IoError) << "creating " << path;
    return file;
  }
};

TEST_F(BinaryFileTest, ReadsBlocksWithOnePlatformCallEach) {
  struct Row {
    std::size_t size;
    // The counts returned in order, with the 0 that marks the end: 5000 bytes come as 2048 + 2048
    // + 904, then 0.
    std::vector<std::uint16_t> reads;
  };
  const std::vector<Row> rows = {
      {5000, {2048, 2048, 904, 0}},
      {2048, {2048, 0}},
      {1, {1, 0}},
      {0, {0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("file of " + std::to_string(row.size) + " bytes");
    fake::Reset();
    BinaryFile file = OpenOn(Pattern(row.size));
    std::vector<std::uint16_t> reads;
    std::string got;
    char block[2048];
    // The bound makes a read that never returns 0 fail the comparisons below instead of hanging
    // the test; the longest row needs four rounds.
    for (int guard = 0; guard < 10; ++guard) {
      std::uint16_t done = BinaryReadBlock(file, block, sizeof(block));
      reads.push_back(done);
      got.append(block, done);
      if (done == 0) {
        break;
      }
    }
    EXPECT_EQ(row.reads, reads);
    EXPECT_EQ(Pattern(row.size), got);
    // The request stays at 2048 even when fewer bytes are left, and the read that finds the end is
    // a platform call too.
    EXPECT_EQ(std::vector<std::uint32_t>(row.reads.size(), 2048), fake::ReadSizes("C:\\src\\pic.gif"))
        << "one call per block, for the whole block";
    EXPECT_EQ(0, IoError);
  }
}

TEST_F(BinaryFileTest, WritesEachBlockStraightThrough) {
  BinaryFile file = CreateAt("C:\\out\\PIC.GIF");
  std::string bytes = Pattern(3000);
  EXPECT_EQ(3000, BinaryWriteBlock(file, bytes.data(), 3000));
  // Checked before the close, so the bytes must have reached the file by the write alone.
  EXPECT_EQ(bytes, fake::FileBytes("C:\\out\\PIC.GIF")) << "nothing is held back";
  EXPECT_EQ(7, BinaryWriteBlock(file, "1234567", 7));
  EXPECT_EQ((std::vector<std::uint32_t>{3000, 7}), fake::WriteSizes("C:\\out\\PIC.GIF"));
  BinaryClose(file);
  EXPECT_EQ(0, IoError);
  EXPECT_EQ(BinaryMode::Closed, file.Mode);
  EXPECT_EQ(platform::OsInvalidHandle, file.Handle);
  EXPECT_EQ(1u, fake::CallsOf(Op::CloseHandle, "C:\\out\\PIC.GIF").size());
  EXPECT_EQ(bytes + "1234567", fake::FileBytes("C:\\out\\PIC.GIF"));
}

TEST_F(BinaryFileTest, BothOpensAskForReadAndWriteAccess) {
  // Old content is needed here, or the emptying by the create could not be seen.
  fake::AddFile("C:\\out\\PIC.GIF", "old copy");
  OpenOn("GIF89a");
  BinaryFile target = CreateAt("C:\\out\\PIC.GIF");
  EXPECT_EQ("", fake::FileBytes("C:\\out\\PIC.GIF")) << "the create empties the old file";
  std::vector<fake::Call> opens = fake::CallsOf(Op::CreateFile);
  // Fatal, because the lines below index both entries: the source open is first, the create
  // second.
  ASSERT_EQ(2u, opens.size());
  for (const fake::Call& open : opens) {
    EXPECT_EQ(platform::OsGenericRead | platform::OsGenericWrite, open.access) << open.path;
  }
  EXPECT_EQ(platform::OsOpenExisting, opens[0].disposition);
  EXPECT_EQ(platform::OsCreateAlwaysOnce, opens[1].disposition) << "one copy must not replace another";
  EXPECT_EQ(BinaryMode::ReadWrite, target.Mode);
  EXPECT_EQ(1u, target.RecordSize);
}

TEST_F(BinaryFileTest, FailedOpensLeaveTheCodeAndAClosedFile) {
  struct Row {
    const char* name;
    const char* path;
    std::function<void()> setup;
    bool create;
    std::uint16_t want;
  };
  // The read-only source fails with 5 because the open asks for write access as well. The held
  // source is opened by its setup and never closed, so the second open is refused. Codes 2, 3 and
  // 5 arrive unchanged, while platform code 31 becomes 162.
  const std::vector<Row> rows = {
      {"missing source", "C:\\src\\none.gif", [] { fake::AddDirectory("C:\\src"); }, false, 2},
      {"read-only source, though only read", "C:\\src\\ro.gif",
       [] { fake::AddFile("C:\\src\\ro.gif", "x", platform::OsAttrReadOnly); }, false, 5},
      {"source held open elsewhere", "C:\\src\\held.gif",
       [] {
         fake::AddFile("C:\\src\\held.gif", "x");
         platform::OsCreateFile("C:\\src\\held.gif", platform::OsGenericRead, platform::OsOpenExisting);
       },
       false, 5},
      {"target in a missing folder", "C:\\nowhere\\PIC.GIF", [] {}, true, 3},
      {"target over a read-only file", "C:\\out\\RO.GIF",
       [] { fake::AddFile("C:\\out\\RO.GIF", "x", platform::OsAttrReadOnly); }, true, 5},
      {"general failure", "C:\\src\\any.gif", [] { fake::FailCall(Op::CreateFile, 1, 31); }, false, 162},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake::Reset();
    // The setup has to follow the reset, which would otherwise wipe the files and the fault it
    // prepares.
    row.setup();
    BinaryFile file = ClosedBinaryFile;
    if (row.create) {
      BinaryCreate(file, S(row.path));
    } else {
      BinaryOpenRead(file, S(row.path));
    }
    EXPECT_EQ(row.want, TakeIoError());
    EXPECT_EQ(BinaryMode::Closed, file.Mode);
    // The path is bound even when the open fails, so a caller can still name the file in its
    // message.
    EXPECT_EQ(row.path, std::string(StrView(file.Path)));
  }
}

TEST_F(BinaryFileTest, ReadFailureCodesAndTheBrokenPipe) {
  struct Row {
    std::uint32_t code;
    std::uint16_t want;
  };
  // A broken pipe counts as the end of the data: 0 bytes and no error. Code 23 becomes 154; 5 and
  // 38 pass through. The count is 0 in every row, so only the error code tells a failure from the
  // end.
  for (const Row& row : std::vector<Row>{{platform::OsErrorBrokenPipe, 0}, {23, 154}, {5, 5}, {38, 38}}) {
    SCOPED_TRACE("read fails with " + std::to_string(row.code));
    fake::Reset();
    BinaryFile file = OpenOn(Pattern(100));
    fake::FailCall(Op::ReadFile, 1, row.code);
    char block[2048];
    EXPECT_EQ(0, BinaryReadBlock(file, block, sizeof(block)));
    EXPECT_EQ(row.want, TakeIoError());
  }
}

TEST_F(BinaryFileTest, ShortWriteIsReportedOnlyByItsCount) {
  BinaryFile file = CreateAt("C:\\out\\PIC.GIF");
  // The platform call itself succeeds after storing 1000 of the 2048 bytes, so no error is set and
  // the caller has to compare the count with what it asked for.
  fake::ShortWrite(1, 1000);
  std::string bytes = Pattern(2048);
  EXPECT_EQ(1000, BinaryWriteBlock(file, bytes.data(), 2048));
  EXPECT_EQ(0, IoError);
}

TEST_F(BinaryFileTest, FailedWriteSetsTheMappedCode) {
  BinaryFile file = CreateAt("C:\\out\\PIC.GIF");
  fake::FailCall(Op::WriteFile, 1, 112);
  EXPECT_EQ(0, BinaryWriteBlock(file, "abc", 3));
  // Taking the code also clears it; left pending, it would keep the next write from reaching the
  // platform.
  EXPECT_EQ(112, TakeIoError());
  // The 1 means the next write from here on, although one has already failed on this file. Code 29
  // becomes 160, whereas 112 above stays as it is.
  fake::FailCall(Op::WriteFile, 1, 29);
  EXPECT_EQ(0, BinaryWriteBlock(file, "abc", 3));
  EXPECT_EQ(160, TakeIoError());
}

TEST_F(BinaryFileTest, PendingErrorGivesZeroAndTouchesNothing) {
  BinaryFile source = OpenOn(Pattern(100));
  BinaryFile target = CreateAt("C:\\out\\PIC.GIF");
  fake::AddFile("C:\\src\\other.gif", "x");
  // Drops the record of the three setup steps, so that the empty call list at the end speaks only
  // for the calls made under the pending error.
  fake::ClearCalls();
  // Set only after both files are open, since an open does nothing while an error is pending.
  IoError = 7;

  char block[2048];
  EXPECT_EQ(0, BinaryReadBlock(source, block, sizeof(block)));
  EXPECT_EQ(0, BinaryWriteBlock(target, "abc", 3));
  BinaryClose(source);
  BinaryClose(target);
  EXPECT_EQ(BinaryMode::ReadWrite, source.Mode) << "the file stays open";
  EXPECT_EQ(BinaryMode::ReadWrite, target.Mode) << "the file stays open";
  BinaryFile fresh = ClosedBinaryFile;
  BinaryOpenRead(fresh, S("C:\\src\\other.gif"));
  EXPECT_EQ(BinaryMode::Closed, fresh.Mode);
  EXPECT_EQ("C:\\src\\other.gif", std::string(StrView(fresh.Path))) << "the path is bound all the same";
  BinaryCreate(fresh, S("C:\\out\\NEW.GIF"));
  EXPECT_EQ("C:\\out\\NEW.GIF", std::string(StrView(fresh.Path)));

  // Read without taking it: no read, write, close, open or create above may clear or replace the
  // first error.
  EXPECT_EQ(7, IoError);
  EXPECT_TRUE(fake::Calls().empty());
  EXPECT_FALSE(fake::FileExists("C:\\out\\NEW.GIF"));
}

TEST_F(BinaryFileTest, ClosedFileGives103) {
  char block[16];
  BinaryFile file = ClosedBinaryFile;
  EXPECT_EQ(0, BinaryReadBlock(file, block, sizeof(block)));
  // Each 103 is taken before the next call; otherwise that call would be skipped for the pending
  // error and the old code would pass for its own.
  EXPECT_EQ(103, TakeIoError());
  EXPECT_EQ(0, BinaryWriteBlock(file, block, sizeof(block)));
  EXPECT_EQ(103, TakeIoError());
  BinaryClose(file);
  EXPECT_EQ(103, TakeIoError());
  EXPECT_TRUE(fake::Calls().empty());
}

TEST_F(BinaryFileTest, CharacterDeviceIsNotClosed) {
  fake::AddDevice("C:\\dev\\lpt");
  BinaryFile file = CreateAt("C:\\dev\\lpt");
  BinaryClose(file);
  EXPECT_EQ(0, IoError);
  EXPECT_EQ(BinaryMode::Closed, file.Mode);
  // The file record is closed all the same; only the platform's close is left out for a device.
  EXPECT_TRUE(fake::CallsOf(Op::CloseHandle).empty());
}

TEST_F(BinaryFileTest, SlashInAPathReachesThePlatformAsBackslash) {
  fake::AddFile("C:\\src\\pic.gif", "GIF");
  BinaryFile file = ClosedBinaryFile;
  BinaryOpenRead(file, S("C:/src/pic.gif"));
  ASSERT_EQ(0, IoError);
  // The record keeps the path as it was given; the slashes are changed only in what the platform
  // receives.
  EXPECT_EQ("C:/src/pic.gif", std::string(StrView(file.Path)));
  ASSERT_EQ(1u, fake::CallsOf(Op::CreateFile).size());
  EXPECT_EQ("C:\\src\\pic.gif", fake::CallsOf(Op::CreateFile)[0].path);
}

}  // namespace
}  // namespace txtsite

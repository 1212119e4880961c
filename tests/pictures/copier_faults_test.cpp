// Faults in the middle of a copy, scripted through the fake platform: a copy that
// went wrong must stop the run with its message and never pass for a good one.
#include <gtest/gtest.h>

#include <string>

#include "io/directory.h"
#include "io/str255.h"
#include "pictures/pictures.h"
#include "run/run.h"
#include "support/fake_platform.h"

namespace txtsite {
namespace {

using fake::Op;

constexpr const char* Source = "C:\\src\\foto.jpg";
constexpr const char* Target = "C:\\out\\OBRAZKY\\FOTO.JPG";

std::string Picture() {
  std::string bytes(5000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i * 7 + 3);
  }
  return bytes;
}

void Prepare() {
  fake::Reset();
  Search = SearchRecord{platform::OsInvalidHandle, 0, 0, {}, {}};
  StrAssign(SourceDir, "C:\\src");
  StrAssign(OutputDir, "C:\\out");
  fake::AddDirectory("C:\\out\\OBRAZKY");
  fake::AddFile(Source, Picture());
}

TEST(CopierFaults, GoodCopyEndsWithOneEmptyReadAndOneEmptyWrite) {
  Prepare();
  EXPECT_EQ(fake::NoExit, fake::RunUntilExit([] { CollectPictures(); }));
  EXPECT_EQ(Picture(), fake::FileBytes(Target));
  EXPECT_EQ((std::vector<std::uint32_t>{2048, 2048, 2048, 2048}), fake::ReadSizes(Source));
  EXPECT_EQ((std::vector<std::uint32_t>{2048, 2048, 904, 0}), fake::WriteSizes(Target));
  EXPECT_FALSE(fake::IsOpen(Source));
  EXPECT_FALSE(fake::IsOpen(Target));
  EXPECT_EQ("", fake::StdOut());
}

struct FaultCase {
  const char* name;
  void (*arm)();
  std::size_t bytesLeft;  // what the copy holds when the run stops
  bool closeFails;        // a failed close leaves its handle to the end of the process
};

TEST(CopierFaults, EveryFailureStopsWithTheCopyMessageAndClosesBoth) {
  const FaultCase cases[] = {
      {"second block read fails", [] { fake::FailCall(Op::ReadFile, 2, 23, fake::Repeat::Once, Source); },
       2048, false},
      {"first block read fails", [] { fake::FailCall(Op::ReadFile, 1, 31, fake::Repeat::Once, Source); }, 0,
       false},
      {"second block write stops short", [] { fake::ShortWrite(2, 100, fake::Repeat::Once, Target); }, 2148,
       false},
      {"block write fails", [] { fake::FailCall(Op::WriteFile, 3, 112, fake::Repeat::Once, Target); }, 4096,
       false},
      {"closing the copy fails", [] { fake::FailCall(Op::CloseHandle, 1, 112, fake::Repeat::Once, Target); },
       5000, true},
      {"closing the source fails", [] { fake::FailCall(Op::CloseHandle, 1, 31, fake::Repeat::Once, Source); },
       5000, true},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare();
    c.arm();
    EXPECT_EQ(1, fake::RunUntilExit([] { CollectPictures(); }));
    EXPECT_EQ("Chyba pri kopirovani souboru C:\\SRC\\FOTO.JPG\r\n", fake::StdOut());
    EXPECT_EQ(Picture().substr(0, c.bytesLeft), fake::FileBytes(Target));
    EXPECT_EQ(Picture(), fake::FileBytes(Source));
    if (!c.closeFails) {
      EXPECT_FALSE(fake::IsOpen(Source));
      EXPECT_FALSE(fake::IsOpen(Target));
    }
  }
}

}  // namespace
}  // namespace txtsite

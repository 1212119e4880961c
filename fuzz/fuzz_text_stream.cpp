// Fuzz target: the text stream's reads over arbitrary bytes in a file, on the
// real POSIX backend: byte reads, checked line reads, and a mix of every read
// chosen from the data, so that refills fall at every place in a line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/models.h"
#include "io/text_stream.h"
#include "run/checked.h"

namespace {

using namespace txtsite;

std::string Folder;
std::string File;

void RemoveFolder() {
  unlink(File.c_str());
  rmdir(Folder.c_str());
}

void Open(TextStream& stream) {
  TextOpenRead(stream, StrJoin({File}));
  fuzz::Expect(IoError == 0 && stream.Mode == StreamMode::Input, "the file did not open");
}

void Close(TextStream& stream) {
  TextClose(stream);
  fuzz::Expect(IoError == 0 && stream.Mode == StreamMode::Closed, "the file did not close");
}

std::string Text(const Str255& str) { return std::string(StrView(str)); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Folder = fuzz::MakeWorkFolder();
  File = Folder + "/data.txt";
  std::atexit(RemoveFolder);
  ConsoleReady();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::WriteWhole(File, input);
  TextStream stream = ClosedTextStream;

  // Bytes: exactly the data, then 26 for good; the end test agrees, moving nothing.
  Open(stream);
  for (std::size_t i = 0; i < size + 3; ++i) {
    bool end = i >= size || data[i] == 26;
    fuzz::ExpectAt(TextAtEnd(stream) == end, "the end test is wrong", i);
    unsigned char want = i < size ? data[i] : 26;
    fuzz::ExpectAt(TextReadChar(stream) == want, "the byte read is wrong", i);
  }
  fuzz::Expect(IoError == 0, "an error is pending after the byte reads");
  Close(stream);

  // Checked lines, as title detection reads them: each is the next run of the
  // data up to a line end, at most 255 bytes, until the end text comes.
  Open(stream);
  fuzz::ArticleReader model{input};
  for (;;) {
    std::size_t from = model.at;
    bool end = model.AtStop();
    std::string want = model.CheckedLine();
    std::string got = Text(ReadLineChecked(stream));
    if (got != want) {
      fuzz::Fail("a checked line differs at byte " + std::to_string(from), got, want);
    }
    if (!end) {
      fuzz::ExpectAt(got.size() <= 255 && input.substr(from, got.size()) == got, "a line is not the data",
                     from);
      std::size_t after = from + got.size();
      fuzz::ExpectAt(got.size() == 255 || after == size || input[after] == '\r' || input[after] == '\n',
                     "a line stops short of its end", from);
    } else {
      // The end text stays, and the byte there is still to be had.
      fuzz::Expect(Text(ReadLineChecked(stream)) == "\x1A", "the end text did not stay");
      fuzz::Expect(TextReadChar(stream) == model.Char(), "the byte at the end is wrong");
      break;
    }
  }
  fuzz::Expect(IoError == 0, "an error is pending after the line reads");
  Close(stream);

  // A mix of every read, chosen from the data itself.
  Open(stream);
  model = fuzz::ArticleReader{input};
  std::uint64_t choice = 1469598103934665603ull;
  for (unsigned char byte : input) {
    choice = (choice ^ byte) * 1099511628211ull;
  }
  for (std::size_t step = 0; step < 2 * size + 8; ++step) {
    choice = choice * 6364136223846793005ull + 1442695040888963407ull;
    std::size_t from = model.at;
    switch ((choice >> 33) % 4) {
      case 0: fuzz::ExpectAt(TextReadChar(stream) == model.Char(), "a mixed byte read is wrong", from); break;
      case 1: fuzz::ExpectAt(TextAtEnd(stream) == model.AtStop(), "a mixed end test is wrong", from); break;
      case 2: {
        // Unchecked: a line read at a byte 26 takes it like any other byte.
        std::string want = model.Line();
        std::string got = Text(TextReadLine(stream));
        if (got != want) {
          fuzz::Fail("a mixed line differs at byte " + std::to_string(from), got, want);
        }
        break;
      }
      default: {
        std::string want = model.CheckedLine();
        std::string got = Text(ReadLineChecked(stream));
        if (got != want) {
          fuzz::Fail("a mixed checked line differs at byte " + std::to_string(from), got, want);
        }
        break;
      }
    }
  }
  fuzz::Expect(IoError == 0, "an error is pending after the mixed reads");
  Close(stream);
  return 0;
}

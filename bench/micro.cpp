// txtsite_micro: the hot loops of txtsite on real files through the POSIX backend.
//
// Each benchmark reads a temporary file of corpus prose from start to end and
// reports time_per_byte (and time_per_line for the line reader), so the figures
// can be set beside the floor's cost of 2 system calls per 256 bytes.
//
// The converter is also timed with its reads and writes kept from the system:
// this program defines read(2) and write(2) itself, which the POSIX backend linked
// into it calls in place of the C library's. For the one article and the one page
// a benchmark names, read copies from the sample in memory and write only counts
// the bytes; every other descriptor goes to the system as before. The opens,
// locks and closes stay real, so what is left is the converter and the streams.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "convert/batch.h"
#include "convert/body.h"
#include "corpus.h"
#include "io/text_stream.h"
#include "platform/platform.h"

// The article a memory benchmark reads from memory, and the page whose bytes it
// only counts; -1 where none.
struct MemoryArticle {
  int descriptor = -1;
  const char* bytes = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
};
MemoryArticle MemorySource;
int MemoryPage = -1;
std::size_t MemoryPageBytes = 0;

extern "C" ssize_t read(int descriptor, void* buffer, size_t count) {
  if (descriptor != MemorySource.descriptor) {
    return syscall(SYS_read, descriptor, buffer, count);
  }
  std::size_t left = MemorySource.size - MemorySource.position;
  std::size_t taken = count < left ? count : left;
  std::memcpy(buffer, MemorySource.bytes + MemorySource.position, taken);
  MemorySource.position += taken;
  return static_cast<ssize_t>(taken);
}

extern "C" ssize_t write(int descriptor, const void* buffer, size_t count) {
  if (descriptor != MemoryPage) {
    return syscall(SYS_write, descriptor, buffer, count);
  }
  MemoryPageBytes += count;
  return static_cast<ssize_t>(count);
}

namespace {

namespace fs = std::filesystem;

constexpr std::size_t SampleBytes = 1 << 20;

// A folder for the samples, made once and removed at exit.
const fs::path& SampleFolder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "txtsite-micro-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(2);
    }
    std::atexit([] { fs::remove_all(SampleFolder()); });
    return fs::path(pattern);
  }();
  return folder;
}

fs::path WriteSample(const std::string& name, const std::string& bytes) {
  fs::path path = SampleFolder() / name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Article prose: paragraphs, TABs, double spaces, tags, windows-1250 letters.
std::string ProseBytes() {
  bench::Random random = bench::SeedRandom(7);
  std::vector<bench::Attachment> attachments = bench::MakeAttachments(random, 20, 1000);
  return bench::MakeArticle(random, "sample.txt", SampleBytes, attachments).bytes;
}

// Prose cut into lines of about 70 bytes, as a line reader sees text.
std::string ShortLineBytes() {
  std::string prose = ProseBytes();
  std::string lines;
  std::size_t column = 0;
  for (char c : prose) {
    if (c == '\r' || c == '\n') {
      continue;
    }
    lines += c;
    if (++column >= 70 && c == ' ') {
      lines += "\r\n";
      column = 0;
    }
  }
  return lines + "\r\n";
}

txtsite::Str255 PathText(const fs::path& path) { return txtsite::StrJoin({path.string()}); }

void RequireNoError(benchmark::State& state) {
  if (txtsite::TakeIoError() != 0) {
    state.SkipWithError("an io operation failed");
  }
}

void ReportPerByte(benchmark::State& state, std::size_t bytes) {
  double total = static_cast<double>(bytes) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  // A rate of bytes per second, inverted: seconds per byte, shown as "ns".
  state.counters["time_per_byte"] =
      benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Converts the sample into the page; ready, where given, runs once both are open.
void ConvertSample(const txtsite::Str255& source, const txtsite::Str255& page,
                   const std::function<void()>& ready = nullptr) {
  txtsite::TextOpenRead(txtsite::ArticleSource, source);
  txtsite::TextCreate(txtsite::ArticlePage, page);
  if (ready) {
    ready();
  }
  txtsite::ConvertBody();  // closes the page
  txtsite::TextClose(txtsite::ArticleSource);
}

void BM_ConvertBody(benchmark::State& state, const std::string& bytes) {
  txtsite::Str255 sourcePath = PathText(WriteSample("body.txt", bytes));
  txtsite::Str255 pagePath = PathText(SampleFolder() / "body.htm");
  for (auto _ : state) {
    ConvertSample(sourcePath, pagePath);
    RequireNoError(state);
  }
  ReportPerByte(state, bytes.size());
}

// ConvertBody as above, with the article read from memory and the page's bytes
// only counted: the converter's own time per byte. The page must come out as
// large as the one the real files get, or the reads and writes were not served.
void BM_ConvertBodyInMemory(benchmark::State& state, const std::string& bytes) {
  txtsite::Str255 sourcePath = PathText(WriteSample("memory.txt", bytes));
  fs::path page = SampleFolder() / "memory.htm";
  txtsite::Str255 pagePath = PathText(page);
  ConvertSample(sourcePath, pagePath);
  RequireNoError(state);
  const std::uintmax_t realPage = fs::file_size(page);
  auto fromMemory = [&bytes] {
    MemorySource = {static_cast<int>(txtsite::ArticleSource.Handle), bytes.data(), bytes.size(), 0};
    MemoryPage = static_cast<int>(txtsite::ArticlePage.Handle);
    MemoryPageBytes = 0;
  };
  for (auto _ : state) {
    ConvertSample(sourcePath, pagePath, fromMemory);
    MemoryPage = -1;
    MemorySource = MemoryArticle();
    RequireNoError(state);
    if (MemoryPageBytes != realPage) {
      state.SkipWithError("the page from memory differs in size from the real one");
      break;
    }
  }
  ReportPerByte(state, bytes.size());
}

void BM_TextReadChar(benchmark::State& state) {
  std::string bytes = ProseBytes();
  txtsite::Str255 path = PathText(WriteSample("chars.txt", bytes));
  std::size_t count = 0;
  for (auto _ : state) {
    txtsite::TextStream stream = txtsite::ClosedTextStream;
    txtsite::TextOpenRead(stream, path);
    count = 0;
    while (txtsite::TextReadChar(stream) != txtsite::EndOfText) {
      ++count;
    }
    txtsite::TextClose(stream);
    RequireNoError(state);
  }
  if (count != bytes.size()) {
    state.SkipWithError("the reader did not hand out every byte");
  }
  ReportPerByte(state, bytes.size());
}

void BM_TextReadLine(benchmark::State& state) {
  std::string bytes = ShortLineBytes();
  txtsite::Str255 path = PathText(WriteSample("lines.txt", bytes));
  std::size_t lines = 0;
  for (auto _ : state) {
    txtsite::TextStream stream = txtsite::ClosedTextStream;
    txtsite::TextOpenRead(stream, path);
    lines = 0;
    while (!txtsite::TextAtEnd(stream)) {
      txtsite::Str255 line = txtsite::TextReadLine(stream);
      benchmark::DoNotOptimize(line.Length);
      ++lines;
    }
    txtsite::TextClose(stream);
    RequireNoError(state);
  }
  ReportPerByte(state, bytes.size());
  state.counters["bytes_per_line"] = static_cast<double>(bytes.size()) / static_cast<double>(lines);
  state.counters["time_per_line"] =
      benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The I/O alone, for reference: the sample read in 256-byte blocks and written
// out in 256-byte blocks, as the floor program moves an article into its page.
void BM_Floor256(benchmark::State& state) {
  namespace os = txtsite::platform;
  std::string bytes = ProseBytes();
  fs::path source = WriteSample("floor.txt", bytes);
  fs::path page = SampleFolder() / "floor.htm";
  unsigned char block[txtsite::TextBufferSize];
  for (auto _ : state) {
    os::OsHandle in = os::OsCreateFile(source.c_str(), os::OsGenericRead, os::OsOpenExisting);
    os::OsHandle out = os::OsCreateFile(page.c_str(), os::OsGenericWrite, os::OsCreateAlways);
    std::uint32_t got = 0;
    std::uint32_t put = 0;
    while (os::OsReadFile(in, block, sizeof(block), &got) && got > 0) {
      os::OsWriteFile(out, block, got, &put);
    }
    os::OsCloseHandle(in);
    os::OsCloseHandle(out);
  }
  ReportPerByte(state, bytes.size());
}

// Plain letters with no markup: the fixed cost of one byte through the converter.
BENCHMARK_CAPTURE(BM_ConvertBody, letters, std::string(SampleBytes, 'a'))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertBody, prose, ProseBytes())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertBodyInMemory, letters, std::string(SampleBytes, 'a'))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertBodyInMemory, prose, ProseBytes())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextReadChar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextReadLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

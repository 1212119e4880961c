// The program on folders far larger than the fixtures: 20,000 small articles
// with 2,000 pictures, and a few articles and a picture of 20 MB each. The whole
// site must still come out right, and the program's peak memory must stay under
// fixed bounds: it may not grow with the size of an article or a picture at all,
// and with the number of files only by the sorted listing of their names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/expected_text.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace txtsite::test;

namespace {

constexpr std::int64_t MiB = 1024 * 1024;

// Bounds on the program's peak resident set, in bytes. Measured on x86-64 with
// glibc: about 2.5 MiB for a folder of three small articles and about 3 MiB for
// the 20,000 articles with 2,000 pictures.
constexpr std::int64_t PeakLimit = 8 * MiB;
// Articles of 20 MB against the same articles a few lines long: buffers are fixed,
// so nothing may grow with the bytes of an article or a picture.
constexpr std::int64_t SizeGrowthLimit = 1 * MiB;
// 22,000 files against three: the sorted listing (about 20 bytes a name, some
// 0.6 MiB in all) may grow, so a leak of about 75 bytes an article still shows.
constexpr std::int64_t CountGrowthLimit = 2 * MiB;

constexpr int ArticleCount = 20000;
constexpr int PictureCount = 2000;
constexpr int HugeArticleCount = 3;
constexpr std::int64_t HugeBytes = 20'000'000;

#ifdef TXTSITE_SANITIZED
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// ---- Pages, written from the page rules ---------------------------------------

const std::string Nbsp = "&nbsp;";

std::string PictureLine(const std::string& name) {
  return "<p align=\"center\"><img border=\"1\" src=\"obrazky/" + name + "\"></p>\r\n";
}

std::string Console(const std::vector<std::string>& articleFiles) {
  std::string console = Banner;
  for (const std::string& file : articleFiles) {
    console += Processing(file);
  }
  return console + Closing;
}

// ---- Comparing large texts ----------------------------------------------------

// Equality of two large texts, shown by the first line in which they part.
void ExpectSameText(const std::string& want, const std::string& got, const std::string& what) {
  if (want == got) {
    return;
  }
  std::size_t at = static_cast<std::size_t>(
      std::mismatch(want.begin(), want.end(), got.begin(), got.end()).first - want.begin());
  std::size_t lineStart = 0;
  if (at > 0 && want.rfind('\n', at - 1) != std::string::npos) {
    lineStart = want.rfind('\n', at - 1) + 1;
  }
  std::size_t line = static_cast<std::size_t>(std::count(want.begin(), want.begin() + lineStart, '\n')) + 1;
  auto lineAt = [lineStart](const std::string& text) {
    std::size_t end = text.find('\n', lineStart);
    return lineStart >= text.size() ? std::string("<end>") : text.substr(lineStart, end - lineStart + 1);
  };
  ADD_FAILURE() << what << ": " << want.size() << " bytes wanted, " << got.size() << " got; line " << line
                << " differs\n  want: " << Printable(lineAt(want)) << "\n  got:  " << Printable(lineAt(got));
}

// A file that must be head, then unit count times, then tail, read piece by
// piece so that a page of hundreds of megabytes is never held whole.
void ExpectRepeatedFile(const fs::path& file, const std::string& head, const std::string& unit,
                        std::int64_t count, const std::string& tail) {
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << "missing: " << file;
  std::string piece;
  auto next = [&](std::size_t size) {
    piece.assign(size, '\0');
    in.read(piece.data(), static_cast<std::streamsize>(size));
    piece.resize(static_cast<std::size_t>(in.gcount()));
    return piece;
  };
  ASSERT_EQ(Printable(head), Printable(next(head.size()))) << file << ": the head";
  for (std::int64_t i = 0; i < count; ++i) {
    if (next(unit.size()) != unit) {
      FAIL() << file << ": repeat " << i << " of " << count << " differs\n  want: " << Printable(unit)
             << "\n  got:  " << Printable(piece);
    }
  }
  ASSERT_EQ(Printable(tail), Printable(next(tail.size()))) << file << ": the tail";
  EXPECT_TRUE(next(1).empty()) << file << ": bytes after the end";
}

// ---- Running with the peak measured --------------------------------------------

struct MeasuredRun {
  ProgramResult result;
  std::int64_t peakBytes;  // -1 when the probe left no report
};

// Runs the program on work/src and work/out, in work, through the peak_rss
// probe: the probe goes first through the wrapper variable that the runner
// already reads, and the variable is restored afterwards.
MeasuredRun RunMeasured(const fs::path& work) {
  struct Restore {
    bool had;
    std::string value;
    ~Restore() {
      if (had) {
        setenv("TXTSITE_WRAPPER", value.c_str(), 1);
      } else {
        unsetenv("TXTSITE_WRAPPER");
      }
    }
  };
  const char* old = std::getenv("TXTSITE_WRAPPER");
  Restore restore{old != nullptr, old != nullptr ? old : ""};
  fs::path report = work / "peak";
  std::string wrapper = std::string(TXTSITE_PEAK_RSS) + " " + report.string();
  if (restore.had && !restore.value.empty()) {
    wrapper += " " + restore.value;
  }
  setenv("TXTSITE_WRAPPER", wrapper.c_str(), 1);
  std::remove(report.c_str());
  MeasuredRun run{RunProgram({(work / "src").string(), (work / "out").string()}, work), -1};
  std::ifstream(report) >> run.peakBytes;
  return run;
}

std::string Mib(std::int64_t bytes) {
  char text[64];
  std::snprintf(text, sizeof(text), "%lld bytes (%.2f MiB)", static_cast<long long>(bytes),
                static_cast<double>(bytes) / static_cast<double>(MiB));
  return text;
}

void ExpectPeakUnder(const MeasuredRun& run, std::int64_t limit, const std::string& what) {
  std::cout << "peak resident set, " << what << ": " << Mib(run.peakBytes) << "\n";
  ASSERT_GT(run.peakBytes, 0) << what << ": the probe gave no peak";
  if (Sanitized) {
    return;  // the sanitizers' shadow memory makes the figure meaningless
  }
  EXPECT_LE(run.peakBytes, limit) << what << ": peak " << Mib(run.peakBytes) << ", limit " << Mib(limit);
}

void NoteSanitized() {
  if (Sanitized) {
    std::cout << "memory bounds not checked: the program is built with sanitizers\n";
  }
}

std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& label) : path(MakeTempDir(label)) {}
  ~TempDir() { RemoveTree(path); }
};

// ---- 20,000 small articles ------------------------------------------------------

struct SmallArticle {
  std::string file;  // as written, in one of three letter cases
  std::string page;  // the page's file name
  std::string title;
  std::string picture;  // upper-case name of the picture its tag names
  std::string text;     // the article's bytes
};

const char* const Markers[] = {"---", "***", "+++", "+-+", "*-*", "*+*"};

// Even articles have a title block (the six markers in turn), odd ones take
// their title from the file name; every body has a double space, a TAB, a
// picture tag in lower case and CR LF line ends.
SmallArticle MakeSmallArticle(int i) {
  char number[16];
  std::snprintf(number, sizeof(number), "%05d", i);
  char picture[16];
  std::snprintf(picture, sizeof(picture), "%04d", i % PictureCount);
  static const char* const stems[] = {"clanek", "CLANEK", "Clanek"};
  static const char* const extensions[] = {".txt", ".TXT", ".Txt"};
  SmallArticle a;
  std::string stem = std::string(stems[i % 3]) + number;
  a.file = stem + extensions[i % 3];
  a.page = stem + ".htm";
  a.picture = std::string("OBR") + picture + ".JPG";
  std::string body =
      "Clanek " + std::to_string(i) + "  ma\ttext.\r\n<obr" + picture + ".JPG>\r\nKonec clanku.\r\n";
  if (i % 2 == 0) {
    a.title = "Clanek c. " + std::to_string(i);
    a.text = a.title + "\r\n" + Markers[(i / 2) % 6] + "\r\n" + body;
  } else {
    a.title = stem;
    a.text = body;
  }
  return a;
}

std::string SmallPage(const SmallArticle& a, int i) {
  return Header(a.title) + ParagraphOpen + "Clanek " + std::to_string(i) + " " + Nbsp + "ma" + Nbsp + Nbsp +
         Nbsp + Nbsp + "text." + ParagraphClose + ParagraphOpen + ParagraphClose + PictureLine(a.picture) +
         ParagraphOpen + "Konec clanku." + ParagraphClose + ParagraphOpen + ParagraphClose + PageEnd;
}

TEST(Scale, TwentyThousandArticles) {
  TempDir work("scale-many");
  fs::path source = work.path / "src";
  fs::path output = work.path / "out";
  fs::create_directories(source);

  std::vector<SmallArticle> articles;
  articles.reserve(ArticleCount);
  for (int i = 0; i < ArticleCount; ++i) {
    articles.push_back(MakeSmallArticle(i));
    WriteFileBytes(source / articles.back().file, articles.back().text);
  }
  std::map<std::string, std::string> copies;
  std::mt19937 random(20000);
  for (int j = 0; j < PictureCount; ++j) {
    char name[16];
    std::snprintf(name, sizeof(name), "%04d", j);
    std::string bytes(200 + random() % 300, '\0');
    for (char& byte : bytes) {
      byte = static_cast<char>(random() & 0xFF);
    }
    WriteFileBytes(source / (std::string("Obr") + name + ".jpg"), bytes);
    copies[std::string("OBR") + name + ".JPG"] = bytes;
  }

  MeasuredRun run = RunMeasured(work.path);
  const std::string& console = run.result.out;
  ASSERT_EQ(0, run.result.status) << "console ends: "
                                  << Printable(
                                         console.substr(console.size() > 300 ? console.size() - 300 : 0));
  EXPECT_EQ("", run.result.err);

  std::vector<std::string> files;
  std::string index = IndexHead();
  std::set<std::string> outputNames = {"index.htm", "OBRAZKY", "obrazky", "Obrazky"};
  for (const SmallArticle& a : articles) {
    files.push_back(a.file);
    index += IndexLine(a.page, a.title);
    outputNames.insert(a.page);
  }
  index += ParagraphClose + PageEnd;
  ExpectSameText(Console(files), run.result.out, "console");
  ExpectSameText(index, ReadFileBytes(output / "index.htm"), "index.htm");
  EXPECT_TRUE(NamesIn(output) == outputNames)
      << "the output folder holds other names than the pages, the index, the picture folder and its links";
  for (int i : {0, 1, 2, 10001, ArticleCount - 1}) {
    const SmallArticle& a = articles[static_cast<std::size_t>(i)];
    ExpectSameText(SmallPage(a, i), ReadFileBytes(output / a.page), a.page);
  }
  ExpectSameTree(copies, SnapshotTree(output / "OBRAZKY"));

  // Three of the same articles, alone: what the count of files adds.
  TempDir few("scale-few");
  for (int i = 0; i < 3; ++i) {
    WriteFileBytes(few.path / "src" / articles[i].file, articles[i].text);
  }
  MeasuredRun baseline = RunMeasured(few.path);
  ASSERT_EQ(0, baseline.result.status);
  ExpectPeakUnder(run, PeakLimit, "20,000 articles and 2,000 pictures");
  ExpectPeakUnder(baseline, PeakLimit, "3 of those articles");
  if (!Sanitized) {
    EXPECT_LE(run.peakBytes, baseline.peakBytes + CountGrowthLimit)
        << "memory grows with the number of articles: " << Mib(run.peakBytes - baseline.peakBytes) << " more";
  }
  NoteSanitized();
}

// ---- A few articles and a picture of 20 MB each -----------------------------------

// One unit of a huge article: a double space, a TAB, bytes above 127, "&" and
// quotes, a picture tag inside a line, an LF-only line end and a CR LF one.
const std::string HugeUnit =
    "Radek  velkeho\tclanku, \xE8\xE1st & \"uvozovky\" <velky.gif> a dal\npokracuje "
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789.\r\n";
const std::string HugeUnitPage =
    "Radek " + Nbsp + "velkeho" + Nbsp + Nbsp + Nbsp + Nbsp + "clanku, \xE8\xE1st & \"uvozovky\" " +
    ParagraphClose + PictureLine("VELKY.GIF") + ParagraphOpen +
    " a dalpokracuje ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789." + ParagraphClose + ParagraphOpen;

// Writes the three articles with units repeats of the unit each, and the picture
// of pictureBytes bytes: a random block of a prime length, repeated, so that no
// two blocks of the copy look alike at the same place.
std::string WriteHugeSource(const fs::path& source, std::int64_t units, std::int64_t pictureBytes) {
  fs::create_directories(source);
  std::string block;
  while (block.size() < 1'000'000) {
    block += HugeUnit;
  }
  std::int64_t perBlock = static_cast<std::int64_t>(block.size() / HugeUnit.size());
  for (int k = 0; k < HugeArticleCount; ++k) {
    std::ofstream out(source / ("Velky" + std::to_string(k) + ".txt"), std::ios::binary | std::ios::trunc);
    out << "Velky clanek " << k << "\r\n*+*\r\n";
    for (std::int64_t left = units; left > 0; left -= perBlock) {
      out.write(block.data(), static_cast<std::streamsize>(std::min(left, perBlock) * HugeUnit.size()));
    }
  }
  std::string period(65537, '\0');
  std::mt19937 random(50);
  for (char& byte : period) {
    byte = static_cast<char>(random() & 0xFF);
  }
  std::ofstream picture(source / "velky.gif", std::ios::binary | std::ios::trunc);
  for (std::int64_t left = pictureBytes; left > 0; left -= static_cast<std::int64_t>(period.size())) {
    picture.write(period.data(), static_cast<std::streamsize>(std::min<std::int64_t>(left, period.size())));
  }
  return period;
}

std::string HugeIndex() {
  std::string index = IndexHead();
  for (int k = 0; k < HugeArticleCount; ++k) {
    index += IndexLine("Velky" + std::to_string(k) + ".htm", "Velky clanek " + std::to_string(k));
  }
  return index + ParagraphClose + PageEnd;
}

void ExpectHugeSite(const MeasuredRun& run, const fs::path& output, std::int64_t units,
                    const std::string& period, std::int64_t pictureBytes) {
  ASSERT_EQ(0, run.result.status) << Printable(run.result.out);
  EXPECT_EQ("", run.result.err);
  std::vector<std::string> files;
  for (int k = 0; k < HugeArticleCount; ++k) {
    files.push_back("Velky" + std::to_string(k) + ".txt");
  }
  ExpectSameText(Console(files), run.result.out, "console");
  ExpectSameText(HugeIndex(), ReadFileBytes(output / "index.htm"), "index.htm");
  for (int k = 0; k < HugeArticleCount; ++k) {
    std::string name = "Velky" + std::to_string(k);
    ExpectRepeatedFile(output / (name + ".htm"), Header("Velky clanek " + std::to_string(k)) + ParagraphOpen,
                       HugeUnitPage, units, ParagraphClose + PageEnd);
  }
  std::int64_t whole = pictureBytes / static_cast<std::int64_t>(period.size());
  ExpectRepeatedFile(output / "OBRAZKY" / "VELKY.GIF", "", period, whole,
                     period.substr(0, static_cast<std::size_t>(pictureBytes % period.size())));
}

TEST(Scale, ArticlesOfTwentyMegabytes) {
  std::int64_t units = HugeBytes / static_cast<std::int64_t>(HugeUnit.size()) + 1;
  std::int64_t pictureBytes = HugeBytes;

  // The same files a few lines long first: what the size of a file adds.
  TempDir small("scale-small");
  std::string period = WriteHugeSource(small.path / "src", 3, 100'000);
  MeasuredRun baseline = RunMeasured(small.path);
  ExpectHugeSite(baseline, small.path / "out", 3, period, 100'000);

  TempDir huge("scale-huge");
  WriteHugeSource(huge.path / "src", units, pictureBytes);
  MeasuredRun run = RunMeasured(huge.path);
  ExpectHugeSite(run, huge.path / "out", units, period, pictureBytes);

  ExpectPeakUnder(baseline, PeakLimit, "3 small articles and a small picture");
  ExpectPeakUnder(run, PeakLimit, "3 articles and a picture of 20 MB each");
  if (!Sanitized) {
    EXPECT_LE(run.peakBytes, baseline.peakBytes + SizeGrowthLimit)
        << "memory grows with the size of an article: " << Mib(run.peakBytes - baseline.peakBytes) << " more";
  }
  NoteSanitized();
}

}  // namespace

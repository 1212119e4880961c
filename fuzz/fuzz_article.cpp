// Fuzz target: one article through the whole article batch, on the real POSIX
// backend, checked byte for byte against the page model: the article's page,
// the index that links it, and the console line that names it.
//
// No content can stop a run over plain files in a private folder, so a stop
// (which ends the process) is itself a finding: libFuzzer reports the exit.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/batch.h"
#include "fuzz/models.h"
#include "io/text_stream.h"
#include "run/run.h"

namespace {

using namespace txtsite;

// Its page is Clanek.htm, its title without a title block Clanek.
const std::string ArticleName = "Clanek.01.txt";
std::string Folder;

std::string In(const std::string& name) { return Folder + "/" + name; }

void RemoveFolder() {
  for (const char* file : {"src/Clanek.01.txt", "out/Clanek.htm", "out/index.htm", "console.txt"}) {
    unlink(In(file).c_str());
  }
  for (const char* folder : {"src", "out"}) {
    rmdir(In(folder).c_str());
  }
  rmdir(Folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Folder = fuzz::MakeWorkFolder();
  fuzz::Expect(Folder.size() < 200, "temp folder path too long");
  fuzz::Expect(mkdir(In("src").c_str(), 0700) == 0 && mkdir(In("out").c_str(), 0700) == 0,
               "cannot make the work folders");
  std::atexit(RemoveFolder);
  StrAssign(SourceDir, Folder + "\\src");
  StrAssign(OutputDir, Folder + "\\out");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view article(reinterpret_cast<const char*>(data), size);
  fuzz::WriteWhole(In("src/" + ArticleName), article);

  // The console goes to a file of its own, written through as standard output is.
  TextCreate(ConsoleOut, StrJoin({In("console.txt")}));
  fuzz::Expect(IoError == 0, "cannot create the console file");
  ConsoleOut.WriteThrough = true;

  ConvertAllArticles();

  fuzz::Expect(IoError == 0, "an error is pending after a clean article");
  fuzz::Expect(ArticlePage.Mode == StreamMode::Closed && ArticleSource.Mode == StreamMode::Closed &&
                   IndexPage.Mode == StreamMode::Closed,
               "a stream was left open");
  TextClose(ConsoleOut);
  fuzz::Expect(IoError == 0, "cannot close the console file");

  fuzz::Article want = fuzz::ArticleFor(article, "Clanek");
  std::string page = fuzz::ReadWhole(In("out/Clanek.htm"));
  if (page != want.page) {
    fuzz::Fail("the page differs from the model", page, want.page);
  }
  std::string index = fuzz::ReadWhole(In("out/index.htm"));
  std::string wantIndex = fuzz::IndexPage({{"Clanek.htm", want.title}});
  if (index != wantIndex) {
    fuzz::Fail("the index differs from the model", index, wantIndex);
  }
  std::string console = fuzz::ReadWhole(In("console.txt"));
  std::string wantConsole = "Zpracovava se soubor: " + ArticleName + "\r\n";
  if (console != wantConsole) {
    fuzz::Fail("the console differs from the model", console, wantConsole);
  }
  return 0;
}

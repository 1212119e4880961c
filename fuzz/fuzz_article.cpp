// Fuzz target: one article through title detection and the body converter, on
// the real POSIX backend, checked byte for byte against the page model.
//
// No content can stop a run over plain files in a private folder, so a stop
// (which ends the process) is itself a finding: libFuzzer reports the exit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/batch.h"
#include "convert/body.h"
#include "convert/page.h"
#include "convert/title.h"
#include "fuzz/models.h"
#include "io/directory.h"
#include "io/text_stream.h"
#include "run/checked.h"
#include "run/run.h"

namespace {

using namespace txtsite;

const std::string ArticleName = "Clanek.01.txt";  // its page is Clanek.htm, its title Clanek
std::string Folder;

void RemoveFolder() {
  unlink((Folder + "/" + ArticleName).c_str());
  unlink((Folder + "/Clanek.htm").c_str());
  rmdir(Folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Folder = fuzz::MakeWorkFolder();
  fuzz::Expect(Folder.size() < 200, "temp folder path too long");
  std::atexit(RemoveFolder);
  ConsoleReady();
  StrAssign(OutputDir, Folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view article(reinterpret_cast<const char*>(data), size);
  fuzz::WriteWhole(Folder + "/" + ArticleName, article);

  // The batch's steps for one article, with the search's entry set by hand.
  StrAssign(Search.Name, ArticleName);
  Str255 path = StrJoin({Folder, "\\", ArticleName});
  OpenSourceText(path, ArticleSource);
  Str255 title;
  bool titled = DetectTitle(title, 255);
  BeginPage(ArticlePage, Search.Name, title);
  OpenParagraph(ArticlePage);
  if (!titled) {
    CloseTextChecked(ArticleSource);
    OpenSourceText(path, ArticleSource);
  }
  ConvertBody();
  CloseTextChecked(ArticleSource);

  fuzz::Expect(IoError == 0, "an error is pending after a clean article");
  fuzz::Expect(ArticlePage.Mode == StreamMode::Closed && ArticleSource.Mode == StreamMode::Closed,
               "a stream was left open");
  std::string page = fuzz::ReadWhole(Folder + "/Clanek.htm");
  std::string want = fuzz::ArticlePage(article, "Clanek");
  if (page != want) {
    fuzz::Fail("the page differs from the model", page, want);
  }
  return 0;
}

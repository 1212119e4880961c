// Article batch and index: every article of SourceDir becomes a page in index.htm.
#include "convert/batch.h"

#include "convert/body.h"
#include "convert/page.h"
#include "convert/title.h"
#include "io/directory.h"
#include "pictures/pictures.h"
#include "run/checked.h"
#include "run/run.h"

namespace txtsite {

constinit TextStream ArticleSource = ClosedTextStream;
constinit TextStream ArticlePage = ClosedTextStream;
constinit TextStream IndexPage = ClosedTextStream;

void ConvertAllArticles() {
  BeginPage(IndexPage, StrJoin({"index.htm"}), StrJoin({"Seznam Clanku"}));
  OpenParagraph(IndexPage);
  StartSourceWalk("\\*.TXT");
  while (SearchStatus == 0) {
    // Not checked here: a failure to print stays pending for the open below.
    TextWriteLine(ConsoleOut, {"Zpracovava se soubor: ", StrView(Search.Name)});
    Str255 articlePath = StrJoin({StrView(SourceDir), "\\", StrView(Search.Name)});
    OpenSourceText(articlePath, ArticleSource);
    Str255 title;
    bool titleFound = DetectTitle(title, 255);
    BeginPage(ArticlePage, Search.Name, title);
    OpenParagraph(ArticlePage);
    WriteIndexEntry(IndexPage, PageNameFor(Search.Name), title);
    if (!titleFound) {
      // Without a title block the first two lines belong to the body.
      CloseTextChecked(ArticleSource);
      OpenSourceText(articlePath, ArticleSource);
    }
    ConvertBody();
    CloseTextChecked(ArticleSource);
    FindNextEntry(Search);
  }
  RequireWalkEnded();
  CloseParagraph(IndexPage);
  EndPage(IndexPage);
  CollectPictures();
}

}  // namespace txtsite

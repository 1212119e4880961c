// Article batch and index: every article of SourceDir becomes a page in index.htm.
#pragma once

#include "io/text_stream.h"

namespace txtsite {

extern TextStream ArticleSource;  // the article being read
extern TextStream ArticlePage;    // the page being written for it
extern TextStream IndexPage;      // index.htm, open for the whole walk

// Writes index.htm, a page for every "*.TXT" article of SourceDir in the order of
// the directory search, then collects the pictures. A failure ends the run.
void ConvertAllArticles();

}  // namespace txtsite

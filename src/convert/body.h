// Article body converter: the article's bytes become its page's body.
#pragma once

namespace txtsite {

// Copies ArticleSource from where it stands into ArticlePage, one byte at a time,
// up to the end or a byte 26: CR breaks the paragraph, TAB and repeated spaces
// become non-breaking spaces, LF is dropped, "<name>" becomes a picture line or an
// attachment link. Then closes the paragraph and ends the page. A failure ends the run.
void ConvertBody();

}  // namespace txtsite

// Title detection: an underlined first line, or else the article's file name.
#include "convert/title.h"

#include "convert/batch.h"
#include "io/directory.h"
#include "run/checked.h"

namespace txtsite {

bool DetectTitle(Str255& title, std::size_t maxLength) {
  Str255 line1 = ReadLineChecked(ArticleSource);
  Str255 line2 = ReadLineChecked(ArticleSource);
  if (ContainsAny(StrView(line2), {"---", "***", "+++", "+-+", "*-*", "*+*"})) {
    StrAssign(title, StrView(line1).substr(0, maxLength));
    return true;
  }
  std::string_view name = StrView(Search.Name);
  name = name.substr(0, name.find('.'));
  StrAssign(title, name.substr(0, maxLength));
  return false;
}

}  // namespace txtsite

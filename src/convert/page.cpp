// HTML page writer: the fixed pieces of every page and index line.
#include "convert/page.h"

#include "convert/batch.h"
#include "run/checked.h"
#include "run/run.h"

namespace txtsite {

// The cut is at the first ".", so "news.old.txt" becomes "news.htm". A name without one makes find
// return npos, and substr then keeps it whole.
Str255 PageNameFor(const Str255& name) {
  std::string_view stem = StrView(name);
  stem = stem.substr(0, stem.find('.'));
  return StrJoin({stem, ".htm"});
}

void BeginPage(TextStream& stream, const Str255& name, const Str255& title) {
  Str255 path = StrJoin({StrView(OutputDir), "\\", StrView(PageNameFor(name))});
  CreatePageText(path, stream);
  PutLine(stream, "<html>");
  PutLine(stream, "<head>");
  PutLine(stream, " <meta http-equiv=\"Content-Language\" content=\"cs\">");
  PutLine(stream, " <meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">");
  PutLine(stream, {" <title>", StrView(title), "</title>"});
  PutLine(stream, "</head>");
  PutLine(stream,
          "<body bgcolor=\"#000000\" text=\"#FFFFFF\" link=\"#0000FF\" vlink=\"#0000CC\" "
          "alink=\"#FF0000\">");
  PutLine(stream, "<p align=\"center\"><font face=\"Arial Black\" size=\"3\"><u><b><i>");
  // The fixed pieces take 23 bytes, so a title of up to 232 keeps its closing tags within the
  // 255-byte cut.
  PutLine(stream, {StrView(title), "</i></u></b></font></p>"});
}

// Ends the body and html elements that BeginPage left open. The close comes last, as lines may
// wait in the stream's buffer until then.
void EndPage(TextStream& stream) {
  PutLine(stream, "</body>");
  PutLine(stream, "</html>");
  CloseTextChecked(stream);
}

void WritePicture(const Str255& name) {
  PutLine(ArticlePage, {"<p align=\"center\"><img border=\"1\" src=\"obrazky/", StrView(name), "\"></p>"});
}

// The target goes in twice beside 31 fixed bytes, so the longest that fits whole has 112 bytes: 2
// * 112 + 31 = 255.
void WriteAttachmentLink(TextStream& stream, const Str255& target) {
  PutText(stream, {"<a href=\"", StrView(target), "\" target=\"_blank\">", StrView(target), "</a>"});
}

void WriteIndexEntry(TextStream& stream, const Str255& pageName, const Str255& title) {
  PutLine(stream, {"<a href=\"", StrView(pageName), "\" target=\"_self\">", StrView(title), "</a><br>"});
}

}  // namespace txtsite

// HTML page writer: the fixed pieces of every page and index line.
#include "convert/page.h"

#include "convert/batch.h"
#include "run/checked.h"
#include "run/run.h"

namespace txtsite {

Str255 PageNameFor(const Str255& name) {
  std::string_view stem = StrView(name);
  stem = stem.substr(0, stem.find('.'));
  return StrJoin({stem, ".htm"});
}

void BeginPage(TextStream& stream, const Str255& name, const Str255& title) {
  Str255 path = StrJoin({StrView(OutputDir), "\\", StrView(PageNameFor(name))});
  CreatePageText(path, stream);
  WriteLineChecked(stream, "<html>");
  WriteLineChecked(stream, "<head>");
  WriteLineChecked(stream, " <meta http-equiv=\"Content-Language\" content=\"cs\">");
  WriteLineChecked(stream, " <meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">");
  WriteLineChecked(stream, StrView(StrJoin({" <title>", StrView(title), "</title>"})));
  WriteLineChecked(stream, "</head>");
  WriteLineChecked(stream,
                   "<body bgcolor=\"#000000\" text=\"#FFFFFF\" link=\"#0000FF\" vlink=\"#0000CC\" "
                   "alink=\"#FF0000\">");
  WriteLineChecked(stream, "<p align=\"center\"><font face=\"Arial Black\" size=\"3\"><u><b><i>");
  WriteLineChecked(stream, StrView(StrJoin({StrView(title), "</i></u></b></font></p>"})));
}

void EndPage(TextStream& stream) {
  WriteLineChecked(stream, "</body>");
  WriteLineChecked(stream, "</html>");
  CloseTextChecked(stream);
}

void OpenParagraph(TextStream& stream) {
  WriteLineChecked(stream, "<p align=\"justify\"><font face=\"Arial\" size=\"2\">");
}

void CloseParagraph(TextStream& stream) { WriteLineChecked(stream, "</font></p>"); }

void WritePicture(const Str255& name) {
  WriteLineChecked(
      ArticlePage,
      StrView(StrJoin({"<p align=\"center\"><img border=\"1\" src=\"obrazky/", StrView(name), "\"></p>"})));
}

void WriteAttachmentLink(TextStream& stream, const Str255& target) {
  WriteTextChecked(
      stream,
      StrView(StrJoin({"<a href=\"", StrView(target), "\" target=\"_blank\">", StrView(target), "</a>"})));
}

void WriteIndexEntry(TextStream& stream, const Str255& pageName, const Str255& title) {
  WriteLineChecked(stream, StrView(StrJoin({"<a href=\"", StrView(pageName), "\" target=\"_self\">",
                                            StrView(title), "</a><br>"})));
}

}  // namespace txtsite

// HTML page writer: the fixed pieces of every page and index line.
//
// Each operation joins its fixed texts and values into one Str255 (so a line too
// long loses its tail without notice), writes it through the checked operations,
// and so either succeeds or ends the run. Nothing is escaped.
#pragma once

#include <initializer_list>
#include <string_view>

#include "io/str255.h"
#include "io/text_stream.h"
#include "run/checked.h"

namespace txtsite {

// The page's file name: name up to its first ".", then ".htm".
Str255 PageNameFor(const Str255& name);

// Creates OutputDir\PageNameFor(name) and writes the nine header lines.
void BeginPage(TextStream& stream, const Str255& name, const Str255& title);

// Writes "</body>" and "</html>" and closes the stream.
void EndPage(TextStream& stream);

// WriteLineChecked and WriteTextChecked, of one text or of the pieces joined into
// one Str255, for every line and piece of a page (a body writes them at every line
// end, tag and TAB): the common case, text that only joins the buffer, where
// nothing can fail, is inline.
inline void PutLine(TextStream& stream, std::string_view text) {
  if (!TextWriteBuffered(stream, text, true)) {
    WriteLineChecked(stream, text);
  }
}
inline void PutText(TextStream& stream, std::string_view text) {
  if (!TextWriteBuffered(stream, text, false)) {
    WriteTextChecked(stream, text);
  }
}
inline void PutLine(TextStream& stream, std::initializer_list<std::string_view> pieces) {
  if (!TextWriteBuffered(stream, pieces, true)) {
    WriteLineChecked(stream, StrView(StrJoin(pieces)));
  }
}
inline void PutText(TextStream& stream, std::initializer_list<std::string_view> pieces) {
  if (!TextWriteBuffered(stream, pieces, false)) {
    WriteTextChecked(stream, StrView(StrJoin(pieces)));
  }
}

inline void OpenParagraph(TextStream& stream) {
  PutLine(stream, "<p align=\"justify\"><font face=\"Arial\" size=\"2\">");
}
inline void CloseParagraph(TextStream& stream) { PutLine(stream, "</font></p>"); }

// The centred picture line, always to ArticlePage.
void WritePicture(const Str255& name);

// The attachment link, without a line end.
void WriteAttachmentLink(TextStream& stream, const Str255& target);

void WriteIndexEntry(TextStream& stream, const Str255& pageName, const Str255& title);

}  // namespace txtsite

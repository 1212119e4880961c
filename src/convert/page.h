// HTML page writer: the fixed pieces of every page and index line.
//
// Each operation joins its fixed texts and values into one Str255 (so a line too
// long loses its tail without notice), writes it through the checked operations,
// and so either succeeds or ends the run. Nothing is escaped.
#pragma once

#include "io/str255.h"
#include "io/text_stream.h"

namespace txtsite {

// The page's file name: name up to its first ".", then ".htm".
Str255 PageNameFor(const Str255& name);

// Creates OutputDir\PageNameFor(name) and writes the nine header lines.
void BeginPage(TextStream& stream, const Str255& name, const Str255& title);

// Writes "</body>" and "</html>" and closes the stream.
void EndPage(TextStream& stream);

void OpenParagraph(TextStream& stream);
void CloseParagraph(TextStream& stream);

// The centred picture line, always to ArticlePage.
void WritePicture(const Str255& name);

// The attachment link, without a line end.
void WriteAttachmentLink(TextStream& stream, const Str255& target);

void WriteIndexEntry(TextStream& stream, const Str255& pageName, const Str255& title);

}  // namespace txtsite

// Checked file operations: each runs one text-stream operation, takes the pending
// error at once, and on a failure prints its one Czech line and stops the run.
// A caller never sees a failure: a checked operation succeeds or does not return.
#pragma once

#include <string_view>

#include "io/str255.h"
#include "io/text_stream.h"

namespace txtsite {

// "Soubor " + path + " nelze otevrit!"
void OpenSourceText(const Str255& path, TextStream& stream);
// "Nelze zalozit soubor " + path
void CreatePageText(const Str255& path, TextStream& stream);
// "Soubor nelze zavrit!"
void CloseTextChecked(TextStream& stream);
// "Chyba pri cteni souboru TXT!". At the end of the stream (no byte left, a byte 26
// next, or an error pending) the line is the one byte 26, nothing is read and no
// error is taken.
Str255 ReadLineChecked(TextStream& stream);
// "Chyba pri zapisu HTML souboru!"
void WriteLineChecked(TextStream& stream, std::string_view text);
// "Chyba pri cteni textoveho souboru!"; 26 at the end of the stream.
unsigned char ReadCharChecked(TextStream& stream);
// "Chyba pri zapisu HTML souboru!"
void WriteCharChecked(TextStream& stream, unsigned char byte);
// "Chyba pri zapisu HTML souboru!"; no line end.
void WriteTextChecked(TextStream& stream, std::string_view text);

}  // namespace txtsite

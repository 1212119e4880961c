// Checked file operations: each runs one text-stream operation (or starts or ends
// a walk of the source folder), takes the pending error at once, and on a failure
// prints its one Czech line and stops the run. A caller never sees a failure: a
// checked operation succeeds or does not return. The stops themselves are here too.
#pragma once

#include <initializer_list>
#include <string_view>

#include "io/str255.h"
#include "io/text_stream.h"

namespace txtsite {

// Writes the one message line of a stop (its pieces separately, so it is not cut
// at 255 bytes) and ends the run.
[[noreturn]] void StopWithMessage(std::initializer_list<std::string_view> message);

// Takes the pending error; where there was one, stops with the message. The code
// is taken before the line is written, or the pending error would swallow it.
void StopIfFailed(std::initializer_list<std::string_view> message);

// "Zadana cesta (" + path + ") neexistuje!": a folder the run cannot use, because
// it is missing, cannot be listed, or its path leaves no room for a wildcard.
[[noreturn]] void StopPathMissing(std::string_view path);

// "Soubor " + path + " nelze otevrit!"
void OpenSourceText(const Str255& path, TextStream& stream);
// Starts the walk of Search over SourceDir + wildcard ("\\*.TXT") for plain
// files. "Zadana cesta (" + SourceDir + ") neexistuje!" when the two do not fit in
// 255 bytes together: the pattern cut short would name other files, or none.
void StartSourceWalk(std::string_view wildcard);
// "Zadana cesta (" + SourceDir + ") neexistuje!" unless the walk ended after its
// last entry (or found none): a folder that cannot be listed, or that vanished,
// must not pass for one without articles or pictures.
void RequireWalkEnded();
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
// The two checked operations that run once for every byte of a body are inline,
// with their take-print-stop step out of line; it returns only when no code is
// pending, like every checked operation.
void StopAfterReadChar();
void StopAfterWriteChar();
// "Chyba pri cteni textoveho souboru!"; 26 at the end of the stream.
inline unsigned char ReadCharChecked(TextStream& stream) {
  unsigned char byte;
  if (TextReadBufferedChar(stream, byte)) {
    return byte;  // nothing that can fail happened
  }
  byte = TextReadCharSlow(stream);
  if (IoError != 0) {
    StopAfterReadChar();
  }
  return byte;
}
// "Chyba pri zapisu HTML souboru!"
inline void WriteCharChecked(TextStream& stream, unsigned char byte) {
  if (TextWriteBufferedChar(stream, byte)) {
    return;  // nothing that can fail happened
  }
  TextWriteCharSlow(stream, byte);
  if (IoError != 0) {
    StopAfterWriteChar();
  }
}
// "Chyba pri zapisu HTML souboru!": as count WriteCharChecked calls, one per byte.
inline void WriteCharsChecked(TextStream& stream, const unsigned char* bytes, std::size_t count) {
  TextWriteChars(stream, bytes, count);
  if (IoError != 0) {
    StopAfterWriteChar();
  }
}
// "Chyba pri zapisu HTML souboru!"; no line end.
void WriteTextChecked(TextStream& stream, std::string_view text);

}  // namespace txtsite

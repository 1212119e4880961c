// Checked file operations: each runs one text-stream operation, takes the pending
// error at once, and on a failure prints its one Czech line and stops the run.
#include "run/checked.h"

#include "io/directory.h"
#include "run/run.h"

namespace txtsite {

// Does not return: StopRun ends the process with status 1, so nothing placed after a call to this
// runs.
void StopWithMessage(std::initializer_list<std::string_view> message) {
  TextWriteLine(ConsoleOut, message);
  StopRun();
}

void StopIfFailed(std::initializer_list<std::string_view> message) {
  if (TakeIoError() != 0) {
    StopWithMessage(message);
  }
}

void StopPathMissing(std::string_view path) { StopWithMessage({"Zadana cesta (", path, ") neexistuje!"}); }

namespace {

// Shared by the line, byte and text writes below, so a failed write reads the same whichever of
// them met it.
constexpr std::string_view WriteFailed = "Chyba pri zapisu HTML souboru!";

}  // namespace

void StartSourceWalk(std::string_view wildcard) {
  // Tested before joining, because StrJoin would cut silently. With "\*.TXT", 6 bytes, a folder of
  // 249 bytes still fits in 255 and one of 250 stops the run.
  if (SourceDir.Length + wildcard.size() > sizeof(SourceDir.Bytes)) {
    StopPathMissing(StrView(SourceDir));
  }
  // No failure is looked at here; a folder that cannot be listed is reported only when the caller
  // goes on to RequireWalkEnded.
  FindFirstEntry(StrJoin({StrView(SourceDir), wildcard}), AttrArchive, Search);
}

void RequireWalkEnded() {
  // Any other status stops the run, so call this only once the walk has been followed to its end.
  if (SearchStatus != static_cast<std::int16_t>(platform::OsErrorNoMoreFiles)) {
    StopPathMissing(StrView(SourceDir));
  }
}

void OpenSourceText(const Str255& path, TextStream& stream) {
  TextOpenRead(stream, path);
  StopIfFailed({"Soubor ", StrView(path), " nelze otevrit!"});
}

void CreatePageText(const Str255& path, TextStream& stream) {
  TextCreate(stream, path);
  StopIfFailed({"Nelze zalozit soubor ", StrView(path)});
}

void CloseTextChecked(TextStream& stream) {
  TextClose(stream);
  StopIfFailed({"Soubor nelze zavrit!"});
}

Str255 ReadLineChecked(TextStream& stream) {
  if (TextAtEnd(stream)) {
    // A line of length 1 holding byte 26 keeps the end apart from an empty line, whose length is
    // 0.
    return StrJoin({std::string_view(&EndOfText, 1)});
  }
  Str255 line = TextReadLine(stream);
  StopIfFailed({"Chyba pri cteni souboru TXT!"});
  return line;
}

void WriteLineChecked(TextStream& stream, std::string_view text) {
  TextWriteLine(stream, {text});
  StopIfFailed({WriteFailed});
}

void StopAfterReadChar() { StopIfFailed({"Chyba pri cteni textoveho souboru!"}); }

void StopAfterWriteChar() { StopIfFailed({WriteFailed}); }

void WriteTextChecked(TextStream& stream, std::string_view text) {
  TextWrite(stream, text);
  StopIfFailed({WriteFailed});
}

}  // namespace txtsite

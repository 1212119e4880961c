// Text streams: buffered byte I/O over platform handles, and the console.
//
// Every operation here starts by checking IoError: while a code is pending it does
// nothing and gives the neutral result named with it, so the first failure is the
// one kept until TakeIoError takes it. No operation ends the run.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "io/io_error.h"
#include "io/str255.h"
#include "platform/platform.h"

namespace txtsite {

inline constexpr std::size_t TextBufferSize = 256;
// Bytes past the buffer that a caller taking sixteen bytes at a time may read or
// write over; they are never data: never held, handed out or written out.
inline constexpr std::size_t TextBufferSlack = 16;
inline constexpr char EndOfText = 26;  // SUB: the end of a text, stored or real

enum class StreamMode { Closed, Input, Output };

struct TextStream {
  platform::OsHandle Handle;                               // the open file; OsInvalidHandle while Closed
  StreamMode Mode;                                         // what the stream may do
  Str255 Path;                                             // the path given when it was opened
  unsigned char Buffer[TextBufferSize + TextBufferSlack];  // bytes read ahead, or held for writing
  std::size_t BufPos;                                      // Input: next byte to hand out; Output: bytes held
  std::size_t BufEnd;                                      // Input: valid bytes in Buffer; 0 otherwise
  char LineEnd[3];                                         // written after each line: CR LF
  std::uint8_t LineEndLength;                              // bytes of LineEnd in use
  bool WriteThrough;                                       // every write ends by writing the buffer out
};

// A stream that starts out Closed, for program-wide streams.
inline constexpr TextStream ClosedTextStream = {
    platform::OsInvalidHandle, StreamMode::Closed, {}, {}, 0, 0, {13, 10, 0}, 2, false};

// Standard output, write-through with CR LF line ends. Made ready by ConsoleReady.
extern TextStream ConsoleOut;
void ConsoleReady();

// Binds the stream to path (this much happens even while an error is pending) and
// opens the existing file for reading, unshared. Failure: IoError, stream Closed.
void TextOpenRead(TextStream& stream, const Str255& path);

// As TextOpenRead, but creates the file or empties an existing one, for writing.
void TextCreate(TextStream& stream, const Str255& path);

// Writes out what an Output stream holds and closes it. Closing a Closed stream
// sets 103. Pending error: nothing, the stream stays open.
void TextClose(TextStream& stream);

// True at the end of the data, before a stored byte 26, and while an error is
// pending; consumes nothing.
bool TextAtEnd(TextStream& stream);

// The bytes up to the next CR or LF, at most 255, then skips the rest of the line
// and its end (stopping short of a byte 26 and of the end). Pending error: empty.
Str255 TextReadLine(TextStream& stream);

// The single-byte read and write run once for every byte of an article body, so
// the common case, a byte that is already in the buffer or only joins it, is
// inline; everything else goes to the Slow functions out of line.

// TextReadChar for a byte already in the buffer: false, with nothing done, where
// TextReadCharSlow has to answer. BufEnd is 0 unless the stream is Input.
inline bool TextReadBufferedChar(TextStream& stream, unsigned char& byte) {
  if (IoError != 0 || stream.BufPos >= stream.BufEnd) {
    return false;
  }
  byte = stream.Buffer[stream.BufPos++];
  return true;
}
unsigned char TextReadCharSlow(TextStream& stream);

// The next byte; 26 at the end of the data, every time. Pending error: 0.
inline unsigned char TextReadChar(TextStream& stream) {
  unsigned char byte;
  return TextReadBufferedChar(stream, byte) ? byte : TextReadCharSlow(stream);
}

// The writes buffer their bytes; a disk stream reaches its file only when the
// buffer is full and at TextClose. Pending error: nothing.
void TextWrite(TextStream& stream, std::string_view text);

// TextWriteChar for a byte that only joins the buffer: false, with nothing done,
// where TextWriteCharSlow has to write out, write through or refuse.
inline bool TextWriteBufferedChar(TextStream& stream, unsigned char byte) {
  if (IoError != 0 || stream.Mode != StreamMode::Output || stream.WriteThrough ||
      stream.BufPos >= TextBufferSize - 1) {
    return false;
  }
  stream.Buffer[stream.BufPos++] = byte;
  return true;
}
void TextWriteCharSlow(TextStream& stream, unsigned char byte);

// One byte; with 255 bytes or more held, the buffer is written out first.
inline void TextWriteChar(TextStream& stream, unsigned char byte) {
  if (!TextWriteBufferedChar(stream, byte)) {
    TextWriteCharSlow(stream, byte);
  }
}

// Runs of bytes. A caller that decides byte by byte may hand on, in one step, the
// bytes that single-byte reads would take from the buffer without a refill, and
// write them as that many single-byte writes would: the same bytes reach the
// file in the same write-outs, at the same points between the refills.

// How many bytes the next TextReadChar calls hand out before one has to refill;
// 0 while an error is pending (then each of them has to answer on its own).
inline std::size_t TextBufferedCount(const TextStream& stream) {
  return IoError != 0 ? 0 : stream.BufEnd - stream.BufPos;
}

// Those bytes; the first count of them are taken by TextTakeBuffered(count). The
// TextBufferSlack bytes after them may be read too, though they are no data.
inline const unsigned char* TextBufferedBytes(const TextStream& stream) {
  return stream.Buffer + stream.BufPos;
}
inline void TextTakeBuffered(TextStream& stream, std::size_t count) { stream.BufPos += count; }

// How many bytes TextWriteChar calls would put into the buffer from here on
// before one has to write out, write through or refuse: 0 where the next has to.
// A caller may put that many bytes at TextHeldEnd itself, and the TextBufferSlack
// bytes after them too, and then hold as many of them as it means to write by
// TextHoldMore, as if it had written them one by one.
inline std::size_t TextRoomBeforeWriteOut(const TextStream& stream) {
  if (IoError != 0 || stream.Mode != StreamMode::Output || stream.WriteThrough ||
      stream.BufPos >= TextBufferSize - 1) {
    return 0;
  }
  return TextBufferSize - 1 - stream.BufPos;
}
inline unsigned char* TextHeldEnd(TextStream& stream) { return stream.Buffer + stream.BufPos; }
inline void TextHoldMore(TextStream& stream, std::size_t count) { stream.BufPos += count; }

void TextWriteCharsSlow(TextStream& stream, const unsigned char* bytes, std::size_t count);

// As count TextWriteChar calls, one per byte: each time another byte comes while
// 255 bytes or more are held, the buffer is written out first. After a failure the
// calls left would do nothing, so the run ends there with the code pending.
inline void TextWriteChars(TextStream& stream, const unsigned char* bytes, std::size_t count) {
  if (count <= TextRoomBeforeWriteOut(stream)) {
    std::memcpy(TextHeldEnd(stream), bytes, count);
    TextHoldMore(stream, count);
    return;
  }
  TextWriteCharsSlow(stream, bytes, count);
}

// The pieces one after another (each cut to 255 bytes), then the line end.
void TextWriteLine(TextStream& stream, std::initializer_list<std::string_view> pieces);

// The pages' fixed lines and pieces are written far more often than anything but
// bytes, nearly always into the room the buffer has left.

// Whether size bytes, and the line end after them where withLineEnd, go into the
// buffer as TextWrite or TextWriteLine would put them there: at most 255 bytes, no
// error pending, an Output stream that holds them without a write-out. The line
// end's array is copied whole, the bytes it does not use falling just past the
// bytes held, so it may ask for more room than it takes.
inline bool TextFitsBuffered(const TextStream& stream, std::size_t size, bool withLineEnd) {
  std::size_t needed = size + (withLineEnd ? sizeof(stream.LineEnd) : 0);
  return IoError == 0 && stream.Mode == StreamMode::Output && !stream.WriteThrough &&
         size <= sizeof(Str255::Bytes) && needed <= TextBufferSize - stream.BufPos;
}

inline void TextAddBuffered(TextStream& stream, std::string_view text) {
  std::memcpy(stream.Buffer + stream.BufPos, text.data(), text.size());
  stream.BufPos += text.size();
}

inline void TextEndLineBuffered(TextStream& stream) {
  std::memcpy(stream.Buffer + stream.BufPos, stream.LineEnd, sizeof(stream.LineEnd));
  stream.BufPos += stream.LineEndLength;
}

// TextWrite, or TextWriteLine where withLineEnd, of text that fits in the buffer:
// false, with nothing done, where those have to answer.
inline bool TextWriteBuffered(TextStream& stream, std::string_view text, bool withLineEnd) {
  if (!TextFitsBuffered(stream, text.size(), withLineEnd)) {
    return false;
  }
  TextAddBuffered(stream, text);
  if (withLineEnd) {
    TextEndLineBuffered(stream);
  }
  return true;
}

// The same for the pieces joined into one text.
inline bool TextWriteBuffered(TextStream& stream, std::initializer_list<std::string_view> pieces,
                              bool withLineEnd) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) {
    size += piece.size();
  }
  if (!TextFitsBuffered(stream, size, withLineEnd)) {
    return false;
  }
  for (std::string_view piece : pieces) {
    TextAddBuffered(stream, piece);
  }
  if (withLineEnd) {
    TextEndLineBuffered(stream);
  }
  return true;
}

}  // namespace txtsite

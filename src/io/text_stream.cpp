// Text streams: buffered byte I/O over platform handles, and the console.
#include "io/text_stream.h"

#include <cstring>

#include "io/os_path.h"

namespace txtsite {

using namespace platform;

constinit TextStream ConsoleOut = ClosedTextStream;

void ConsoleReady() {
  ConsoleOut = ClosedTextStream;
  ConsoleOut.Handle = OsGetStdOutput();
  ConsoleOut.Mode = StreamMode::Output;
  // Each line is written out as soon as it ends, because a stop never writes out
  // buffers: the message just before a stop must be complete.
  ConsoleOut.WriteThrough = true;
}

namespace {

void Bind(TextStream& stream, const Str255& path) {
  stream = ClosedTextStream;
  stream.Path = path;
}

void Open(TextStream& stream, const Str255& path, std::uint32_t access, std::uint32_t disposition,
          StreamMode mode) {
  Bind(stream, path);
  if (IoError != 0) {
    return;
  }
  OsHandle handle = OsCreateFile(OsPathOf(path).Text, access, disposition);
  if (handle == OsInvalidHandle) {
    RecordPlatformFailure();
    return;
  }
  stream.Handle = handle;
  stream.Mode = mode;
  if (mode == StreamMode::Output) {
    stream.WriteThrough = OsIsCharacterDevice(handle);
  }
}

// Sets the wrong-use code and answers false unless the stream is in Input mode.
bool ReadableOrFlag(TextStream& stream) {
  if (stream.Mode == StreamMode::Output) {
    IoError = IoNotOpenForReading;
    return false;
  }
  if (stream.Mode == StreamMode::Closed) {
    IoError = IoNotOpen;
    return false;
  }
  return true;
}

bool WritableOrFlag(TextStream& stream) {
  if (stream.Mode == StreamMode::Input) {
    IoError = IoNotOpenForWriting;
    return false;
  }
  if (stream.Mode == StreamMode::Closed) {
    IoError = IoNotOpen;
    return false;
  }
  return true;
}

void Refill(TextStream& stream) {
  std::uint32_t done = 0;
  bool ok = OsReadFile(stream.Handle, stream.Buffer, TextBufferSize, &done);
  stream.BufPos = 0;
  if (!ok) {
    stream.BufEnd = 0;
    // A pipe whose writer has gone has simply no more data.
    if (OsGetLastError() != OsErrorBrokenPipe) {
      RecordPlatformFailure();
    }
    return;
  }
  stream.BufEnd = done;
}

// True when a byte can be handed out, refilling the buffer where needed.
bool HasData(TextStream& stream) {
  if (stream.BufPos == stream.BufEnd) {
    Refill(stream);
  }
  return stream.BufPos < stream.BufEnd;
}

unsigned char NextByte(const TextStream& stream) { return stream.Buffer[stream.BufPos]; }

bool AtStop(TextStream& stream) { return !HasData(stream) || NextByte(stream) == EndOfText; }

// How many of the count bytes come before the first that is stop, all where none is.
std::size_t ShortOf(const unsigned char* bytes, std::size_t count, unsigned char stop) {
  const void* found = std::memchr(bytes, stop, count);
  return found == nullptr ? count
                          : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
}

void SkipLineEnd(TextStream& stream) {
  if (AtStop(stream)) {
    return;
  }
  for (;;) {
    // The buffered bytes before the next CR, LF or byte 26 are passed at once: the
    // check after each would only refill where the buffer runs out. A byte 26 is
    // never the first of them, that check having just looked at it.
    std::size_t available = stream.BufEnd - stream.BufPos;
    const unsigned char* bytes = stream.Buffer + stream.BufPos;
    std::size_t passed = ShortOf(bytes, ShortOf(bytes, ShortOf(bytes, available, 13), 10), EndOfText);
    stream.BufPos += passed;
    if (passed == available) {
      if (AtStop(stream)) {
        return;
      }
      continue;
    }
    if (bytes[passed] == EndOfText) {
      return;
    }
    unsigned char byte = stream.Buffer[stream.BufPos++];
    if (byte == 10) {
      return;
    }
    if (AtStop(stream)) {
      return;
    }
    if (byte == 13) {
      if (NextByte(stream) == 10) {
        ++stream.BufPos;
      }
      return;
    }
  }
}

void WriteOut(TextStream& stream) {
  std::size_t held = stream.BufPos;
  stream.BufPos = 0;
  if (held == 0) {
    return;
  }
  std::uint32_t done = 0;
  if (!OsWriteFile(stream.Handle, stream.Buffer, static_cast<std::uint32_t>(held), &done)) {
    RecordPlatformFailure();
  }
  if (done < held) {
    IoError = IoWriteOutIncomplete;
  }
}

// Adds bytes to an Output buffer, writing it out each time it fills up. A failed
// write-out drops what it held; the rest of the bytes still go on.
void AddAcrossWriteOuts(TextStream& stream, std::string_view bytes) {
  while (!bytes.empty()) {
    if (stream.BufPos == TextBufferSize) {
      WriteOut(stream);
      continue;
    }
    std::size_t room = TextBufferSize - stream.BufPos;
    std::size_t taken = bytes.size() < room ? bytes.size() : room;
    std::memcpy(stream.Buffer + stream.BufPos, bytes.data(), taken);
    stream.BufPos += taken;
    bytes.remove_prefix(taken);
    if (!bytes.empty()) {
      WriteOut(stream);
    }
  }
}

// As AddAcrossWriteOuts; most pieces fit in the room left and need no write-out.
inline void Add(TextStream& stream, std::string_view bytes) {
  if (bytes.size() > TextBufferSize - stream.BufPos) {
    AddAcrossWriteOuts(stream, bytes);
  } else if (!bytes.empty()) {
    std::memcpy(stream.Buffer + stream.BufPos, bytes.data(), bytes.size());
    stream.BufPos += bytes.size();
  }
}

// A piece of text as a Str255 holds it: its first 255 bytes.
std::string_view Cut255(std::string_view text) { return text.substr(0, sizeof(Str255::Bytes)); }

void FinishWrite(TextStream& stream) {
  if (stream.WriteThrough) {
    WriteOut(stream);
  }
}

}  // namespace

void TextOpenRead(TextStream& stream, const Str255& path) {
  Open(stream, path, OsGenericRead, OsOpenExisting, StreamMode::Input);
}

void TextCreate(TextStream& stream, const Str255& path) {
  Open(stream, path, OsGenericWrite, OsCreateAlways, StreamMode::Output);
}

void TextClose(TextStream& stream) {
  if (IoError != 0) {
    return;
  }
  if (stream.Mode == StreamMode::Closed) {
    IoError = IoNotOpen;
    return;
  }
  if (stream.Mode == StreamMode::Output) {
    WriteOut(stream);  // a failure is kept, and the close goes on
  }
  if (!OsIsStandardHandle(stream.Handle) && !OsIsCharacterDevice(stream.Handle)) {
    if (!OsCloseHandle(stream.Handle) && IoError == 0) {
      RecordPlatformFailure();
    }
  }
  stream.Mode = StreamMode::Closed;
  stream.BufPos = 0;
  stream.BufEnd = 0;
  stream.Handle = OsInvalidHandle;
}

bool TextAtEnd(TextStream& stream) {
  if (IoError != 0) {
    return true;
  }
  if (!ReadableOrFlag(stream)) {
    return true;
  }
  return AtStop(stream);
}

Str255 TextReadLine(TextStream& stream) {
  Str255 line;
  line.Length = 0;
  if (IoError != 0 || !ReadableOrFlag(stream)) {
    return line;
  }
  // The bytes up to the line end are taken a buffer at a time; a refill comes
  // only where one byte after another would have needed it.
  while (line.Length < sizeof(line.Bytes) && HasData(stream)) {
    std::size_t room = sizeof(line.Bytes) - line.Length;
    std::size_t available = stream.BufEnd - stream.BufPos;
    std::size_t limit = available < room ? available : room;
    const unsigned char* bytes = stream.Buffer + stream.BufPos;
    std::size_t taken = ShortOf(bytes, limit, 13);
    taken = ShortOf(bytes, taken, 10);
    std::memcpy(line.Bytes + line.Length, bytes, taken);
    line.Length = static_cast<std::uint8_t>(line.Length + taken);
    stream.BufPos += taken;
    if (taken < limit) {
      break;  // at the line end
    }
  }
  if (IoError == 0) {
    SkipLineEnd(stream);
  }
  return line;
}

unsigned char TextReadCharSlow(TextStream& stream) {
  if (IoError != 0) {
    return 0;
  }
  if (!ReadableOrFlag(stream)) {
    return 0;
  }
  if (!HasData(stream)) {
    return EndOfText;
  }
  return stream.Buffer[stream.BufPos++];
}

void TextWrite(TextStream& stream, std::string_view text) {
  if (IoError != 0 || !WritableOrFlag(stream)) {
    return;
  }
  Add(stream, Cut255(text));
  FinishWrite(stream);
}

void TextWriteCharSlow(TextStream& stream, unsigned char byte) {
  if (IoError != 0 || !WritableOrFlag(stream)) {
    return;
  }
  if (stream.BufPos >= TextBufferSize - 1) {
    WriteOut(stream);
  }
  stream.Buffer[stream.BufPos++] = byte;
  FinishWrite(stream);
}

void TextWriteCharsSlow(TextStream& stream, const unsigned char* bytes, std::size_t count) {
  // The bytes that only join the buffer go in at once; a byte at which a single
  // write has to write out, write through or refuse goes as that write.
  while (count > 0) {
    std::size_t room = TextRoomBeforeWriteOut(stream);
    if (room == 0) {
      TextWriteCharSlow(stream, *bytes);
      if (IoError != 0) {
        return;
      }
      ++bytes;
      --count;
      continue;
    }
    std::size_t taken = count < room ? count : room;
    std::memcpy(TextHeldEnd(stream), bytes, taken);
    TextHoldMore(stream, taken);
    bytes += taken;
    count -= taken;
  }
}

void TextWriteLine(TextStream& stream, std::initializer_list<std::string_view> pieces) {
  if (IoError != 0 || !WritableOrFlag(stream)) {
    return;
  }
  for (std::string_view text : pieces) {
    Add(stream, Cut255(text));
  }
  Add(stream, std::string_view(stream.LineEnd, stream.LineEndLength));
  FinishWrite(stream);
}

}  // namespace txtsite

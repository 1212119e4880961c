// Scripted platform backend: an in-memory file system that unit tests link in
// place of the real backend, to fail chosen calls and watch every call made.
//
// Paths are Windows paths: "\" separates, a drive letter starts an absolute path,
// a leading "\" means the root of the current drive, and names match without
// regard to ASCII letter case. The fake never turns "/" into "\" itself, so a test
// sees whether the layers above did. Standard output is captured in memory.
//
// Faults are armed per operation and counted from the moment they are armed,
// among the calls that match their target (a path, or the path a handle was opened
// on; StdOutName for standard output; empty for any call).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace txtsite::fake {

enum class Op {
  StartProcess,
  GetCommandLine,
  ExitProcess,
  CreateFile,
  ReadFile,
  WriteFile,
  CloseHandle,
  IsCharacterDevice,
  IsStandardHandle,
  GetStdOutput,
  FindFirstFile,
  FindNextFile,
  FindClose,
  CreateDirectory,
  CanEnterDirectory,
  SetCurrentDirectory,
  GetCurrentDirectory,
  CreateFolderAlias,
  FolderStaysInside,
};

// The name under which standard output shows in the call log and in targets.
inline constexpr std::string_view StdOutName = "<stdout>";

// One call as the backend saw it.
struct Call {
  Op op;                      // which operation
  std::string path;           // the path or pattern passed, or the handle's path
  std::string key;            // its identity (absolute, upper-cased), or StdOutName
  std::uint32_t size;         // bytes asked for (read, write); the status (exit)
  std::uint32_t done;         // bytes reported as read or written
  bool ok;                    // the call's own answer
  std::uint32_t access;       // CreateFile: the access asked for
  std::uint32_t disposition;  // CreateFile: OsOpenExisting, OsCreateAlways or OsCreateAlwaysOnce
};

// Empties the file system and the console, drops every fault and the log, sets
// the current directory to C:\FAKE, and readies the io layer afresh: IoError 0 and
// ConsoleOut bound to the fake standard output.
void Reset();

// ---- The file system ---------------------------------------------------------

// Puts a file there (replacing one), making any missing parent folders.
void AddFile(std::string_view path, std::string_view bytes,
             std::uint32_t attributes = platform::OsAttrArchive);
// Makes a folder and any missing parents.
void AddDirectory(std::string_view path);
// A character device at path: opens never empty it, writes are appended.
void AddDevice(std::string_view path);

bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
// The bytes of a file or device; empty when there is none.
std::string FileBytes(std::string_view path);
// True while some handle is open on path.
bool IsOpen(std::string_view path);

// Makes path (which must exist as a folder) the current directory, spelled as given.
void SetCurrentDirectoryText(std::string_view path);
std::string CurrentDirectoryText();

// What OsGetCommandLine answers; nullptr (the default) as on POSIX.
void SetCommandLine(const char* line);

// Everything written to standard output so far.
std::string StdOut();
// Whether standard output reports itself as a character device (default: no).
void SetStdOutIsDevice(bool device);

// ---- Faults ------------------------------------------------------------------

enum class Repeat { Once, FromThenOn };

// The nth matching call of op (1 for the next one) fails with the Windows code,
// reporting nothing done and changing nothing.
void FailCall(Op op, int nth, std::uint32_t code, Repeat repeat = Repeat::Once, std::string_view target = {});

// The nth matching write stores and reports only the first `written` bytes: it
// succeeds, as a pipe may, or with a code (OsErrorDiskFull) fails after them, as
// a volume that fills up does.
void ShortWrite(int nth, std::uint32_t written, Repeat repeat = Repeat::Once, std::string_view target = {},
                std::uint32_t code = 0);

// ---- The call log ------------------------------------------------------------

const std::vector<Call>& Calls();
// The calls of op in order, only those on target when one is given.
std::vector<Call> CallsOf(Op op, std::string_view target = {});
// The sizes asked for by each read or write on target, in order.
std::vector<std::uint32_t> ReadSizes(std::string_view target);
std::vector<std::uint32_t> WriteSizes(std::string_view target);
// Forgets the calls logged so far (faults and files stay).
void ClearCalls();
// How many calls an armed fault has failed or cut short since the last Reset; a
// fault armed on an operation that cannot fail never hits.
int FaultsHit();

// ---- Stops -------------------------------------------------------------------

inline constexpr int NoExit = -1;

// Runs body; when it ends the process (OsExitProcess) control comes back here
// and the exit status is returned, else NoExit. The stop jumps over the frames in
// between without running their destructors, so body must keep every object that
// has one outside itself. An exit with no RunUntilExit around it aborts.
int RunUntilExit(const std::function<void()>& body);

}  // namespace txtsite::fake

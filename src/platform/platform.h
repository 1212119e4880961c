// Platform seam: the few kernel32-shaped operations the io and run layers need.
//
// Exactly one backend implements this header, chosen by the build: win32.cpp on
// Windows, posix.cpp elsewhere (and tests/support/fake_platform.cpp for unit tests
// that script faults). Every operation answers in the Windows way: a handle or a
// success flag, with the failure code fetched afterwards from OsGetLastError as a
// Windows error code. Nothing here knows about the pending-error slot.
#pragma once

#include <cstdint>
#include <string>

namespace txtsite::platform {

// An open file, console or search; OsInvalidHandle where the call gave none.
using OsHandle = std::intptr_t;
inline constexpr OsHandle OsInvalidHandle = -1;

// Access rights for OsCreateFile, as GENERIC_READ and GENERIC_WRITE.
inline constexpr std::uint32_t OsGenericRead = 0x80000000u;
inline constexpr std::uint32_t OsGenericWrite = 0x40000000u;

// Dispositions for OsCreateFile, as CREATE_ALWAYS and OPEN_EXISTING.
inline constexpr std::uint32_t OsCreateAlways = 2;
inline constexpr std::uint32_t OsOpenExisting = 3;
// As OsCreateAlways, for a copy: a file that an earlier copy of this run wrote
// (made new or wrote over) is refused with OsErrorFileExists and left as it is, so
// that two names differing only in case cannot both land on one file. Windows
// gives CREATE_ALWAYS: there the two names cannot stand side by side.
inline constexpr std::uint32_t OsCreateAlwaysOnce = 0x102;

// Windows failure codes, under the names the layers and backends use for them.
inline constexpr std::uint32_t OsErrorFileNotFound = 2;       // ERROR_FILE_NOT_FOUND
inline constexpr std::uint32_t OsErrorPathNotFound = 3;       // ERROR_PATH_NOT_FOUND
inline constexpr std::uint32_t OsErrorTooManyOpenFiles = 4;   // ERROR_TOO_MANY_OPEN_FILES
inline constexpr std::uint32_t OsErrorAccessDenied = 5;       // ERROR_ACCESS_DENIED
inline constexpr std::uint32_t OsErrorInvalidData = 13;       // ERROR_INVALID_DATA
inline constexpr std::uint32_t OsErrorNoMoreFiles = 18;       // ERROR_NO_MORE_FILES
inline constexpr std::uint32_t OsErrorWriteProtect = 19;      // ERROR_WRITE_PROTECT
inline constexpr std::uint32_t OsErrorGenFailure = 31;        // ERROR_GEN_FAILURE
inline constexpr std::uint32_t OsErrorSharingViolation = 32;  // ERROR_SHARING_VIOLATION
inline constexpr std::uint32_t OsErrorFileExists = 80;        // ERROR_FILE_EXISTS
inline constexpr std::uint32_t OsErrorInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
inline constexpr std::uint32_t OsErrorBrokenPipe = 109;       // ERROR_BROKEN_PIPE
inline constexpr std::uint32_t OsErrorDiskFull = 112;         // ERROR_DISK_FULL
inline constexpr std::uint32_t OsErrorInvalidName = 123;      // ERROR_INVALID_NAME
inline constexpr std::uint32_t OsErrorDirNotEmpty = 145;      // ERROR_DIR_NOT_EMPTY
inline constexpr std::uint32_t OsErrorAlreadyExists = 183;    // ERROR_ALREADY_EXISTS
inline constexpr std::uint32_t OsErrorFilenameTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE

// Attribute bits of a directory entry, as Windows reports them.
inline constexpr std::uint32_t OsAttrReadOnly = 0x01;
inline constexpr std::uint32_t OsAttrHidden = 0x02;
inline constexpr std::uint32_t OsAttrSystem = 0x04;
inline constexpr std::uint32_t OsAttrVolume = 0x08;
inline constexpr std::uint32_t OsAttrDirectory = 0x10;
inline constexpr std::uint32_t OsAttrArchive = 0x20;

// One directory entry as a search reports it.
struct OsFindData {
  std::uint32_t attributes;  // the attribute bits above
  char name[260];            // the entry's name, NUL-terminated, no directory part
};

// ---- Process ----------------------------------------------------------------

// Readies the process before anything else runs. POSIX: fills closed standard
// descriptors with /dev/null and ignores SIGPIPE and SIGXFSZ. Windows: nothing.
void OsStartProcess();

// The raw command line as one string (GetCommandLineA), or nullptr where the
// platform hands the program its arguments already split (POSIX: take argv).
const char* OsGetCommandLine();

// One argument of argv as the program's strings hold it. POSIX: converted up from
// the file system's UTF-8 to windows-1250 as the names of a search are ("?" for
// what the code page cannot hold). Windows splits GetCommandLineA instead, already
// in the code page, and never needs it.
std::string OsArgument(const char* given);

// Ends the process at once with the given exit status.
[[noreturn]] void OsExitProcess(std::uint32_t status);

// ---- Files and console ------------------------------------------------------

// Opens or creates a file, never shared with another opener (share mode 0), with
// normal attributes. access: OsGenericRead and/or OsGenericWrite; disposition:
// OsOpenExisting, OsCreateAlways or OsCreateAlwaysOnce (an existing file is
// emptied, but only once it is held exclusively). OsInvalidHandle on failure.
// POSIX takes regular files only (code 5 for anything else once links are
// followed); an open follows a link at the last component only to a place below
// the link's own folder, a create follows none and leaves a file with a second
// hard link alone (code 5 both).
OsHandle OsCreateFile(const char* path, std::uint32_t access, std::uint32_t disposition);

// Reads up to count bytes; *done receives how many were read (0 at the end).
bool OsReadFile(OsHandle handle, void* buffer, std::uint32_t count, std::uint32_t* done);

// Writes count bytes; *done receives how many were written.
bool OsWriteFile(OsHandle handle, const void* buffer, std::uint32_t count, std::uint32_t* done);

bool OsCloseHandle(OsHandle handle);

// True when the handle is a character device (GetFileType gives FILE_TYPE_CHAR).
bool OsIsCharacterDevice(OsHandle handle);

// True when the handle is the process's standard input, output or error.
bool OsIsStandardHandle(OsHandle handle);

// The process's standard output (GetStdHandle(STD_OUTPUT_HANDLE)).
OsHandle OsGetStdOutput();

// The Windows failure code of the last failed call of this layer.
std::uint32_t OsGetLastError();

// ---- Directories ------------------------------------------------------------

// Starts a search over a pattern "directory\wildcard"; fills *data with the first
// entry. OsInvalidHandle on failure (code 2 when nothing matches at all).
OsHandle OsFindFirstFile(const char* pattern, OsFindData* data);

// Advances a search; false at the end (code 18) or on failure.
bool OsFindNextFile(OsHandle search, OsFindData* data);

// Releases a search.
bool OsFindClose(OsHandle search);

bool OsCreateDirectory(const char* path);

// True when path is a folder that can be entered; the current directory is
// exactly what it was afterwards. POSIX comes back through a descriptor of the
// folder it left; Windows through the path GetCurrentDirectoryA gives.
bool OsCanEnterDirectory(const char* path);

bool OsSetCurrentDirectory(const char* path);

// Copies the current directory, NUL-terminated, into buffer (size bytes); a longer
// directory is cut to size - 1 bytes. Returns the number of bytes copied, 0 on
// failure. POSIX fails where the program could only work on another folder than
// the one it is in: code 206 for a directory longer than 255 bytes in the code
// page (the program would cut it), code 123 for one whose folder names hold a
// "\" (a separator to the program), else the code of getcwd's failure.
std::uint32_t OsGetCurrentDirectory(std::uint32_t size, char* buffer);

// Makes linkPath another spelling of the folder target (relative to linkPath's
// folder) where file names are matched with regard to case; a no-op where they
// are not. False (code 183) only when an entry of that name is there already and
// is not the folder target itself; any other failure is not reported.
bool OsCreateFolderAlias(const char* linkPath, const char* target);

// False (code 5) when path is a symbolic link that, fully resolved, leads out of
// the folder holding it, or is dangling and would lead out once its target
// exists; true for anything else. Windows: true,
// since no links are made or followed there.
bool OsFolderStaysInside(const char* path);

}  // namespace txtsite::platform

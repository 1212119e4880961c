// Windows backend of the platform seam: each operation is the one kernel32 call
// it is named after.
//
// Sections follow platform.h: process, files and console, directories. A failed
// call keeps its GetLastError code for OsGetLastError, so that a later call of
// this layer that succeeds, or sets a code although it succeeds (CreateFileA
// with CREATE_ALWAYS over an existing file), cannot change what the caller takes.
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace txtsite::platform {
namespace {

std::uint32_t LastError = 0;  // the code of the last failed call

bool Failed() {
  LastError = GetLastError();
  return false;
}

HANDLE NativeHandle(OsHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// INVALID_HANDLE_VALUE is -1 as an integer, which is OsInvalidHandle.
OsHandle SeamHandle(HANDLE handle) { return reinterpret_cast<OsHandle>(handle); }

void Copy(const WIN32_FIND_DATAA& found, OsFindData* data) {
  data->attributes = found.dwFileAttributes;
  static_assert(sizeof(data->name) == sizeof(found.cFileName));
  std::memcpy(data->name, found.cFileName, sizeof(data->name));
  data->name[sizeof(data->name) - 1] = '\0';
}

// The "A" functions convert a name with the code page's best fit, which turns
// the fullwidth reverse solidus, solidus and colon (U+FF3C, U+FF0F, U+FF1A) into
// "\", "/" and ":". A file named q<U+FF3C>..<U+FF3C>secret.doc comes up as
// "q\..\secret.doc", which joined to its folder names a file outside it (and
// ":" names a stream of another file). No such name can be an entry of the
// folder, so the search never reports it and goes on to the next entry.
bool NamesAPath(const WIN32_FIND_DATAA& found) { return std::strpbrk(found.cFileName, "\\/:") != nullptr; }

// Steps on past such names; false when the search ends or fails first.
bool NextNameOfItsOwn(HANDLE search, WIN32_FIND_DATAA& found) {
  do {
    if (!FindNextFileA(search, &found)) {
      return false;
    }
  } while (NamesAPath(found));
  return true;
}

}  // namespace

// ---- Process ----------------------------------------------------------------

void OsStartProcess() {}  // a Windows process starts ready: no signals, no closed descriptors to fill

const char* OsGetCommandLine() { return GetCommandLineA(); }

std::string OsArgument(const char* given) { return given; }  // never needed: the raw line is there

void OsExitProcess(std::uint32_t status) { ExitProcess(status); }

// ---- Files and console ------------------------------------------------------

OsHandle OsCreateFile(const char* path, std::uint32_t access, std::uint32_t disposition) {
  // Names that differ only in case are one name here, so a copy needs no check
  // of its own.
  DWORD native = disposition == OsCreateAlwaysOnce ? CREATE_ALWAYS : disposition;
  HANDLE handle = CreateFileA(path, access, 0, nullptr, native, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Failed();
    return OsInvalidHandle;
  }
  return SeamHandle(handle);
}

bool OsReadFile(OsHandle handle, void* buffer, std::uint32_t count, std::uint32_t* done) {
  DWORD got = 0;
  BOOL ok = ReadFile(NativeHandle(handle), buffer, count, &got, nullptr);
  *done = got;
  // A pipe whose writer is gone fails with 109; the layer above reads that as the end.
  return ok ? true : Failed();
}

bool OsWriteFile(OsHandle handle, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  DWORD put = 0;
  BOOL ok = WriteFile(NativeHandle(handle), buffer, count, &put, nullptr);
  *done = put;
  return ok ? true : Failed();
}

bool OsCloseHandle(OsHandle handle) { return CloseHandle(NativeHandle(handle)) ? true : Failed(); }

bool OsIsCharacterDevice(OsHandle handle) { return GetFileType(NativeHandle(handle)) == FILE_TYPE_CHAR; }

bool OsIsStandardHandle(OsHandle handle) {
  HANDLE native = NativeHandle(handle);
  return native == GetStdHandle(STD_INPUT_HANDLE) || native == GetStdHandle(STD_OUTPUT_HANDLE) ||
         native == GetStdHandle(STD_ERROR_HANDLE);
}

OsHandle OsGetStdOutput() {
  // A process started without a standard output gets NULL here. It is passed on
  // as it is: every console write then fails with ERROR_INVALID_HANDLE, which the
  // layer above keeps pending like any failed write, and no file opened later can
  // be NULL, so none is ever taken for the console.
  return SeamHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}

std::uint32_t OsGetLastError() { return LastError; }

// ---- Directories ------------------------------------------------------------

OsHandle OsFindFirstFile(const char* pattern, OsFindData* data) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) {
    Failed();
    return OsInvalidHandle;
  }
  if (NamesAPath(found) && !NextNameOfItsOwn(search, found)) {
    // Nothing but such names: the search found nothing, as Windows says of a
    // pattern without a match; any other failure keeps its own code.
    Failed();
    if (LastError == ERROR_NO_MORE_FILES) {
      LastError = ERROR_FILE_NOT_FOUND;
    }
    FindClose(search);
    return OsInvalidHandle;
  }
  Copy(found, data);
  return SeamHandle(search);
}

bool OsFindNextFile(OsHandle search, OsFindData* data) {
  WIN32_FIND_DATAA found;
  if (!FindNextFileA(NativeHandle(search), &found) ||
      (NamesAPath(found) && !NextNameOfItsOwn(NativeHandle(search), found))) {
    return Failed();
  }
  Copy(found, data);
  return true;
}

bool OsFindClose(OsHandle search) { return FindClose(NativeHandle(search)) ? true : Failed(); }

bool OsCreateDirectory(const char* path) { return CreateDirectoryA(path, nullptr) ? true : Failed(); }

namespace {

// Given the length a first GetCurrentDirectoryA answered into whole, asks again
// with room enough until the answer fits, since the directory may change between
// the calls. The length, or 0 when a call failed.
DWORD AskUntilItFits(std::vector<char>& whole, DWORD length) {
  while (length >= whole.size()) {
    whole.resize(length + 1);
    length = GetCurrentDirectoryA(static_cast<DWORD>(whole.size()), whole.data());
    if (length == 0) {
      return 0;
    }
  }
  return length;
}

}  // namespace

bool OsCanEnterDirectory(const char* path) {
  // The folder to come back to, whole: a cut path would lead elsewhere.
  std::vector<char> here(MAX_PATH + 1);
  DWORD length = AskUntilItFits(here, GetCurrentDirectoryA(static_cast<DWORD>(here.size()), here.data()));
  if (length == 0) {
    return Failed();
  }
  if (!SetCurrentDirectoryA(path)) {
    std::uint32_t code = GetLastError();
    SetCurrentDirectoryA(here.data());
    LastError = code;
    return false;
  }
  return SetCurrentDirectoryA(here.data()) ? true : Failed();
}

bool OsSetCurrentDirectory(const char* path) { return SetCurrentDirectoryA(path) ? true : Failed(); }

std::uint32_t OsGetCurrentDirectory(std::uint32_t size, char* buffer) {
  DWORD length = GetCurrentDirectoryA(size, buffer);
  if (length == 0) {
    Failed();
    return 0;
  }
  if (length < size) {
    return length;
  }
  // Too long for the caller: Windows then copies nothing and asks for more room,
  // but the seam promises the directory's first size - 1 bytes. The directory may
  // change between the calls, so ask until the answer fits.
  std::vector<char> whole;
  length = AskUntilItFits(whole, length);
  if (length == 0) {
    Failed();
    return 0;
  }
  if (size == 0) {
    return 0;
  }
  std::uint32_t cut = length < size ? length : size - 1;
  std::memcpy(buffer, whole.data(), cut);
  buffer[cut] = '\0';
  return cut;
}

// The file system ignores case, so the other spellings of the folder are the folder itself.
bool OsCreateFolderAlias(const char*, const char*) { return true; }

bool OsFolderStaysInside(const char*) { return true; }

}  // namespace txtsite::platform

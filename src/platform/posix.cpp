// POSIX backend of the platform seam: kernel32's behaviour over open/flock/readdir.
//
// Sections follow platform.h: process, files and console, directories. Every
// failure leaves a Windows failure code for OsGetLastError, translated from errno
// by WindowsCodeFor, so that the layers above run the same code on every platform.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix_names.h"

namespace txtsite::platform {
namespace {

std::uint32_t LastError = 0;  // the code of the last failed call

// A path as the OS wants it (every "\" and "/" becomes "/", the code page
// UTF-8); false, with code 123, for a name that Windows would refuse as well.
bool NativePath(const char* path, std::string& native) {
  if (!PathDown(path, native)) {
    LastError = OsErrorInvalidName;
    return false;
  }
  return true;
}

bool ParentFolderExists(const std::string& native) {
  std::string::size_type cut = native.find_last_of('/');
  std::string parent;
  if (cut == std::string::npos) {
    parent = ".";
  } else if (cut == 0) {
    parent = "/";
  } else {
    parent = native.substr(0, cut);
  }
  struct stat info;
  return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// errno as the Windows code that the same failure gives there. ENOENT depends on
// whether the missing piece is the last component (2) or a folder on the way (3).
std::uint32_t WindowsCodeFor(int err, const std::string& native) {
  switch (err) {
    case ENOENT:
      return !native.empty() && ParentFolderExists(native) ? OsErrorFileNotFound : OsErrorPathNotFound;
    case ENOTDIR: return OsErrorPathNotFound;
    case EACCES: return OsErrorAccessDenied;
    case EPERM: return OsErrorAccessDenied;
    case EISDIR: return OsErrorAccessDenied;
    case EEXIST: return OsErrorAlreadyExists;
    case ENOTEMPTY: return OsErrorDirNotEmpty;
    case ENOSPC: return OsErrorDiskFull;
    case EFBIG: return OsErrorDiskFull;
    case EDQUOT: return OsErrorDiskFull;
    case EROFS: return OsErrorWriteProtect;
    case EIO: return OsErrorGenFailure;
    case ENAMETOOLONG: return OsErrorFilenameTooLong;
    case EMFILE: return OsErrorTooManyOpenFiles;
    case ENFILE: return OsErrorTooManyOpenFiles;
    case EINVAL: return OsErrorInvalidParameter;
    default: return OsErrorGenFailure;
  }
}

bool Fail(int err, const std::string& native) {
  LastError = WindowsCodeFor(err, native);
  return false;
}

bool FailWith(std::uint32_t code) {
  LastError = code;
  return false;
}

int Descriptor(OsHandle handle) { return static_cast<int>(handle); }

// Standard output on a terminal, which shows UTF-8: console text is converted on
// its way there, as a Windows console converts the code page. To a file or a pipe
// the bytes go out as they are, as a redirected Windows handle passes them.
bool IsTerminalConsole(OsHandle handle) {
  static const bool terminal = isatty(STDOUT_FILENO) == 1;
  return handle == STDOUT_FILENO && terminal;
}

// A regular file that grants nobody write access stands in for the Windows
// read-only mark; root is refused too, as Windows refuses every user.
bool IsReadOnlyFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

// ---- Process ----------------------------------------------------------------

void OsStartProcess() {
  // A closed standard descriptor would be handed to the first page opened, which
  // would then receive console text; /dev/null read-only makes console writes
  // fail instead, as on Windows.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int filler = open("/dev/null", O_RDONLY);
      if (filler != fd && filler >= 0) {
        dup2(filler, fd);
        close(filler);
      }
    }
  }
  // A gone reader or a file-size limit must become a failure code, not a kill.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

const char* OsGetCommandLine() { return nullptr; }  // POSIX hands over argv

std::string OsArgument(const char* given) { return NameUp(given); }

void OsExitProcess(std::uint32_t status) { std::exit(static_cast<int>(status)); }

// ---- Files and console ------------------------------------------------------

OsHandle OsCreateFile(const char* path, std::uint32_t access, std::uint32_t disposition) {
  std::string native;
  if (!NativePath(path, native)) {
    return OsInvalidHandle;
  }
  bool wantsWrite = (access & OsGenericWrite) != 0;
  int flags = O_CLOEXEC | O_NONBLOCK;  // no hang on a FIFO; cleared below
  if (wantsWrite && (access & OsGenericRead) != 0) {
    flags |= O_RDWR;
  } else if (wantsWrite) {
    flags |= O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  if (native.empty()) {
    FailWith(OsErrorPathNotFound);
    return OsInvalidHandle;
  }
  // Never O_TRUNC: an existing file is emptied only once it is held. A file this
  // call makes itself is never refused as read-only, whatever the umask left it.
  bool madeNew = false;
  int fd;
  if (disposition == OsCreateAlways) {
    fd = open(native.c_str(), flags | O_CREAT | O_EXCL, 0666);
    madeNew = fd >= 0;
    if (fd < 0 && errno == EEXIST) {
      fd = open(native.c_str(), flags | O_CREAT, 0666);
    }
  } else {
    fd = open(native.c_str(), flags);
  }
  if (fd < 0) {
    Fail(errno, native);
    return OsInvalidHandle;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    Fail(errno, native);
    close(fd);
    return OsInvalidHandle;
  }
  bool device = S_ISCHR(info.st_mode);
  if (!S_ISREG(info.st_mode) && !device) {
    // Folders, FIFOs and sockets are no files that Windows would open here.
    close(fd);
    FailWith(OsErrorAccessDenied);
    return OsInvalidHandle;
  }
  if (!device && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Held by another opener: the sharing violation of a share-mode-0 open.
    if (errno == EWOULDBLOCK) {
      FailWith(OsErrorSharingViolation);
    } else {
      Fail(errno, native);
    }
    close(fd);
    return OsInvalidHandle;
  }
  if (wantsWrite && !madeNew && IsReadOnlyFile(info)) {
    close(fd);
    FailWith(OsErrorAccessDenied);
    return OsInvalidHandle;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (disposition == OsCreateAlways && !device && ftruncate(fd, 0) != 0) {
    Fail(errno, native);
    close(fd);
    return OsInvalidHandle;
  }
  return fd;
}

bool OsReadFile(OsHandle handle, void* buffer, std::uint32_t count, std::uint32_t* done) {
  *done = 0;
  ssize_t got;
  do {
    got = read(Descriptor(handle), buffer, count);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    return Fail(errno, std::string());
  }
  *done = static_cast<std::uint32_t>(got);
  return true;
}

bool OsWriteFile(OsHandle handle, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  // WriteFile on a disk writes all or fails; write(2) may stop short, so go on
  // until everything is written or the system refuses.
  *done = 0;
  const char* bytes = static_cast<const char*>(buffer);
  std::uint32_t total = count;
  std::string utf8;
  if (IsTerminalConsole(handle)) {
    ConsoleUp(std::string_view(bytes, count), utf8);
    bytes = utf8.data();
    total = static_cast<std::uint32_t>(utf8.size());
  }
  std::uint32_t written = 0;
  do {
    ssize_t put = write(Descriptor(handle), bytes + written, total - written);
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Fail(errno, std::string());
    }
    if (put == 0 && total > 0) {
      return FailWith(OsErrorDiskFull);
    }
    written += static_cast<std::uint32_t>(put);
  } while (written < total);
  *done = count;
  return true;
}

bool OsCloseHandle(OsHandle handle) {
  if (close(Descriptor(handle)) != 0 && errno != EINTR) {
    return Fail(errno, std::string());
  }
  return true;
}

bool OsIsCharacterDevice(OsHandle handle) {
  struct stat info;
  return fstat(Descriptor(handle), &info) == 0 && S_ISCHR(info.st_mode);
}

bool OsIsStandardHandle(OsHandle handle) { return handle >= 0 && handle <= 2; }

OsHandle OsGetStdOutput() { return STDOUT_FILENO; }

std::uint32_t OsGetLastError() { return LastError; }

// ---- Directories ------------------------------------------------------------

namespace {

// The whole listing is read at the first step, since it must be sorted; the names
// are kept packed, and each entry's attributes are looked up only when reported,
// so a folder of many thousands of files costs little memory.
struct Search {
  std::string folder;                 // the folder searched, native form
  std::string names;                  // the matching names as on disk, each ended by a NUL
  std::vector<std::uint32_t> starts;  // where each name begins in names, in listing order
  std::size_t next;                   // index of the entry the next step reports
  std::uint32_t endCode;              // what the step after the last entry fails with
};

unsigned char UpperByte(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 32) : byte;
}

// The wildcard part of a pattern, matched as Windows matches long names: "*" is
// any run, "?" any one byte, letters in either case, and "*.*" matches every name.
bool WildcardMatches(const char* wild, const char* name) {
  if (std::strcmp(wild, "*.*") == 0) {
    return true;
  }
  if (*wild == '\0') {
    return *name == '\0';
  }
  if (*wild == '*') {
    for (const char* rest = name;; ++rest) {
      if (WildcardMatches(wild + 1, rest)) {
        return true;
      }
      if (*rest == '\0') {
        return false;
      }
    }
  }
  if (*name == '\0') {
    return false;
  }
  if (*wild != '?' &&
      UpperByte(static_cast<unsigned char>(*wild)) != UpperByte(static_cast<unsigned char>(*name))) {
    return false;
  }
  return WildcardMatches(wild + 1, name + 1);
}

std::uint32_t AttributesOf(const std::string& folder, const char* name) {
  std::uint32_t attributes = 0;
  if (name[0] == '.') {
    attributes |= OsAttrHidden;
  }
  struct stat info;
  std::string full = folder + "/" + name;
  if (stat(full.c_str(), &info) != 0) {
    return attributes | OsAttrSystem;  // a dangling link
  }
  if (S_ISDIR(info.st_mode)) {
    return attributes | OsAttrDirectory;
  }
  if (!S_ISREG(info.st_mode)) {
    return attributes | OsAttrSystem;  // FIFO, socket, device
  }
  attributes |= OsAttrArchive;
  if (IsReadOnlyFile(info)) {
    attributes |= OsAttrReadOnly;
  }
  return attributes;
}

void Report(const Search& search, OsFindData* data) {
  const char* name = search.names.data() + search.starts[search.next];
  std::string shown = NameUp(name);
  std::memcpy(data->name, shown.c_str(), shown.size() + 1);  // fits: checked in the listing
  data->attributes = AttributesOf(search.folder, name);
}

}  // namespace

OsHandle OsFindFirstFile(const char* pattern, OsFindData* data) {
  // Only the folder part goes down as a path; the wildcard is matched against
  // the names as they come up, in the code page.
  std::string given(pattern);
  std::string::size_type cut = given.find_last_of("\\/");
  std::string wild = cut == std::string::npos ? given : given.substr(cut + 1);
  std::string native;
  if (!NativePath(cut == std::string::npos ? "" : given.substr(0, cut).c_str(), native)) {
    return OsInvalidHandle;
  }
  // No folder part means the current folder; an empty one, the root.
  std::string folder = cut == std::string::npos ? std::string(".") : cut == 0 ? std::string(1, '/') : native;
  std::string whole = cut == std::string::npos ? wild : native + "/" + wild;  // for the failure codes
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    Fail(errno, whole);
    return OsInvalidHandle;
  }
  Search* search = new Search{folder, {}, {}, 0, OsErrorNoMoreFiles};
  for (;;) {
    errno = 0;
    struct dirent* entry = readdir(dir);
    if (entry == nullptr) {
      // A folder that cannot be read to its end ends the walk with that failure,
      // after the entries that could be read.
      if (errno != 0) {
        search->endCode = WindowsCodeFor(errno, whole);
      }
      break;
    }
    // A name holding "\" cannot exist on Windows and would become several path
    // components here, so a page or copy could land outside the output folder.
    if (std::strchr(entry->d_name, '\\') != nullptr) {
      continue;
    }
    std::string shown = NameUp(entry->d_name);
    if (shown.size() >= sizeof(data->name) || !WildcardMatches(wild.c_str(), shown.c_str())) {
      continue;
    }
    search->starts.push_back(static_cast<std::uint32_t>(search->names.size()));
    search->names.append(entry->d_name);
    search->names.push_back('\0');
  }
  closedir(dir);
  if (search->starts.empty()) {
    std::uint32_t code = search->endCode == OsErrorNoMoreFiles ? OsErrorFileNotFound : search->endCode;
    delete search;
    FailWith(code);
    return OsInvalidHandle;
  }
  const char* names = search->names.data();
  std::sort(search->starts.begin(), search->starts.end(),
            [names](std::uint32_t a, std::uint32_t b) { return ListsBefore(names + a, names + b); });
  Report(*search, data);
  return reinterpret_cast<OsHandle>(search);
}

bool OsFindNextFile(OsHandle handle, OsFindData* data) {
  Search* search = reinterpret_cast<Search*>(handle);
  if (search->next + 1 >= search->starts.size()) {
    search->next = search->starts.size();
    return FailWith(search->endCode);
  }
  ++search->next;
  Report(*search, data);
  return true;
}

bool OsFindClose(OsHandle handle) {
  delete reinterpret_cast<Search*>(handle);
  return true;
}

bool OsCreateDirectory(const char* path) {
  std::string native;
  if (!NativePath(path, native)) {
    return false;
  }
  if (mkdir(native.c_str(), 0777) != 0) {
    return Fail(errno, native);
  }
  return true;
}

bool OsSetCurrentDirectory(const char* path) {
  std::string native;
  if (!NativePath(path, native)) {
    return false;
  }
  if (chdir(native.c_str()) != 0) {
    return Fail(errno, native);
  }
  return true;
}

std::uint32_t OsGetCurrentDirectory(std::uint32_t size, char* buffer) {
  // getcwd with no buffer of its own size also serves folders deeper than any
  // fixed buffer; the caller's size then cuts it.
  char* full = getcwd(nullptr, 0);
  if (full == nullptr) {
    Fail(errno, std::string());
    return 0;
  }
  std::string raw(full);
  std::free(full);
  std::string shown = NameUp(raw);
  if (size == 0) {
    return 0;
  }
  std::size_t length = std::min<std::size_t>(shown.size(), size - 1);
  std::memcpy(buffer, shown.data(), length);
  buffer[length] = '\0';
  return static_cast<std::uint32_t>(length);
}

void OsCreateFolderAlias(const char* linkPath, const char* target) {
  std::string native;
  if (!NativePath(linkPath, native) || symlink(target, native.c_str()) != 0) {
    // Where names ignore case the link already exists as the folder itself.
  }
}

}  // namespace txtsite::platform

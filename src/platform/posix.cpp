// POSIX backend of the platform seam: kernel32's behaviour over open/flock/readdir.
//
// Sections follow platform.h: process, files and console, directories. Every
// failure leaves a Windows failure code for OsGetLastError, translated from errno
// by WindowsCodeFor, so that the layers above run the same code on every platform.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix_names.h"

// A file bigger than 2 GiB must neither be skipped by a search nor refused by
// an open on a 32-bit build; the build asks for 64-bit offsets everywhere.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace txtsite::platform {
namespace {

std::uint32_t LastError = 0;  // the code of the last failed call

// A file by device and inode, the way a run recognises a file it made itself
// whatever the name it is reached by.
using FileId = std::pair<dev_t, ino_t>;

// Only the files that need it are kept, so that memory does not grow with the
// pages of a run: the files this run made new that look read-only (a umask that
// takes every write bit), and the files that a copy of this run wrote.
std::set<FileId> MadeThisRun;
std::set<FileId> CopiedThisRun;

// A path as the OS wants it (every "\" and "/" becomes "/", the code page
// UTF-8); false, with code 123, for a name that Windows would refuse as well.
bool NativePath(const char* path, std::string& native) {
  if (!PathDown(path, native)) {
    LastError = OsErrorInvalidName;
    return false;
  }
  return true;
}

std::string ParentFolder(const std::string& native) {
  std::string::size_type cut = native.find_last_of('/');
  if (cut == std::string::npos) {
    return ".";
  }
  if (cut == 0) {
    return "/";
  }
  return native.substr(0, cut);
}

bool ParentFolderExists(const std::string& native) {
  struct stat info;
  return stat(ParentFolder(native).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Where a symbolic link leads once every link on the way is resolved, when that
// place lies below the folder that holds the link (or is that folder, where
// allowed). A folder someone sent may hold photo.jpg -> ../../.ssh/id_rsa; the
// run publishes only what lies inside. Folders along the path to the link count
// as the user set them up, so the holding folder is resolved as well.
bool ResolvesInside(const std::string& native, bool folderItself, std::string& resolved) {
  char* target = realpath(native.c_str(), nullptr);
  char* folder = realpath(ParentFolder(native).c_str(), nullptr);
  bool inside = false;
  if (target != nullptr && folder != nullptr) {
    std::string top(folder);
    std::string where(target);
    if (top != "/") {
      top += '/';
    }
    inside = (where.size() > top.size() && where.compare(0, top.size(), top) == 0) ||
             (folderItself && where + (where == "/" ? "" : "/") == top);
    resolved = where;
  }
  std::free(target);
  std::free(folder);
  return inside;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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
  // A run's own files are counted from its start.
  MadeThisRun.clear();
  CopiedThisRun.clear();
  // A closed standard descriptor would be handed to the first page opened, which
  // would then receive console text; /dev/null read-only makes console writes
  // fail instead, as on Windows. A bare chroot or container may have no
  // /dev/null: the root folder read-only does as well. With neither, no page may
  // be written at all.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int filler = open("/dev/null", O_RDONLY | O_NOCTTY);
      if (filler < 0) {
        filler = open("/", O_RDONLY | O_DIRECTORY);
      }
      if (filler < 0) {
        _exit(1);
      }
      if (filler != fd) {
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

namespace {

// The refusals of an open that Windows would give as "access denied": a link
// where none may be (O_NOFOLLOW), and a FIFO without a reader or a socket.
bool RefusedAsNoFile(int err) { return err == ELOOP || err == EMLINK || err == ENXIO; }

OsHandle Refuse(int fd, std::uint32_t code) {
  if (fd >= 0) {
    close(fd);
  }
  FailWith(code);
  return OsInvalidHandle;
}

}  // namespace

OsHandle OsCreateFile(const char* path, std::uint32_t access, std::uint32_t disposition) {
  std::string native;
  if (!NativePath(path, native)) {
    return OsInvalidHandle;
  }
  bool wantsWrite = (access & OsGenericWrite) != 0;
  bool creates = disposition != OsOpenExisting;
  // Non-blocking, so that a FIFO put in a file's place cannot hang the open;
  // cleared below. No link is ever followed at the last component here: an open
  // follows one only after the check below, and a create never does, or a page
  // written through a link would overwrite a file elsewhere (a source among them).
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
  if (wantsWrite && (access & OsGenericRead) != 0) {
    flags |= O_RDWR;
  } else if (wantsWrite) {
    flags |= O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  if (native.empty()) {
    return Refuse(-1, OsErrorPathNotFound);
  }
  // Never O_TRUNC: an existing file is emptied only once it is held.
  bool madeNew = false;
  int fd;
  if (creates) {
    fd = open(native.c_str(), flags | O_CREAT | O_EXCL, 0666);
    madeNew = fd >= 0;
    if (fd < 0 && errno == EEXIST) {
      fd = open(native.c_str(), flags | O_CREAT, 0666);
    }
  } else {
    fd = open(native.c_str(), flags);
    if (fd < 0 && (errno == ELOOP || errno == EMLINK)) {
      std::string target;
      if (!ResolvesInside(native, false, target)) {
        return Refuse(-1, OsErrorAccessDenied);
      }
      fd = open(target.c_str(), flags);
    }
  }
  if (fd < 0) {
    if (RefusedAsNoFile(errno)) {
      return Refuse(-1, OsErrorAccessDenied);
    }
    Fail(errno, native);
    return OsInvalidHandle;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    Fail(errno, native);
    close(fd);
    return OsInvalidHandle;
  }
  // Only a regular file is a file here, also when a folder, FIFO or device took
  // its place after the listing: a device would give an endless copy. A second
  // name of the file (a hard link) may be a source, so a create leaves it alone.
  if (!S_ISREG(info.st_mode) || (creates && info.st_nlink > 1)) {
    return Refuse(fd, OsErrorAccessDenied);
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Held by another opener: the sharing violation of a share-mode-0 open.
    if (errno == EWOULDBLOCK) {
      return Refuse(fd, OsErrorSharingViolation);
    }
    Fail(errno, native);
    close(fd);
    return OsInvalidHandle;
  }
  FileId id{info.st_dev, info.st_ino};
  // Two sources whose names differ only in case would be copied onto one name,
  // and the later copy would silently replace the earlier.
  if (disposition == OsCreateAlwaysOnce && CopiedThisRun.count(id) != 0) {
    return Refuse(fd, OsErrorFileExists);
  }
  // A file this run made is never refused as read-only, whatever the umask left
  // it, also when a later step of the run creates it again.
  if (wantsWrite && !madeNew && MadeThisRun.count(id) == 0 && IsReadOnlyFile(info)) {
    return Refuse(fd, OsErrorAccessDenied);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (creates) {
    if (ftruncate(fd, 0) != 0) {
      Fail(errno, native);
      close(fd);
      return OsInvalidHandle;
    }
    if (disposition == OsCreateAlwaysOnce) {
      CopiedThisRun.insert(id);
    }
    if (madeNew && IsReadOnlyFile(info)) {
      MadeThisRun.insert(id);
    }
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

namespace {

// After a write that failed: true where it is to be made again, as for an
// interrupt; else the failure is recorded. Out of line, as it is rare.
[[gnu::noinline, gnu::cold]] bool WriteGoesOn(OsHandle handle) {
  if (errno == EINTR) {
    return true;
  }
  // A standard output handed over non-blocking (by a parent that shares it)
  // waits for its reader, as WriteFile on a pipe waits.
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    pollfd ready{Descriptor(handle), POLLOUT, 0};
    if (poll(&ready, 1, -1) >= 0 || errno == EINTR) {
      return true;
    }
  }
  return Fail(errno, std::string());
}

// WriteFile on a disk writes all or fails; write(2) may stop short, so go on
// until everything is written or the system refuses. Even an empty write is
// made, as WriteFile makes it.
inline bool WriteWhole(OsHandle handle, const char* bytes, std::uint32_t total) {
  std::uint32_t written = 0;
  do {
    ssize_t put = write(Descriptor(handle), bytes + written, total - written);
    if (put < 0) {
      if (!WriteGoesOn(handle)) {
        return false;
      }
      continue;
    }
    if (put == 0 && total > 0) {
      return FailWith(OsErrorDiskFull);
    }
    written += static_cast<std::uint32_t>(put);
  } while (written < total);
  return true;
}

// Console text on its way to a terminal, converted to UTF-8. Out of line, so
// that the page writes, by far the most, build no string.
[[gnu::noinline]] bool WriteTerminalText(OsHandle handle, const char* bytes, std::uint32_t count) {
  std::string utf8;
  ConsoleUp(std::string_view(bytes, count), utf8);
  return WriteWhole(handle, utf8.data(), static_cast<std::uint32_t>(utf8.size()));
}

}  // namespace

bool OsWriteFile(OsHandle handle, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  *done = 0;
  const char* bytes = static_cast<const char*>(buffer);
  bool ok =
      IsTerminalConsole(handle) ? WriteTerminalText(handle, bytes, count) : WriteWhole(handle, bytes, count);
  if (ok) {
    *done = count;
  }
  return ok;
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
      UpperAscii(static_cast<unsigned char>(*wild)) != UpperAscii(static_cast<unsigned char>(*name))) {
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

bool OsCanEnterDirectory(const char* path) {
  std::string native;
  if (!NativePath(path, native)) {
    return false;
  }
  // Back through a descriptor, not a path: the current directory may be deeper
  // than any path the system holds, or be named so that its path leads elsewhere.
#if defined(O_PATH)
  int here = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);  // no read right needed
#else
  int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
  if (here < 0) {
    return Fail(errno, native);
  }
  int err = 0;
  if (chdir(native.c_str()) != 0) {
    err = errno;
  }
  if (fchdir(here) != 0 && err == 0) {
    err = errno;
  }
  close(here);
  return err == 0 ? true : Fail(err, native);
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
  // fixed buffer, so that too deep a folder is refused rather than cut: a cut
  // path names another folder, or none.
  char* full = getcwd(nullptr, 0);
  if (full == nullptr) {
    Fail(errno, std::string());
    return 0;
  }
  std::string raw(full);
  std::free(full);
  // Here "/" alone separates; a "\" inside a folder name would become a
  // separator on the way down, and "/tmp/a\b" would name "/tmp/a/b".
  if (raw.find('\\') != std::string::npos) {
    FailWith(OsErrorInvalidName);
    return 0;
  }
  std::string shown = NameUp(raw);
  if (shown.size() > 255) {
    FailWith(OsErrorFilenameTooLong);
    return 0;
  }
  if (size == 0) {
    return 0;
  }
  std::size_t length = std::min<std::size_t>(shown.size(), size - 1);
  std::memcpy(buffer, shown.data(), length);
  buffer[length] = '\0';
  return static_cast<std::uint32_t>(length);
}

bool OsCreateFolderAlias(const char* linkPath, const char* target) {
  std::string native;
  if (!NativePath(linkPath, native) || symlink(target, native.c_str()) == 0 || errno != EEXIST) {
    return true;  // made, or no place to make it: the copies will tell
  }
  // Where names ignore case the name already is the folder itself, and so it is
  // after an earlier run; anything else there would show its own pictures.
  std::string folder = ParentFolder(native) + "/" + target;
  struct stat entry;
  struct stat wanted;
  if (stat(native.c_str(), &entry) == 0 && stat(folder.c_str(), &wanted) == 0 && S_ISDIR(wanted.st_mode) &&
      SameFile(entry, wanted)) {
    return true;
  }
  return FailWith(OsErrorAlreadyExists);
}

namespace {

// Where a link that leads nowhere would lead once its target is there: the part
// of the target that exists, resolved, and the rest as written ("a/missing/.."
// is "a"). Empty when that cannot be told.
std::string WouldLeadTo(const std::string& link) {
  std::vector<char> buffer(4096);
  ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    return {};
  }
  std::string target(buffer.data(), static_cast<std::size_t>(length));
  std::string path = target[0] == '/' ? target : ParentFolder(link) + "/" + target;
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = std::min(path.find('/', at), path.size());
    std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  // The longest leading part that exists, resolved through its links.
  std::size_t kept = parts.size();
  std::string base;
  for (; kept > 0; --kept) {
    std::string prefix;
    for (std::size_t i = 0; i < kept; ++i) {
      prefix += "/" + parts[i];
    }
    if (path[0] != '/') {
      prefix = prefix.substr(1);
    }
    if (char* real = realpath(prefix.c_str(), nullptr)) {
      base = real;
      std::free(real);
      break;
    }
  }
  if (kept == 0) {
    return {};
  }
  struct stat entry;
  if (kept < parts.size() && lstat((base + "/" + parts[kept]).c_str(), &entry) == 0) {
    return {};  // there, yet leading nowhere: a link on the way that goes nowhere too
  }
  for (std::size_t i = kept; i < parts.size(); ++i) {
    if (parts[i] == "..") {
      std::size_t cut = base.find_last_of('/');
      base = cut == 0 ? std::string("/") : base.substr(0, cut);
    } else {
      base += (base == "/" ? "" : "/") + parts[i];
    }
  }
  return base;
}

}  // namespace

bool OsFolderStaysInside(const char* path) {
  std::string native;
  struct stat entry;
  if (!NativePath(path, native) || lstat(native.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) {
    return true;
  }
  if (char* real = realpath(native.c_str(), nullptr)) {
    std::free(real);
    std::string resolved;
    return ResolvesInside(native, true, resolved) ? true : FailWith(OsErrorAccessDenied);
  }
  // A link that leads nowhere yet is judged by where it would lead.
  char* folder = realpath(ParentFolder(native).c_str(), nullptr);
  std::string would = WouldLeadTo(native);
  bool inside = false;
  if (folder != nullptr && !would.empty()) {
    std::string top(folder);
    top += top == "/" ? "" : "/";
    inside = would.size() > top.size() && would.compare(0, top.size(), top) == 0;
  }
  std::free(folder);
  return inside ? true : FailWith(OsErrorAccessDenied);
}

}  // namespace txtsite::platform

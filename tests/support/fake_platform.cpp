// Scripted platform backend: an in-memory file system that unit tests link in
// place of the real backend, to fail chosen calls and watch every call made.
#include "support/fake_platform.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "io/text_stream.h"

namespace txtsite::fake {

using namespace platform;

namespace {

// Standard output has no entry in Handles, so reads, writes and closes treat this value as a case
// of its own. File and search handles are numbered from 100 up, clear of it.
constexpr OsHandle StdOutHandle = 1;
constexpr std::uint32_t ErrorInvalidHandle = 6;
constexpr std::uint32_t ErrorAlreadyExists = 183;
constexpr std::uint32_t ErrorDirectoryName = 267;  // not a directory

// An entry in Nodes, stored under its upper-cased canonical path. Lookups therefore ignore letter
// case, while name keeps the spelling that a folder listing shows.
struct Node {
  std::string name;          // the last component, spelled as it was made
  bool dir;                  // a folder
  bool device;               // a character device
  std::string bytes;         // a file's or device's content
  std::uint32_t attributes;  // OsAttr bits of a file
};

// Holds the key and not the bytes: each read or write looks the content up in Nodes again, at this
// handle's own position.
struct OpenFile {
  std::string key;       // the file's identity
  std::string path;      // the path it was opened with
  std::uint32_t access;  // OsGenericRead and/or OsGenericWrite
  std::size_t pos;       // where the next read or write goes
  bool device;           // a character device
};

// A snapshot taken when the search starts, so files made or changed while it runs do not alter
// what it lists.
struct Search {
  std::vector<OsFindData> entries;  // every match, in listing order
  std::size_t next;                 // the entry FindNextFile gives
};

// One scripted failure. It stays in Faults, counting its matching calls, until Reset clears the
// list.
struct Fault {
  Op op;                  // the operation it watches
  int nth;                // which matching call it hits, 1-based
  int seen;               // matching calls since it was armed
  std::uint32_t code;     // the failure code (a short write's: 0 to succeed)
  Repeat repeat;          // once, or every call from the nth on
  std::string target;     // a key, StdOutName, or empty for any
  bool shortWrite;        // succeed with fewer bytes instead of failing
  std::uint32_t written;  // bytes a short write stores
  bool spent;             // a Once fault that has hit
};

// Everything the fake holds; one program-wide state like the real platform's.
std::map<std::string, Node> Nodes;
std::map<OsHandle, OpenFile> Handles;
std::map<OsHandle, Search> Searches;
std::vector<Fault> Faults;
int FaultHits = 0;  // calls that an armed fault decided since the last Reset
std::vector<Call> Log;
// Must start with a drive letter and a colon, because Canonical borrows the first two characters
// for paths that begin with a backslash.
std::string CurrentDir = "C:\\FAKE";
std::string Console;
bool ConsoleIsDevice = false;
const char* CommandLine = nullptr;
OsHandle NextHandle = 100;
std::uint32_t LastError = 0;

// Points at the jump buffer in the frame of the running RunUntilExit. While it is null,
// OsExitProcess has nowhere to go and aborts.
std::jmp_buf* ExitJump = nullptr;
int ExitStatus = NoExit;

// Folds ASCII letters alone. Bytes above 127 stay as they are, so two names that differ in the
// case of an accented letter are two different files here.
std::string Upper(std::string text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') {
      ch = static_cast<char>(ch - 32);
    }
  }
  return text;
}

bool HasDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

// The absolute spelling: relative paths joined to the current directory, "." and
// ".." taken as Windows takes them (never above the drive), runs of "\" collapsed,
// no trailing "\" (so a drive root is "C:").
std::string Canonical(std::string_view path) {
  // With C:\FAKE current, "..\a\\.\b" becomes "C:\FAKE\..\a\\.\b"; ".." removes FAKE, the empty
  // part and "." are dropped, and the result is "C:\a\b".
  std::string full;
  if (HasDrive(path)) {
    full = std::string(path);
  } else if (!path.empty() && path[0] == '\\') {
    full = CurrentDir.substr(0, 2) + std::string(path);
  } else {
    full = CurrentDir + "\\" + std::string(path);
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The bound is inclusive so that a trailing backslash yields one last empty part, which is
  // dropped. After the final part, start is size + 1 and the loop ends.
  while (start <= full.size()) {
    std::size_t end = std::min(full.find('\\', start), full.size());
    std::string part = full.substr(start, end - start);
    // The first part is the drive and must survive. A ".." that meets the drive alone fails both
    // tests and vanishes, so "C:\..\a" gives "C:\a".
    if (part == ".." && parts.size() > 1) {
      parts.pop_back();
    } else if (!part.empty() && part != "." && part != "..") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) {
    out += (out.empty() ? "" : "\\") + part;
  }
  return out;
}

// A path's identity: names match without regard to letter case.
std::string Key(std::string_view path) { return Upper(Canonical(path)); }

// The folder that holds key; empty for a drive root.
std::string ParentKey(const std::string& key) {
  // "C:\FAKE\A.TXT" gives "C:\FAKE"; "C:" has no backslash and gives the empty string, which
  // callers take as the mark of a drive root.
  std::size_t at = key.rfind('\\');
  return at == std::string::npos ? std::string() : key.substr(0, at);
}

std::string LastComponent(const std::string& canonical) {
  std::size_t at = canonical.rfind('\\');
  return at == std::string::npos ? canonical : canonical.substr(at + 1);
}

Node* Find(const std::string& key) {
  // The pointer leads into the map itself, so changes through it are kept. Adding other nodes does
  // not move it, as std::map leaves its elements in place.
  auto found = Nodes.find(key);
  return found == Nodes.end() ? nullptr : &found->second;
}

bool IsDir(const std::string& key) {
  Node* node = Find(key);
  return node != nullptr && node->dir;
}

// The failure code for a missing entry: 2 when its folder exists, else 3.
std::uint32_t MissingCode(const std::string& key) {
  std::string parent = ParentKey(key);
  return parent.empty() || IsDir(parent) ? OsErrorFileNotFound : OsErrorPathNotFound;
}

// Walks the path from the drive down and adds each prefix that is missing: "C:\Fake\Sub" yields
// the keys "C:", "C:\FAKE" and "C:\FAKE\SUB". Prefixes already present keep their first spelling.
void MakeDirs(const std::string& canonical) {
  std::string sofar;
  std::size_t start = 0;
  while (start <= canonical.size()) {
    std::size_t end = canonical.find('\\', start);
    if (end == std::string::npos) {
      end = canonical.size();
    }
    std::string part = canonical.substr(start, end - start);
    sofar += (sofar.empty() ? "" : "\\") + part;
    std::string key = Upper(sofar);
    if (Find(key) == nullptr) {
      Nodes[key] = Node{part, true, false, {}, OsAttrDirectory};
    }
    start = end + 1;
  }
}

std::string TargetKey(std::string_view target) {
  // These two are markers and not paths; Key would turn them into names under the current
  // directory. Other targets are resolved now, so a relative one depends on the folder that is
  // current at this moment.
  if (target.empty() || target == StdOutName) {
    return std::string(target);
  }
  return Key(target);
}

// Counts the call against every armed fault that watches it; the first that
// hits decides what happens.
const Fault* Hit(Op op, const std::string& key) {
  const Fault* hit = nullptr;
  for (Fault& fault : Faults) {
    if (fault.op != op || (!fault.target.empty() && fault.target != key)) {
      continue;
    }
    // Counting goes on even when an earlier fault has already decided this call, so each fault's
    // nth refers to the real sequence. Once faults armed for calls 2 and 3 hit exactly those two
    // calls.
    ++fault.seen;
    bool due = fault.repeat == Repeat::Once ? fault.seen == fault.nth : fault.seen >= fault.nth;
    if (due && !fault.spent && hit == nullptr) {
      hit = &fault;
      ++FaultHits;
      if (fault.repeat == Repeat::Once) {
        fault.spent = true;
      }
    }
  }
  // Null when the call should run normally. Otherwise the pointer leads into Faults and holds
  // until another fault is armed or the list is cleared.
  return hit;
}

// Starts a record without logging it. The backend function fills in sizes and access bits as it
// learns them, and the record reaches the log through Answer or Refuse.
Call Begin(Op op, std::string path, std::string key) {
  Call call{op, std::move(path), std::move(key), 0, 0, false, 0, 0};
  return call;
}

bool Answer(Call& call, bool ok) {
  call.ok = ok;
  // The log takes a copy, so size, done and the other fields must be set before this point; later
  // changes to call would not show.
  Log.push_back(call);
  return ok;
}

bool Refuse(Call& call, std::uint32_t code) {
  // Set on failure alone: a call that succeeds leaves the previous code standing, so LastError
  // means something just after a refusal.
  LastError = code;
  return Answer(call, false);
}

// The path, key and file of a handle, with standard output under its own name.
OpenFile* OpenOf(OsHandle handle) {
  auto found = Handles.find(handle);
  return found == Handles.end() ? nullptr : &found->second;
}

Call BeginOnHandle(Op op, OsHandle handle) {
  if (handle == StdOutHandle) {
    return Begin(op, std::string(StdOutName), std::string(StdOutName));
  }
  OpenFile* open = OpenOf(handle);
  // A closed or unknown handle still gets a record, under a placeholder name, so that a test can
  // see the stray call. A fault armed without a target matches it too.
  return open == nullptr ? Begin(op, "<bad handle>", "<bad handle>") : Begin(op, open->path, open->key);
}

bool Matches(const std::string& name, const std::string& wildcard) {
  // "*.*" also takes names without a dot, as Windows does; the general matcher below would demand
  // one.
  if (wildcard == "*" || wildcard == "*.*") {
    return true;
  }
  std::string text = Upper(name);
  std::string pattern = Upper(wildcard);
  // Backtracking match of "*" (any run) and "?" (any one byte).
  std::size_t t = 0, p = 0, starP = std::string::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (starP != std::string::npos) {
      // On a mismatch the last "*" swallows one more byte and the pattern resumes just behind it.
      // For "*.TXT" on "A.B.TXT", the first dot matches but T meets B, so the star grows until it
      // covers "A.B" and the rest fits.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  // The text is used up, and stars left in the pattern can stand for nothing: "A*" matches "A".
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

// Windows refuses a wildcard anywhere but in the last part of a search pattern.
bool HoldsWildcard(std::string_view path) { return path.find_first_of("?*") != std::string_view::npos; }

void Fill(OsFindData* data, const OsFindData& entry) { *data = entry; }

}  // namespace

// ---- Set-up and inspection ---------------------------------------------------

void Reset() {
  Nodes.clear();
  Handles.clear();
  Searches.clear();
  Faults.clear();
  FaultHits = 0;
  Log.clear();
  CurrentDir = "C:\\FAKE";
  // Needs the emptied Nodes. It gives each test an existing current folder and drive, without
  // which relative paths would be refused.
  MakeDirs(CurrentDir);
  Console.clear();
  ConsoleIsDevice = false;
  CommandLine = nullptr;
  NextHandle = 100;
  LastError = 0;
  ExitJump = nullptr;
  ExitStatus = NoExit;
  txtsite::IoError = 0;
  txtsite::ConsoleReady();
  // Cleared a second time so that whatever ConsoleReady logged does not appear among a test's own
  // calls.
  Log.clear();
}

// Sets the scene directly: missing parent folders are made, an entry with the same key is
// replaced, and nothing is logged or counted against a fault.
void AddFile(std::string_view path, std::string_view bytes, std::uint32_t attributes) {
  std::string canonical = Canonical(path);
  std::string key = Upper(canonical);
  // Cuts the name off and leaves the backslash before it: "C:\FAKE\A.TXT" gives "C:\FAKE\", and
  // the pop_back below removes the last character. A bare drive leaves nothing to make.
  std::string parent = canonical.substr(0, canonical.size() - LastComponent(canonical).size());
  if (!parent.empty()) {
    parent.pop_back();
    MakeDirs(parent);
  }
  Nodes[key] = Node{LastComponent(canonical), false, false, std::string(bytes), attributes};
}

void AddDirectory(std::string_view path) { MakeDirs(Canonical(path)); }

void AddDevice(std::string_view path) {
  AddFile(path, "", OsAttrArchive);
  Nodes[Key(path)].device = true;
}

bool FileExists(std::string_view path) {
  Node* node = Find(Key(path));
  return node != nullptr && !node->dir;
}

bool DirectoryExists(std::string_view path) { return IsDir(Key(path)); }

std::string FileBytes(std::string_view path) {
  Node* node = Find(Key(path));
  // A missing file and an empty one both give the empty string; FileExists tells them apart.
  return node == nullptr ? std::string() : node->bytes;
}

bool IsOpen(std::string_view path) {
  std::string key = Key(path);
  return std::any_of(Handles.begin(), Handles.end(),
                     [&](const auto& entry) { return entry.second.key == key; });
}

void SetCurrentDirectoryText(std::string_view path) {
  // A wrong folder here is a mistake in the test itself, so the program stops at once and does not
  // let later calls fail in confusing ways.
  if (!IsDir(Key(path))) {
    std::fprintf(stderr, "fake platform: no folder %.*s to make current\n", static_cast<int>(path.size()),
                 path.data());
    std::abort();
  }
  CurrentDir = std::string(path);
}

std::string CurrentDirectoryText() { return CurrentDir; }

void SetCommandLine(const char* line) { CommandLine = line; }

std::string StdOut() { return Console; }

void SetStdOutIsDevice(bool device) { ConsoleIsDevice = device; }

// nth counts from this moment, not from Reset: 2 means the second matching call after arming.
// Several faults may be armed together, and the earliest armed wins when two fall due on one call.
void FailCall(Op op, int nth, std::uint32_t code, Repeat repeat, std::string_view target) {
  Faults.push_back(Fault{op, nth, 0, code, repeat, TargetKey(target), false, 0, false});
}

// With written 10, a write of 100 bytes stores 10 and reports 10. Code 0 makes that call succeed;
// another code makes it fail although the 10 bytes are kept.
void ShortWrite(int nth, std::uint32_t written, Repeat repeat, std::string_view target, std::uint32_t code) {
  Faults.push_back(Fault{Op::WriteFile, nth, 0, code, repeat, TargetKey(target), true, written, false});
}

const std::vector<Call>& Calls() { return Log; }

std::vector<Call> CallsOf(Op op, std::string_view target) {
  // The target is resolved against the folder current now, while each logged key was resolved at
  // the time of its call. After a change of folder, a relative target may select a different file.
  std::string key = TargetKey(target);
  std::vector<Call> found;
  for (const Call& call : Log) {
    if (call.op == op && (key.empty() || call.key == key)) {
      found.push_back(call);
    }
  }
  return found;
}

std::vector<std::uint32_t> ReadSizes(std::string_view target) {
  std::vector<std::uint32_t> sizes;
  for (const Call& call : CallsOf(Op::ReadFile, target)) {
    // The size asked for, not the number of bytes delivered; that is in the call's done field.
    sizes.push_back(call.size);
  }
  return sizes;
}

std::vector<std::uint32_t> WriteSizes(std::string_view target) {
  std::vector<std::uint32_t> sizes;
  for (const Call& call : CallsOf(Op::WriteFile, target)) {
    sizes.push_back(call.size);
  }
  return sizes;
}

// Forgets the log alone. Armed faults, their counts and the files stay, so a test can drop its
// set-up calls and go on.
void ClearCalls() { Log.clear(); }

int FaultsHit() { return FaultHits; }

int RunUntilExit(const std::function<void()>& body) {
  std::jmp_buf jump;
  // Saved so that calls can nest: the inner one puts the outer target back on both ways out. It is
  // not changed after setjmp, so its value is still defined after the jump.
  std::jmp_buf* outer = ExitJump;
  ExitJump = &jump;
  // Returns 0 when the jump point is set and 1 when OsExitProcess jumps back here, so the code
  // below the block runs only after an exit.
  if (setjmp(jump) == 0) {
    body();
    ExitJump = outer;
    return NoExit;
  }
  ExitJump = outer;
  return ExitStatus;
}

}  // namespace txtsite::fake

// ---- The backend -------------------------------------------------------------

namespace txtsite::platform {

using namespace txtsite::fake;

// ---- Process

void OsStartProcess() {
  Call call = Begin(Op::StartProcess, {}, {});
  Answer(call, true);
}

const char* OsGetCommandLine() {
  Call call = Begin(Op::GetCommandLine, {}, {});
  Answer(call, true);
  return CommandLine;
}

// Like Windows: arguments come split from the raw line, already in the code page.
std::string OsArgument(const char* given) { return given; }

void OsExitProcess(std::uint32_t status) {
  {
    // Scoped so that it is gone before the jump, which runs no destructors.
    Call call = Begin(Op::ExitProcess, {}, {});
    // An exit has no byte count, so the size field of its record carries the status.
    call.size = status;
    Answer(call, true);
  }
  if (ExitJump == nullptr) {
    std::fprintf(stderr, "fake platform: exit %u outside RunUntilExit\n", static_cast<unsigned>(status));
    std::abort();
  }
  ExitStatus = static_cast<int>(status);
  std::longjmp(*ExitJump, 1);
}

// ---- Files and console

OsHandle OsCreateFile(const char* path, std::uint32_t access, std::uint32_t disposition) {
  std::string key = Key(path);
  Call call = Begin(Op::CreateFile, path, key);
  call.access = access;
  call.disposition = disposition;
  // The fault is asked before the state of the file system, so a scripted failure wins even where
  // the call would have failed for another reason.
  if (const Fault* fault = Hit(Op::CreateFile, key)) {
    Refuse(call, fault->code);
    return OsInvalidHandle;
  }
  if (HoldsWildcard(path)) {
    Refuse(call, OsErrorInvalidName);
    return OsInvalidHandle;
  }
  Node* node = Find(key);
  if (node != nullptr && node->dir) {
    Refuse(call, OsErrorAccessDenied);
    return OsInvalidHandle;
  }
  // Opening is exclusive: a second handle to the same file is refused even when both would just
  // read. A handle that was not closed thus shows up as a sharing violation.
  if (IsOpen(path)) {
    Refuse(call, OsErrorSharingViolation);
    return OsInvalidHandle;
  }
  // Opening needs the file itself; creating needs just its folder. MissingCode then tells a
  // missing file from a missing folder.
  if (node == nullptr && (disposition == OsOpenExisting || !IsDir(ParentKey(key)))) {
    Refuse(call, MissingCode(key));
    return OsInvalidHandle;
  }
  bool wantsWrite = (access & OsGenericWrite) != 0;
  if (node != nullptr && wantsWrite && (node->attributes & OsAttrReadOnly) != 0) {
    Refuse(call, OsErrorAccessDenied);
    return OsInvalidHandle;
  }
  if (node == nullptr) {
    Nodes[key] = Node{LastComponent(Canonical(path)), false, false, {}, OsAttrArchive};
    node = Find(key);
  } else if (disposition != OsOpenExisting && !node->device) {
    node->bytes.clear();  // a copy's create too: names here ignore case, as on Windows
  }
  OsHandle handle = NextHandle++;
  Handles[handle] = OpenFile{key, path, access, 0, node->device};
  Answer(call, true);
  return handle;
}

bool OsReadFile(OsHandle handle, void* buffer, std::uint32_t count, std::uint32_t* done) {
  Call call = BeginOnHandle(Op::ReadFile, handle);
  call.size = count;
  *done = 0;
  if (const Fault* fault = Hit(Op::ReadFile, call.key)) {
    return Refuse(call, fault->code);
  }
  OpenFile* open = OpenOf(handle);
  if (open == nullptr) {
    // Standard output exists but cannot be read, so it is denied access; other handles not in the
    // table are invalid.
    return Refuse(call, handle == StdOutHandle ? OsErrorAccessDenied : ErrorInvalidHandle);
  }
  if ((open->access & OsGenericRead) == 0) {
    return Refuse(call, OsErrorAccessDenied);
  }
  const std::string& bytes = Nodes[open->key].bytes;
  // Reading at the end succeeds with 0 bytes, which is how the caller learns of it. With 10 bytes
  // and pos 8, a request for 4 gives 2 and the next one 0; a device is at its end from the start.
  std::size_t available = open->device || open->pos >= bytes.size() ? 0 : bytes.size() - open->pos;
  std::size_t taken = std::min<std::size_t>(available, count);
  if (taken > 0) {
    std::memcpy(buffer, bytes.data() + open->pos, taken);
  }
  open->pos += taken;
  *done = static_cast<std::uint32_t>(taken);
  call.done = *done;
  return Answer(call, true);
}

bool OsWriteFile(OsHandle handle, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  Call call = BeginOnHandle(Op::WriteFile, handle);
  call.size = count;
  *done = 0;
  std::uint32_t stored = count;
  std::uint32_t failAfter = 0;  // the code of a write that fails after storing some bytes
  if (const Fault* fault = Hit(Op::WriteFile, call.key)) {
    if (!fault->shortWrite) {
      return Refuse(call, fault->code);
    }
    // Capped at the request, so a fault with a large written value cannot read past the caller's
    // buffer.
    stored = std::min(count, fault->written);
    failAfter = fault->code;
  }
  const char* bytes = static_cast<const char*>(buffer);
  if (handle == StdOutHandle) {
    Console.append(bytes, stored);
  } else {
    OpenFile* open = OpenOf(handle);
    if (open == nullptr) {
      return Refuse(call, ErrorInvalidHandle);
    }
    if ((open->access & OsGenericWrite) == 0) {
      return Refuse(call, OsErrorAccessDenied);
    }
    std::string& content = Nodes[open->key].bytes;
    if (open->device) {
      content.append(bytes, stored);
    } else {
      // Grown first so that the replaced range lies inside the content. Bytes behind it survive:
      // writing 3 at pos 4 of a 10-byte file changes bytes 4 to 6 and the size stays 10.
      if (content.size() < open->pos + stored) {
        content.resize(open->pos + stored);
      }
      content.replace(open->pos, stored, bytes, stored);
      open->pos += stored;
    }
  }
  *done = stored;
  call.done = stored;
  // By now the bytes are stored and counted, so a failure here models a disk that took part of the
  // data before giving an error.
  return failAfter != 0 ? Refuse(call, failAfter) : Answer(call, true);
}

bool OsCloseHandle(OsHandle handle) {
  Call call = BeginOnHandle(Op::CloseHandle, handle);
  if (const Fault* fault = Hit(Op::CloseHandle, call.key)) {
    // The handle stays in the table after a scripted failure, so IsOpen still reports the file as
    // open.
    return Refuse(call, fault->code);
  }
  if (handle == StdOutHandle) {
    return Answer(call, true);
  }
  if (Handles.erase(handle) == 0) {
    return Refuse(call, ErrorInvalidHandle);
  }
  return Answer(call, true);
}

bool OsIsCharacterDevice(OsHandle handle) {
  Call call = BeginOnHandle(Op::IsCharacterDevice, handle);
  OpenFile* open = OpenOf(handle);
  // The answer doubles as the logged ok flag. A false here means "no device", not a failure, and
  // leaves LastError alone.
  return Answer(call, handle == StdOutHandle ? ConsoleIsDevice : open != nullptr && open->device);
}

bool OsIsStandardHandle(OsHandle handle) {
  Call call = BeginOnHandle(Op::IsStandardHandle, handle);
  return Answer(call, handle >= 0 && handle <= 2);
}

OsHandle OsGetStdOutput() {
  Call call = Begin(Op::GetStdOutput, std::string(StdOutName), std::string(StdOutName));
  Answer(call, true);
  return StdOutHandle;
}

std::uint32_t OsGetLastError() { return LastError; }

// ---- Directories

OsHandle OsFindFirstFile(const char* pattern, OsFindData* data) {
  std::string text = pattern;
  std::size_t split = text.rfind('\\');
  // "C:\A\*.txt" splits into "C:\A\" and "*.txt". Without a backslash the folder is empty, which
  // Key resolves to the current directory.
  std::string folder = split == std::string::npos ? std::string() : text.substr(0, split + 1);
  std::string wildcard = split == std::string::npos ? text : text.substr(split + 1);
  std::string folderKey = Key(folder);
  Call call = Begin(Op::FindFirstFile, text, Key(text));
  if (const Fault* fault = Hit(Op::FindFirstFile, call.key)) {
    Refuse(call, fault->code);
    return OsInvalidHandle;
  }
  if (HoldsWildcard(folder)) {
    Refuse(call, OsErrorInvalidName);
    return OsInvalidHandle;
  }
  if (!IsDir(folderKey)) {
    Refuse(call, OsErrorPathNotFound);
    return OsInvalidHandle;
  }
  // Starts at 1 because entry 0 is handed out by this call itself.
  Search search{{}, 1};
  for (const auto& [key, node] : Nodes) {
    // Comparing the parent key admits direct children alone; deeper entries have a longer parent.
    // Devices are left out of listings.
    if (key != folderKey && ParentKey(key) == folderKey && !node.device && Matches(node.name, wildcard)) {
      OsFindData entry{};
      entry.attributes = node.dir ? OsAttrDirectory : node.attributes;
      std::snprintf(entry.name, sizeof(entry.name), "%s", node.name.c_str());
      search.entries.push_back(entry);
    }
  }
  std::sort(search.entries.begin(), search.entries.end(), [](const OsFindData& a, const OsFindData& b) {
    std::string upperA = Upper(a.name);
    std::string upperB = Upper(b.name);
    return upperA != upperB ? upperA < upperB : std::strcmp(a.name, b.name) < 0;
  });
  // A folder below a drive's root lists itself and its parent first, as NTFS does.
  if (!ParentKey(folderKey).empty()) {
    // Each is inserted at the front, so the later "." ends up before "..".
    for (const char* self : {"..", "."}) {
      if (Matches(self, wildcard)) {
        OsFindData entry{};
        entry.attributes = OsAttrDirectory;
        std::snprintf(entry.name, sizeof(entry.name), "%s", self);
        search.entries.insert(search.entries.begin(), entry);
      }
    }
  }
  if (search.entries.empty()) {
    // The folder exists but nothing in it matches, a different code from the missing folder above.
    // With "*" this can happen just at a drive root, since other folders match their own dot
    // entries.
    Refuse(call, OsErrorFileNotFound);
    return OsInvalidHandle;
  }
  Fill(data, search.entries[0]);
  OsHandle handle = NextHandle++;
  Searches[handle] = std::move(search);
  Answer(call, true);
  return handle;
}

bool OsFindNextFile(OsHandle handle, OsFindData* data) {
  Call call = Begin(Op::FindNextFile, {}, {});
  if (const Fault* fault = Hit(Op::FindNextFile, call.key)) {
    return Refuse(call, fault->code);
  }
  auto found = Searches.find(handle);
  if (found == Searches.end()) {
    return Refuse(call, ErrorInvalidHandle);
  }
  Search& search = found->second;
  if (search.next >= search.entries.size()) {
    // The normal end of a listing, which a caller must tell from a real failure by this code.
    return Refuse(call, OsErrorNoMoreFiles);
  }
  Fill(data, search.entries[search.next++]);
  return Answer(call, true);
}

bool OsFindClose(OsHandle handle) {
  Call call = Begin(Op::FindClose, {}, {});
  if (const Fault* fault = Hit(Op::FindClose, call.key)) {
    return Refuse(call, fault->code);
  }
  if (Searches.erase(handle) == 0) {
    return Refuse(call, ErrorInvalidHandle);
  }
  return Answer(call, true);
}

bool OsCreateDirectory(const char* path) {
  std::string key = Key(path);
  Call call = Begin(Op::CreateDirectory, path, key);
  if (const Fault* fault = Hit(Op::CreateDirectory, key)) {
    return Refuse(call, fault->code);
  }
  if (HoldsWildcard(path)) {
    return Refuse(call, OsErrorInvalidName);
  }
  if (Find(key) != nullptr) {
    return Refuse(call, ErrorAlreadyExists);
  }
  if (!IsDir(ParentKey(key))) {
    return Refuse(call, OsErrorPathNotFound);
  }
  Nodes[key] = Node{LastComponent(Canonical(path)), true, false, {}, OsAttrDirectory};
  return Answer(call, true);
}

// Checks without moving: CurrentDir is the same afterwards. A name that exists but is a file gets
// a code of its own.
bool OsCanEnterDirectory(const char* path) {
  std::string key = Key(path);
  Call call = Begin(Op::CanEnterDirectory, path, key);
  if (const Fault* fault = Hit(Op::CanEnterDirectory, key)) {
    return Refuse(call, fault->code);
  }
  Node* node = Find(key);
  if (node == nullptr) {
    return Refuse(call, MissingCode(key));
  }
  if (!node->dir) {
    return Refuse(call, ErrorDirectoryName);
  }
  return Answer(call, true);
}

bool OsSetCurrentDirectory(const char* path) {
  std::string key = Key(path);
  Call call = Begin(Op::SetCurrentDirectory, path, key);
  if (const Fault* fault = Hit(Op::SetCurrentDirectory, key)) {
    return Refuse(call, fault->code);
  }
  if (HoldsWildcard(path)) {
    return Refuse(call, OsErrorInvalidName);
  }
  Node* node = Find(key);
  if (node == nullptr) {
    return Refuse(call, MissingCode(key));
  }
  if (!node->dir) {
    return Refuse(call, ErrorDirectoryName);
  }
  std::string canonical = Canonical(path);
  // Canonical spells a drive root as "C:", two characters; it is stored as "C:\", the form Windows
  // reports.
  CurrentDir = canonical.size() == 2 ? canonical + "\\" : canonical;
  return Answer(call, true);
}

std::uint32_t OsGetCurrentDirectory(std::uint32_t size, char* buffer) {
  Call call = Begin(Op::GetCurrentDirectory, CurrentDir, Key(CurrentDir));
  // Matched with an empty key, so a fault for this operation hits only when armed without a
  // target.
  if (const Fault* fault = Hit(Op::GetCurrentDirectory, {})) {
    Refuse(call, fault->code);
    return 0;
  }
  if (size == 0) {
    Refuse(call, OsErrorInvalidParameter);
    return 0;
  }
  // One byte is kept for the terminator. "C:\FAKE" into a buffer of 5 gives "C:\F" and returns 4.
  std::size_t length = std::min<std::size_t>(CurrentDir.size(), size - 1);
  std::memcpy(buffer, CurrentDir.data(), length);
  buffer[length] = '\0';
  call.done = static_cast<std::uint32_t>(length);
  Answer(call, true);
  return static_cast<std::uint32_t>(length);
}

// Like a system that matches names without regard to case: the folder already
// answers to every spelling, so nothing is made. The call is only logged.
bool OsCreateFolderAlias(const char* linkPath, const char* target) {
  Call call = Begin(Op::CreateFolderAlias, linkPath, Key(linkPath));
  // The record has no field for a second path, so just the length of the target is kept.
  call.size = static_cast<std::uint32_t>(std::strlen(target));
  if (const Fault* fault = Hit(Op::CreateFolderAlias, call.key)) {
    return Refuse(call, fault->code);
  }
  return Answer(call, true);
}

// No links here: every folder stays where it is.
bool OsFolderStaysInside(const char* path) {
  Call call = Begin(Op::FolderStaysInside, path, Key(path));
  if (const Fault* fault = Hit(Op::FolderStaysInside, call.key)) {
    // Arming a fault is how a test makes a folder appear to lead outside.
    return Refuse(call, fault->code);
  }
  return Answer(call, true);
}

}  // namespace txtsite::platform

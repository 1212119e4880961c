// The seam contract's scenes on the POSIX backend: a temporary folder, permission
// bits for the read-only mark, pipe(2), and a file-size limit for a full volume.
#include "contract.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/run_program.h"

namespace fs = std::filesystem;

namespace txtsite::contract {

using namespace platform;

Platform BackendPlatform() { return Platform::Posix; }

namespace {

fs::path Home;     // the current directory before the row
fs::path Folder;   // the row's scratch folder
rlimit Unlimited;  // the file-size limit before VolumeFullAfter

fs::path Native(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return Folder / path;
}

}  // namespace

void Fresh() {
  // Pipes whose other end is gone and file-size limits must give codes, not kills.
  OsStartProcess();
  Home = fs::current_path();
  Folder = fs::canonical(test::MakeTempDir("contract"));
  fs::current_path(Folder);
}

void Clear() {
  fs::current_path(Home);
  test::RemoveTree(Folder);
}

std::string Scratch() { return Folder.string(); }

char NativeSeparator() { return '/'; }

void PutFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(Native(path).parent_path());
  test::WriteFileBytes(Native(path), bytes);
}

void PutFolder(const std::string& path) { fs::create_directories(Native(path)); }

std::string BytesOf(const std::string& path) { return test::ReadFileBytes(Native(path)); }

bool MarkReadOnly(const std::string& path) { return chmod(Native(path).c_str(), 0444) == 0; }

bool MarkHidden(const std::string&) { return false; }

bool PutNamesThatBecomePaths() {
  for (const char* name : {"q\\x.txt", "q\uFF3Cx.txt", "q\uFF0Fx.txt", "q\uFF1Ax.txt"}) {
    test::WriteFileBytes(Folder / name, "private");
  }
  return true;
}

bool PipeWithoutWriter(OsHandle* readEnd) {
  int ends[2];
  if (pipe(ends) != 0) {
    return false;
  }
  close(ends[1]);
  *readEnd = ends[0];
  return true;
}

bool PipeWithoutReader(OsHandle* writeEnd) {
  int ends[2];
  if (pipe(ends) != 0) {
    return false;
  }
  close(ends[0]);
  *writeEnd = ends[1];
  return true;
}

bool VolumeFullAfter(std::uint32_t room) {
  getrlimit(RLIMIT_FSIZE, &Unlimited);
  rlimit limit = Unlimited;
  limit.rlim_cur = room;
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

void EndVolumeLimit() { setrlimit(RLIMIT_FSIZE, &Unlimited); }

std::string DevicePath() { return "/dev/null"; }

bool PutLink(const std::string& path, const std::string& target) {
  return symlink(target.c_str(), Native(path).c_str()) == 0;
}

bool PutHardLink(const std::string& path, const std::string& existing) {
  return link(Native(existing).c_str(), Native(path).c_str()) == 0;
}

}  // namespace txtsite::contract

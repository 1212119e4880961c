// The seam contract's scenes on the fake backend: its in-memory file system and
// its script. It has no pipes; a full volume is a scripted short write.
#include "contract.h"

#include "support/fake_platform.h"

namespace txtsite::contract {

using namespace platform;

Platform BackendPlatform() { return Platform::Windows; }

void Fresh() { fake::Reset(); }

void Clear() {}

std::string Scratch() { return fake::CurrentDirectoryText(); }

char NativeSeparator() { return '\\'; }

void PutFile(const std::string& path, const std::string& bytes) { fake::AddFile(path, bytes); }

void PutFolder(const std::string& path) { fake::AddDirectory(path); }

std::string BytesOf(const std::string& path) { return fake::FileBytes(path); }

bool MarkReadOnly(const std::string& path) {
  fake::AddFile(path, fake::FileBytes(path), OsAttrArchive | OsAttrReadOnly);
  return true;
}

bool MarkHidden(const std::string& path) {
  fake::AddFile(path, fake::FileBytes(path), OsAttrArchive | OsAttrHidden);
  return true;
}

bool PipeWithoutWriter(OsHandle*) { return false; }

bool PipeWithoutReader(OsHandle*) { return false; }

bool VolumeFullAfter(std::uint32_t room) {
  fake::ShortWrite(1, room, fake::Repeat::Once, {}, OsErrorDiskFull);
  return true;
}

void EndVolumeLimit() {}  // the scripted write was the only one

bool PutNamesThatBecomePaths() { return false; }  // its names are the code page's own

std::string DevicePath() {
  fake::AddDevice("dev");
  return "dev";
}

bool PutLink(const std::string&, const std::string&) { return false; }

bool PutHardLink(const std::string&, const std::string&) { return false; }

}  // namespace txtsite::contract

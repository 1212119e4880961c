// The seam contract's scenes on the Windows backend: a folder under the temp
// folder, the read-only and hidden attributes, anonymous pipes. No volume is
// filled here.
#include "contract.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace txtsite::contract {

using namespace platform;

namespace {

fs::path Home;    // the current directory before the row
fs::path Folder;  // the row's scratch folder
int Made = 0;     // scratch folders made so far, for a fresh name each row

fs::path Native(const std::string& path) { return Folder / path; }

bool SetMark(const std::string& path, DWORD mark) {
  std::string native = Native(path).string();
  DWORD attributes = GetFileAttributesA(native.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && SetFileAttributesA(native.c_str(), attributes | mark) != 0;
}

}  // namespace

Platform BackendPlatform() {
  // Wine's own export, which no Windows has.
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr ? Platform::Wine
                                                                                  : Platform::Windows;
}

void Fresh() {
  Home = fs::current_path();
  Folder = fs::temp_directory_path() /
           ("txtsite-contract-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++Made));
  fs::remove_all(Folder);
  fs::create_directories(Folder);
  fs::current_path(Folder);
}

void Clear() {
  fs::current_path(Home);
  // Read-only entries must not keep the folder from going.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Folder)) {
    SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  fs::remove_all(Folder);
}

std::string Scratch() {
  char buffer[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof(buffer), buffer);
  return std::string(buffer, length);
}

char NativeSeparator() { return '\\'; }

void PutFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(Native(path).parent_path());
  std::ofstream(Native(path), std::ios::binary) << bytes;
}

void PutFolder(const std::string& path) { fs::create_directories(Native(path)); }

std::string BytesOf(const std::string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool MarkReadOnly(const std::string& path) { return SetMark(path, FILE_ATTRIBUTE_READONLY); }

bool MarkHidden(const std::string& path) { return SetMark(path, FILE_ATTRIBUTE_HIDDEN); }

bool PipeWithoutWriter(OsHandle* readEnd) {
  HANDLE read;
  HANDLE write;
  if (!CreatePipe(&read, &write, nullptr, 0)) {
    return false;
  }
  CloseHandle(write);
  *readEnd = reinterpret_cast<OsHandle>(read);
  return true;
}

bool PipeWithoutReader(OsHandle* writeEnd) {
  HANDLE read;
  HANDLE write;
  if (!CreatePipe(&read, &write, nullptr, 0)) {
    return false;
  }
  CloseHandle(read);
  *writeEnd = reinterpret_cast<OsHandle>(write);
  return true;
}

bool VolumeFullAfter(std::uint32_t) { return false; }

bool PutNamesThatBecomePaths() {
  for (const wchar_t* name : {L"q\uFF3Cx.txt", L"q\uFF0Fx.txt", L"q\uFF1Ax.txt"}) {
    HANDLE file = CreateFileW((Folder / name).wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return false;
    }
    CloseHandle(file);
  }
  return true;
}

void EndVolumeLimit() {}

std::string DevicePath() { return "NUL"; }

// Links need a privilege that a test cannot count on; the build makes none.
bool PutLink(const std::string&, const std::string&) { return false; }

bool PutHardLink(const std::string&, const std::string&) { return false; }

}  // namespace txtsite::contract

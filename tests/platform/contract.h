// What the seam contract needs from each backend's test harness: a scratch folder
// to work in, and the scenes that only the system itself (or the fake's script)
// can set outside the seam. One harness is linked into each contract binary:
// contract_fake.cpp, contract_posix.cpp or contract_win32.cpp.
#pragma once

#include <string>

#include "platform/platform.h"

namespace txtsite::contract {

// Whose rules a backend follows where the platforms differ. The fake follows
// Windows: it stands in for the system that the layers above were written for.
// The Windows backend knows whether it runs under Wine, which in places answers
// as the Unix file system below it does.
enum class Platform { Windows, Wine, Posix };
Platform BackendPlatform();

// Paths below are relative to the scratch folder, with "\" between names.

// A fresh, empty scratch folder, made the current directory.
void Fresh();
// Leaves the scratch folder and removes it.
void Clear();
// The scratch folder as the backend's current directory spells it.
std::string Scratch();
// The separator that the backend's current directory uses between names.
char NativeSeparator();

void PutFile(const std::string& path, const std::string& bytes);
void PutFolder(const std::string& path);
// The bytes of a file, read outside the seam.
std::string BytesOf(const std::string& path);

// Each of these returns false where the platform has no such scene; the row
// that needs it is then skipped on that backend, saying why.

// Gives the file the platform's read-only mark.
bool MarkReadOnly(const std::string& path);
// Gives the file the platform's hidden mark (POSIX has none: only a leading ".").
bool MarkHidden(const std::string& path);
// The read end of a pipe whose writer is gone.
bool PipeWithoutWriter(platform::OsHandle* readEnd);
// The write end of a pipe whose reader is gone.
bool PipeWithoutReader(platform::OsHandle* writeEnd);
// The next write to a file stores only its first `room` bytes and then fails,
// as on a volume that fills up; EndVolumeLimit lifts it.
bool VolumeFullAfter(std::uint32_t room);
void EndVolumeLimit();

// Files whose names would come up as paths: q<U+FF3C>x.txt, q<U+FF0F>x.txt and
// q<U+FF1A>x.txt, which a code page's best fit turns into "q\x.txt", "q/x.txt"
// and "q:x.txt", and where the platform can hold it, q\x.txt itself.
bool PutNamesThatBecomePaths();

// A character device that the backend can open by name.
std::string DevicePath();
// A symbolic link at path to target (relative to the link's folder), and a second
// hard link at path to an existing file; false where the platform makes none.
bool PutLink(const std::string& path, const std::string& target);
bool PutHardLink(const std::string& path, const std::string& existing);

}  // namespace txtsite::contract

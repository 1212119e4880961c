// The form in which the io layer hands a path to the platform.
#include "io/os_path.h"

namespace txtsite {

OsPath OsPathOf(const Str255& path) {
  OsPath os;
  for (std::size_t i = 0; i < path.Length; ++i) {
    os.Text[i] = path.Bytes[i] == '/' ? '\\' : path.Bytes[i];
  }
  os.Text[path.Length] = '\0';
  return os;
}

}  // namespace txtsite

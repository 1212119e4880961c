// Starts a program with an exact raw command line and waits for it.
//
// A caller on the Unix side cannot hand a Windows program its raw line: Wine
// builds that line again from the words it gets, quoting as it sees fit. Given
// in hex, the words pass through untouched.
//   launch [--no-stdout] <program> <command line> [<current directory>]
// with the last three in hex. --no-stdout starts the program without a standard
// output. The exit status is the program's; 120 when it could not be started.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int Nibble(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'a' && digit <= 'f') {
    return digit - 'a' + 10;
  }
  if (digit >= 'A' && digit <= 'F') {
    return digit - 'A' + 10;
  }
  return -1;
}

bool FromHex(const char* hex, std::string& bytes) {
  bytes.clear();
  for (; hex[0] != '\0'; hex += 2) {
    int high = Nibble(hex[0]);
    int low = hex[1] == '\0' ? -1 : Nibble(hex[1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool noStdout = argc > 1 && std::string(argv[1]) == "--no-stdout";
  if (noStdout) {
    --argc;
    ++argv;
  }
  std::string program;
  std::string line;
  std::string directory;
  if ((argc != 3 && argc != 4) || !FromHex(argv[1], program) || !FromHex(argv[2], line) ||
      (argc == 4 && !FromHex(argv[3], directory))) {
    std::fprintf(stderr, "usage: launch [--no-stdout] <hex program> <hex command line> [<hex directory>]\n");
    return 120;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = noStdout ? nullptr : GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child = {};
  // Under a loaded Wine a start now and then fails with an internal error (1359)
  // that has nothing to do with the program; a few tries ride it out.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       argc == 4 ? directory.c_str() : nullptr, &startup, &child)) {
      break;
    }
    DWORD code = GetLastError();
    if (code != ERROR_INTERNAL_ERROR || attempt == 5) {
      std::fprintf(stderr, "launch: CreateProcessA failed with %lu\n", code);
      return 120;
    }
    Sleep(200);
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 120;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}

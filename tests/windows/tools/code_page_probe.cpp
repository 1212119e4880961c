// Prints the ANSI and OEM code pages the process runs with, as "ansi N oem M".
#include <windows.h>

#include <string>

int main() {
  std::string text = "ansi " + std::to_string(GetACP()) + " oem " + std::to_string(GetOEMCP()) + "\r\n";
  DWORD done = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &done,
                   nullptr)
             ? 0
             : 1;
}

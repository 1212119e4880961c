// Fuzz target: splitting a raw command line, against a model of the splitting
// rules, and quoting the words back, which must give them again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/models.h"
#include "run/command_line.h"

namespace {

// The rules stated over the whole line, in two passes: first what each byte is
// (a quote that goes, a separator between words, or a byte of a word), then the
// words as the runs of bytes between separators, each made of the bytes it keeps.
std::vector<std::string> ModelSplit(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  enum class Role { Kept, Dropped, Between };
  std::vector<Role> roles(line.size(), Role::Kept);
  char section = 0;  // the quote whose section is open, or 0 outside quotes
  for (std::size_t i = 0; i < line.size(); ++i) {
    char byte = line[i];
    unsigned char code = static_cast<unsigned char>(byte);
    if ((byte == '"' || byte == '\'') && (section == 0 || section == byte)) {
      roles[i] = Role::Dropped;
      if (i + 1 < line.size() && line[i + 1] == byte) {
        roles[++i] = Role::Dropped;  // a doubled quote goes whole and opens or closes nothing
      } else {
        section = section == 0 ? byte : 0;
      }
    } else if (section == 0 && code >= 1 && code <= 32) {
      roles[i] = Role::Between;
    }
  }
  std::vector<std::string> words;
  for (std::size_t i = 0; i < line.size();) {
    if (roles[i] == Role::Between) {
      ++i;
      continue;
    }
    std::string word;
    for (; i < line.size() && roles[i] != Role::Between; ++i) {
      if (roles[i] == Role::Kept) {
        word += line[i];
      }
    }
    words.push_back(word);
  }
  if (!words.empty()) {
    words.erase(words.begin());  // the program's own name
  }
  return words;
}

// One word in double quotes; a double quote in it is closed over and given in
// apostrophes, so every byte but NUL comes back.
std::string Quoted(const std::string& word) {
  std::string quoted = "\"";
  for (char byte : word) {
    quoted += byte == '"' ? std::string("\"'\"'\"") : std::string(1, byte);
  }
  return quoted + "\"";
}

std::string Joined(const std::vector<std::string>& words) {
  std::string all;
  for (const std::string& word : words) {
    all += "[" + word + "]";
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> got = txtsite::SplitCommandLine(line);
  std::vector<std::string> want = ModelSplit(line);
  if (got != want) {
    txtsite::fuzz::Fail("the words differ from the model", Joined(got), Joined(want));
  }

  std::size_t bytes = 0;
  for (const std::string& word : got) {
    txtsite::fuzz::Expect(word.find('\0') == std::string::npos, "a word holds a NUL");
    bytes += word.size();
  }
  txtsite::fuzz::Expect(bytes <= size, "the words hold more bytes than the line");

  std::string again = "txtsite";
  for (const std::string& word : got) {
    again += " " + Quoted(word);
  }
  std::vector<std::string> back = txtsite::SplitCommandLine(again);
  if (back != got) {
    txtsite::fuzz::Fail("quoting the words back changes them", Joined(back), Joined(got));
  }
  return 0;
}

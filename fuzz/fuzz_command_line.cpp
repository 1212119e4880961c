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

// The rules read byte by byte, with "between words" as a state of its own.
std::vector<std::string> ModelSplit(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  enum class State { Between, None, Double, Single };
  State state = State::Between;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < line.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(line[i]);
    bool separator = byte >= 1 && byte <= 32;
    if (state == State::Between) {
      if (separator) {
        continue;
      }
      words.emplace_back();
      state = State::None;
    }
    bool doubled = i + 1 < line.size() && line[i + 1] == line[i];
    if (separator) {
      if (state == State::None) {
        state = State::Between;
      } else {
        words.back() += line[i];
      }
    } else if (byte == '"' && state != State::Single) {
      if (doubled) {
        ++i;
      } else {
        state = state == State::None ? State::Double : State::None;
      }
    } else if (byte == '\'' && state != State::Double) {
      if (doubled) {
        ++i;
      } else {
        state = state == State::None ? State::Single : State::None;
      }
    } else {
      words.back() += line[i];
    }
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

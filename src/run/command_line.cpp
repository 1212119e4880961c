// Splitting a raw command line into arguments, as the Windows build gets it.
#include "run/command_line.h"

namespace txtsite {

namespace {

enum class QuoteState { None, Double, Single };

// Takes an unsigned byte: as a signed char, letters from 128 up would be negative.
bool IsSeparator(unsigned char byte) { return byte >= 1 && byte <= 32; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  // Without a NUL, find gives npos and substr keeps the whole line.
  line = line.substr(0, line.find('\0'));
  std::vector<std::string> words;
  std::size_t at = 0;
  for (;;) {
    while (at < line.size() && IsSeparator(static_cast<unsigned char>(line[at]))) {
      ++at;
    }
    // Tested after the separators are skipped, so blanks at the end of the line add no empty word.
    if (at == line.size()) {
      break;
    }
    std::string word;
    QuoteState state = QuoteState::None;
    while (at < line.size()) {
      char byte = line[at];
      // Looks at the next raw byte whatever the state: "a""b" gives ab, while a lone "" gives an
      // empty word that still counts as an argument.
      bool doubled = at + 1 < line.size() && line[at + 1] == byte;
      if (IsSeparator(static_cast<unsigned char>(byte))) {
        if (state == QuoteState::None) {
          break;
        }
        word += byte;
        ++at;
      } else if (byte == '"' && state != QuoteState::Single) {
        if (doubled) {
          at += 2;
        } else {
          // A quote only switches the state and does not end the word, so a"b c"d is the one word
          // ab cd. A section left open runs to the end of the line.
          state = state == QuoteState::None ? QuoteState::Double : QuoteState::None;
          ++at;
        }
      } else if (byte == '\'' && state != QuoteState::Double) {
        if (doubled) {
          at += 2;
        } else {
          state = state == QuoteState::None ? QuoteState::Single : QuoteState::None;
          ++at;
        }
      } else {
        word += byte;
        ++at;
      }
    }
    words.push_back(word);
  }
  // The first word is the program's own name.
  if (!words.empty()) {
    words.erase(words.begin());
  }
  return words;
}

}  // namespace txtsite

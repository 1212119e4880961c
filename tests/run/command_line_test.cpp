// Splitting a raw command line: separators, both quote characters, doubled
// quotes, empty arguments, and the program's own name.
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace txtsite {
namespace {

// One command line and what must come out of it. The expected arguments leave out the program
// name, which is split by the same quoting rules and then dropped.
struct SplitCase {
  const char* name;
  // A std::string, so that a case can hold a NUL; those cases give the length, as a plain literal
  // would end at the NUL.
  std::string line;
  std::vector<std::string> args;
};

// A doubled quote outside a section adds no byte but still starts an argument, which is why ""
// gives one empty argument and ab""cd gives abcd.
TEST(SplitCommandLineTest, SplitsAsTheQuotingRulesSay) {
  using Args = std::vector<std::string>;
  // The bytes from 1 to 32 used here separate outside quotes; 127 and up do not. A quote opens a
  // section that runs to its next undoubled twin or to the end of the line. So a\"b c" d gives a\b
  // c and d: the backslash is copied, the quote opens before b and closes after c. Literals are
  // broken after \x01 and \x0b where the next letter would be read as another hex digit.
  const std::vector<SplitCase> cases = {
      {"empty line", "", Args{}},
      {"program name only", "txtsite.exe", Args{}},
      {"only separators", " \t ", Args{}},
      {"two plain arguments", "txtsite.exe C:\\web\\clanky C:\\web\\out",
       Args{"C:\\web\\clanky", "C:\\web\\out"}},
      {"quoted path with a blank and a final backslash", "txtsite.exe \"C:\\My Articles\\\"",
       Args{"C:\\My Articles\\"}},
      {"backslash never escapes a quote", "txtsite.exe a\\\"b c\" d", Args{"a\\b c", "d"}},
      {"apostrophe opens a quote to the end of the line", "txtsite.exe C:\\Bob's out", Args{"C:\\Bobs out"}},
      {"doubled double quote is dropped", "txtsite.exe ab\"\"cd", Args{"abcd"}},
      {"doubled apostrophe is dropped", "txtsite.exe ab''cd", Args{"abcd"}},
      {"doubled quote inside a quoted section", "txtsite.exe \"a \"\" b\"", Args{"a  b"}},
      {"doubled apostrophe inside a single-quoted section", "txtsite.exe 'a '' b'", Args{"a  b"}},
      {"tripled quote: a pair dropped, the third opens", "txtsite.exe a\"\"\"b c", Args{"ab c"}},
      {"apostrophe inside double quotes is copied", "txtsite.exe \"Bob's page\" x", Args{"Bob's page", "x"}},
      {"doubled apostrophe inside double quotes is copied", "txtsite.exe \"a''b\"", Args{"a''b"}},
      {"double quote inside apostrophes is copied", "txtsite.exe 'say \"hi\" now' x",
       Args{"say \"hi\" now", "x"}},
      {"quotes in the middle of a word", "txtsite.exe a\"b c\"d 'e f'g", Args{"ab cd", "e fg"}},
      {"control bytes and runs of separators",
       std::string("txtsite.exe\t\x01 a\x1f\x1f\x0b"
                   "b \x7f\x80 \r\n"),
       Args{"a", "b", "\x7f\x80"}},
      {"separators kept inside quotes",
       std::string("txtsite.exe \"a\tb\x01"
                   "c\""),
       Args{"a\tb\x01"
            "c"}},
      {"unclosed double quote runs to the end", "txtsite.exe \"a b  c", Args{"a b  c"}},
      {"unclosed apostrophe runs to the end", "txtsite.exe x 'a \"b c", Args{"x", "a \"b c"}},
      {"empty double-quoted argument counts", "txtsite.exe \"\" out", Args{"", "out"}},
      {"empty argument alone", "txtsite.exe \"\"", Args{""}},
      {"empty apostrophe-quoted argument counts", "txtsite.exe '' ''", Args{"", ""}},
      {"quoted program name", "\"C:\\Program Files\\txtsite.exe\" src", Args{"src"}},
      {"apostrophe in the program name swallows the rest", "C:\\Bob's\\txtsite.exe src out", Args{}},
      {"leading separators before the program name", "   txtsite.exe a", Args{"a"}},
      {"NUL ends the line", std::string("txtsite.exe a\0b c", 17), Args{"a"}},
      {"NUL inside a quoted section ends it too", std::string("txtsite.exe \"a\0b\" c", 19), Args{"a"}},
      {"bytes from 128 up are ordinary", "txtsite.exe \xe8l\xe1nky", Args{"\xe8l\xe1nky"}},
      {"more than two arguments are all split", "txtsite.exe a b c d", Args{"a", "b", "c", "d"}},
  };
  for (const SplitCase& c : cases) {
    // The name goes out with the failure, since EXPECT carries on with the next case.
    EXPECT_EQ(c.args, SplitCommandLine(c.line)) << c.name;
  }
}

}  // namespace
}  // namespace txtsite

#include "files/printable.h"

#include <gtest/gtest.h>

namespace {

TEST(Printable, ControlsAndBrokenUtf8AreEscapedTextIsKept) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain text", "keys.txt: line 2", "keys.txt: line 2"},
      {"UTF-8 text", "caf\xc3\xa9 \xe2\x95\x94", "caf\xc3\xa9 \xe2\x95\x94"},
      {"escape sequences", "\x1b[2J\x1b]0;t\a", "\\x1b[2J\\x1b]0;t\\x07"},
      {"DEL, tab and line ends", "a\x7f\t\r\n", "a\\x7f\\x09\\x0d\\x0a"},
      {"C1 controls in UTF-8", "\xc2\x9b" "1m", "\\xc2\\x9b1m"},
      {"bytes that are not UTF-8", "\xff\xc3(", "\\xff\\xc3("},
      {"a sequence cut short by the end", "a\xe2\x95", "a\\xe2\\x95"},
      {"bidirectional and zero-width format characters", "a\u202etxt.exe\u200b\u2066\ufeffb",
       "a\\xe2\\x80\\xaetxt.exe\\xe2\\x80\\x8b\\xe2\\x81\\xa6\\xef\\xbb\\xbfb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files::printable(c.text), c.shown);
  }
}

TEST(Printable, TheEscapedRangesEndExactlyAtTheirBoundaries) {
  // C0 controls up to U+001F, DEL and the C1 controls U+0080 to U+009F are escaped;
  // the characters either side of each range are kept.
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"\x1f", "\\x1f"},
      {" ", " "},
      {"~", "~"},
      {"\x7f", "\\x7f"},
      {"\xc2\x80", "\\xc2\\x80"},
      {"\xc2\x9f", "\\xc2\\x9f"},
      {"\xc2\xa0", "\xc2\xa0"},  // U+00A0, the no-break space: a character, not a control
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(files::printable(c.text), c.shown);
  }
}

}  // namespace

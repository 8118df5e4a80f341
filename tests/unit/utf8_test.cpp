/*
 * Decodes byte strings and compares the characters and invalid parts found. The helper writes both
 * callbacks' output into one string in call order, so a single comparison checks values, count and
 * order.
 */
#include "pc/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Characters as U+XXXX, each invalid part as "?".
std::string decoded(std::string_view text) {
  std::string out;
  pc::decode_utf8(
      text,
      [&](char32_t c) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(c));
        out += buffer;
      },
      [&] { out += "? "; });
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  std::string expected;
};

TEST(Utf8Decoder, OneRuleForEveryInvalidForm) {
  // The number of "?" matters: E2 95 is a valid beginning cut short and counts once, while in E0
  // 80 80 the first 80 cannot follow E0, so each of the three bytes counts by itself.
  const Case cases[] = {
      {"ASCII", "a1", "0061 0031 "},
      {"two, three and four bytes", "\xC3\xA9\xE2\x95\x94\xF0\x9F\x98\x80", "00E9 2554 1F600 "},
      {"overlong NUL is two invalid parts, never a 0", "1\xC0\x80" "5", "0031 ? ? 0035 "},
      {"overlong three-byte form", "\xE0\x80\x80", "? ? ? "},
      {"a surrogate", "\xED\xA0\x80", "? ? ? "},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "? ? ? ? "},
      {"a stray continuation byte", "\x80z", "? 007A "},
      {"a sequence broken off: the next byte is read afresh", "\xC3(", "? 0028 "},
      {"a sequence cut short by the end", "a\xE2\x95", "0061 ? "},
      {"bytes never used in UTF-8", "\xFE\xFF", "? ? "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decoded(c.bytes), c.expected);
  }
}

}  // namespace

#include "files/printable.h"

#include <cstdint>
#include <cstdio>

#include "pc/utf8.h"

namespace files {
namespace {

void escape_bytes(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    char code[5];
    std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += code;
  }
}

bool is_control(char32_t character) { return character < 0x20 || (character >= 0x7F && character <= 0x9F); }

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  pc::Utf8Decoder decoder;
  std::size_t start = 0;  // where the sequence being decoded began
  for (std::size_t i = 0; i < text.size(); ++i) {
    const pc::Utf8Step step = decoder.feed(static_cast<std::uint8_t>(text[i]));
    if (step.kind == pc::Utf8Step::Kind::pending) continue;
    if (step.feed_again) {
      // The sequence before this byte broke off: it is escaped, and the byte read afresh.
      escape_bytes(text.substr(start, i - start), out);
      start = i;
      --i;
      continue;
    }
    const std::string_view sequence = text.substr(start, i + 1 - start);
    if (step.kind == pc::Utf8Step::Kind::character && !is_control(step.character)) {
      out += sequence;
    } else {
      escape_bytes(sequence, out);
    }
    start = i + 1;
  }
  escape_bytes(text.substr(start), out);  // a sequence cut short by the end
  return out;
}

}  // namespace files

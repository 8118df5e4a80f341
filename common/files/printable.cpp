#include "files/printable.h"

#include <algorithm>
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

// The invisible format characters: the bidirectional controls, which reorder the text
// around them (U+202E shows what follows backwards), the zero-width ones and the soft
// hyphen. Shown, they would make a message say something else than it does.
bool is_format(char32_t c) {
  return c == 0xAD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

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
    if (step.kind == pc::Utf8Step::Kind::character && !is_control(step.character) &&
        !is_format(step.character)) {
      out += sequence;
    } else {
      escape_bytes(sequence, out);
    }
    start = i + 1;
  }
  escape_bytes(text.substr(start), out);  // a sequence cut short by the end
  return out;
}

std::string wrapped(std::string_view text, std::size_t width) {
  // Characters, not bytes: the continuation bytes of UTF-8 take no column.
  const auto columns = [](std::string_view part) {
    std::size_t count = 0;
    for (char c : part) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
  };
  std::string out;
  std::size_t line_columns = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\n') {
      out += '\n';
      line_columns = 0;
      ++at;
      continue;
    }
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    const std::string_view word = text.substr(at, end - at);
    if (line_columns > 0 && line_columns + 1 + columns(word) > width) {
      out += '\n';
      line_columns = 0;
    } else if (line_columns > 0) {
      out += ' ';
      ++line_columns;
    }
    out += word;
    line_columns += columns(word);
    at = end < text.size() && text[end] == ' ' ? end + 1 : end;
  }
  return out;
}

}  // namespace files

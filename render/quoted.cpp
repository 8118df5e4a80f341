/*
 * Puts text between single quotes for messages and escapes quotes, backslashes and control bytes,
 * so a newline shows as \x0A; bytes from 0x80 up pass unchanged, which keeps UTF-8 readable.
 */
#include "render/quoted.h"

#include <cstdio>

namespace render {

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace render

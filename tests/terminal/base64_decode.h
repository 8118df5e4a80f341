// Decodes base64 text back into bytes, for tests that read a terminal image's payload
// as a terminal would. Characters outside the alphabet (padding) are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace display::terminal {

inline std::vector<std::uint8_t> base64_decode(const std::string& text) {
  std::vector<std::uint8_t> out;
  int bits = 0;
  unsigned value = 0;
  for (char c : text) {
    int digit;
    if (c >= 'A' && c <= 'Z') digit = c - 'A';
    else if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
    else if (c >= '0' && c <= '9') digit = c - '0' + 52;
    else if (c == '+') digit = 62;
    else if (c == '/') digit = 63;
    else continue;
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(value >> bits));
    }
  }
  return out;
}

}  // namespace display::terminal

// Code page 437, the character set of the PC's text and graphics screens.
// Every byte has a picture on the PC, the control range included (0x01 is a smiling face),
// so each byte maps to exactly one Unicode character here, for snapshots and for displays
// that speak UTF-8; the reverse lookup lets typed UTF-8 become PC character codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc {

// The Unicode character that code page 437 shows for `byte`; 0x00 shows as a blank.
char32_t cp437_to_unicode(std::uint8_t byte);

// Appends the UTF-8 form of the character shown for `byte`.
void append_cp437_as_utf8(std::string& out, std::uint8_t byte);

// The code page 437 byte that shows `character`, when the code page has it.
// Plain ASCII (0x20 to 0x7E) maps to itself; the control-range pictures are not
// offered for reverse lookup, because typed text never means them.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

// Appends the UTF-8 encoding of one Unicode character.
void append_utf8(std::string& out, char32_t character);

}  // namespace pc

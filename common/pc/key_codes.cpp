/*
 * Turns a key and its modifiers into the code the PC gives, or nothing when there is none. Keys up
 * to `del` are looked up in a table by their enum value, the four after it are chosen case by
 * case, and characters held with Ctrl or Alt are mostly computed from their place in the alphabet
 * or on the keyboard. No state is kept between calls.
 */
#include "pc/key_codes.h"

#include <array>
#include <string_view>

namespace pc {
namespace {

// The scan codes of a key without a character: alone, with Shift, with Ctrl, with Alt.
// The cursor keys give the same code with Shift as without.
struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// In the order of NamedKey, up to `del`.
constexpr std::array<ScanCodes, 22> kScanCodes = {{
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x48, 0x48, 0x8D, 0x98}, {0x50, 0x50, 0x91, 0xA0}, {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D},
    {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F}, {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1},
    {0x52, 0x52, 0x92, 0xA2}, {0x53, 0x53, 0x93, 0xA3},
}};

}  // namespace

std::optional<KeyCode> key_code(NamedKey key, Modifiers m) {
  const auto index = static_cast<std::size_t>(key);
  // `f1` is 0 and `del` is 21, so the 22 rows fit only while the enum keeps this order; `enter`,
  // 22, goes on to the switch.
  if (index < kScanCodes.size()) {
    const ScanCodes& codes = kScanCodes[index];
    // One modifier wins when several are held: Ctrl+Left gives 0x73, but Ctrl+Alt+Left gives 0x9B.
    return extended_key(m.alt ? codes.alt : m.ctrl ? codes.ctrl : m.shift ? codes.shift : codes.plain);
  }
  switch (key) {
    // Alt makes no difference to Enter, and Shift none to Enter, Backspace or Escape.
    case NamedKey::enter: return character_key(m.ctrl ? 10 : 13);
    case NamedKey::backspace:
      if (m.alt) return extended_key(0x0E);
      return character_key(m.ctrl ? 127 : 8);
    case NamedKey::tab:
      if (m.alt) return extended_key(0xA5);
      if (m.ctrl) return extended_key(0x94);
      return m.shift ? extended_key(scan::kShiftTab) : character_key(9);
    case NamedKey::escape: return m.alt ? extended_key(0x01) : character_key(27);
    default: return std::nullopt;
  }
}

std::optional<KeyCode> ctrl_letter(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return std::nullopt;
  return character_key(static_cast<std::uint8_t>(letter - 'a' + 1));
}

std::optional<KeyCode> alt_character(char c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr std::uint8_t kRowStart[] = {0x10, 0x1E, 0x2C};
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (std::size_t row = 0; row < 3; ++row) {
    const std::size_t at = kRows[row].find(c);
    // Scan codes run on along a row of keys: 's' is at index 1 of the second row, so 0x1E + 1 =
    // 0x1F.
    if (at != std::string_view::npos) return extended_key(static_cast<std::uint8_t>(kRowStart[row] + at));
  }
  // '1' gives 0x78 and '9' gives 0x80; '0' comes after '9', not before '1', so it has its own
  // line.
  if (c >= '1' && c <= '9') return extended_key(static_cast<std::uint8_t>(0x78 + (c - '1')));
  if (c == '0') return extended_key(0x81);
  if (c == '-') return extended_key(0x82);
  if (c == '=') return extended_key(0x83);
  return std::nullopt;
}

}  // namespace pc

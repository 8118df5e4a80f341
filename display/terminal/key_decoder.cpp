#include "display/terminal/key_decoder.h"

#include <array>
#include <optional>
#include <string_view>

#include "pc/code_page_437.h"
#include "pc/keyboard.h"

namespace display::terminal {
namespace {

constexpr char kEsc = 0x1B;
constexpr std::size_t kLongestSequence = 64;  // longer "sequences" are noise, dropped whole

// The keys that escape sequences name, with their PC scan codes plain and with a modifier.
// The PC has no separate codes for Shift with the cursor keys: they give the plain code.
enum class Named { f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, up, down, left, right, home, end, page_up,
                   page_down, insert, del };

struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ScanCodes, 22> kScanCodes = {{
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x48, 0x48, 0x8D, 0x98}, {0x50, 0x50, 0x91, 0xA0}, {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D},
    {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F}, {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1},
    {0x52, 0x52, 0x92, 0xA2}, {0x53, 0x53, 0x93, 0xA3},
}};

// Modifier bits as terminals encode them: the parameter is 1 + the sum of these.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

KeyEvent extended(std::uint8_t scan_code) { return {KeyEvent::Kind::extended, scan_code}; }
KeyEvent character(std::uint8_t code) { return {KeyEvent::Kind::character, code}; }

KeyEvent named_key(Named key, int modifiers) {
  const ScanCodes& codes = kScanCodes[static_cast<std::size_t>(key)];
  if (modifiers & kCtrl) return extended(codes.ctrl);
  if (modifiers & kAlt) return extended(codes.alt);
  if (modifiers & kShift) return extended(codes.shift);
  return extended(codes.plain);
}

// The scan code that Alt gives with a letter or digit, when the PC has one.
std::optional<std::uint8_t> alt_scan_code(char c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr std::uint8_t kRowStart[] = {0x10, 0x1E, 0x2C};
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (int row = 0; row < 3; ++row) {
    const std::size_t at = kRows[row].find(c);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kRowStart[row] + at);
  }
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(0x78 + (c - '1'));
  if (c == '0') return 0x81;
  if (c == '-') return 0x82;
  if (c == '=') return 0x83;
  return std::nullopt;
}

// The key of a numbered sequence (CSI number ~), as xterm, the Linux console and rxvt number them.
std::optional<Named> tilde_key(int number) {
  switch (number) {
    case 1: case 7: return Named::home;
    case 2: return Named::insert;
    case 3: return Named::del;
    case 4: case 8: return Named::end;
    case 5: return Named::page_up;
    case 6: return Named::page_down;
    case 11: return Named::f1;
    case 12: return Named::f2;
    case 13: return Named::f3;
    case 14: return Named::f4;
    case 15: return Named::f5;
    case 17: return Named::f6;
    case 18: return Named::f7;
    case 19: return Named::f8;
    case 20: return Named::f9;
    case 21: return Named::f10;
    case 23: return Named::f11;
    case 24: return Named::f12;
    default: return std::nullopt;
  }
}

// The key of a sequence ending in a letter (CSI or SS3 with an optional modifier).
std::optional<Named> letter_key(char final_byte) {
  switch (final_byte) {
    case 'A': return Named::up;
    case 'B': return Named::down;
    case 'C': return Named::right;
    case 'D': return Named::left;
    case 'H': return Named::home;
    case 'F': return Named::end;
    case 'P': return Named::f1;
    case 'Q': return Named::f2;
    case 'R': return Named::f3;
    case 'S': return Named::f4;
    default: return std::nullopt;
  }
}

// Splits "1;5" into numbers; an empty field is 0. Returns false for anything but digits and ';'.
bool parse_parameters(std::string_view text, std::array<int, 4>& numbers, int& count) {
  numbers = {0, 0, 0, 0};
  count = text.empty() ? 0 : 1;
  for (char c : text) {
    if (c == ';') {
      if (count == 4) return false;
      ++count;
    } else if (c >= '0' && c <= '9') {
      int& n = numbers[static_cast<std::size_t>(count - 1)];
      if (n < 10000) n = n * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

// Maps a complete CSI sequence (its parameter text and final byte) to a key, if it is one.
std::optional<KeyEvent> csi_key(std::string_view parameters, char final_byte, int extra_modifiers) {
  if (final_byte == 'Z' && parameters.empty()) return extended(pc::scan::kShiftTab);
  // rxvt: Shift with the arrows is a lower-case final.
  if (parameters.empty() && final_byte >= 'a' && final_byte <= 'd') {
    return named_key(*letter_key(static_cast<char>(final_byte - 'a' + 'A')), kShift | extra_modifiers);
  }
  std::array<int, 4> numbers{};
  int count = 0;
  if (!parse_parameters(parameters, numbers, count)) return std::nullopt;
  const int modifiers = (count >= 2 && numbers[1] >= 1 ? numbers[1] - 1 : 0) | extra_modifiers;
  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    if (count < 1) return std::nullopt;
    const std::optional<Named> key = tilde_key(numbers[0]);
    if (!key) return std::nullopt;
    int rxvt = 0;  // rxvt puts the modifier into the final byte
    if (final_byte == '^') rxvt = kCtrl;
    if (final_byte == '$') rxvt = kShift;
    if (final_byte == '@') rxvt = kCtrl | kShift;
    return named_key(*key, modifiers | rxvt);
  }
  if (const std::optional<Named> key = letter_key(final_byte)) {
    if (count == 0 || (numbers[0] <= 1)) return named_key(*key, modifiers);
  }
  return std::nullopt;
}

std::optional<KeyEvent> ss3_key(std::string_view parameters, char final_byte, int extra_modifiers) {
  // rxvt: Ctrl with the arrows is SS3 and a lower-case final.
  if (parameters.empty() && final_byte >= 'a' && final_byte <= 'd') {
    return named_key(*letter_key(static_cast<char>(final_byte - 'a' + 'A')), kCtrl | extra_modifiers);
  }
  const std::optional<Named> key = letter_key(final_byte);
  if (!key) return std::nullopt;
  // Some terminals put a bare modifier digit before the final: ESC O 5 P.
  std::array<int, 4> numbers{};
  int count = 0;
  if (!parse_parameters(parameters, numbers, count) || count > 1) return std::nullopt;
  const int modifiers = (count == 1 && numbers[0] >= 1 ? numbers[0] - 1 : 0) | extra_modifiers;
  return named_key(*key, modifiers);
}

// The length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that cannot start one.
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

void KeyDecoder::feed(const std::string& bytes, std::vector<KeyEvent>& out) {
  m_held += bytes;
  while (!m_held.empty()) {
    const std::size_t used = decode_one(out, false);
    if (used == 0) break;
    m_held.erase(0, used);
  }
}

void KeyDecoder::flush(std::vector<KeyEvent>& out) {
  while (!m_held.empty()) {
    const std::size_t used = decode_one(out, true);
    m_held.erase(0, used == 0 ? m_held.size() : used);
  }
}

std::size_t KeyDecoder::decode_one(std::vector<KeyEvent>& out, bool at_timeout) {
  const std::string_view held = m_held;
  const auto byte = static_cast<unsigned char>(held[0]);
  // An unfinished sequence waits for more bytes; at the timeout (or when it grows too
  // long to be a key) it is dropped whole.
  const auto unfinished = [&]() -> std::size_t {
    if (at_timeout || held.size() > kLongestSequence) return held.size();
    return 0;
  };

  if (byte == kEsc) {
    if (held.size() == 1) {
      if (!at_timeout) return 0;
      out.push_back(character(27));
      return 1;
    }
    std::size_t start = 1;
    int alt = 0;
    // rxvt sends Alt with a cursor key as Esc before the key's own sequence.
    if (held[1] == kEsc && held.size() >= 3 && (held[2] == '[' || held[2] == 'O')) {
      start = 2;
      alt = kAlt;
    } else if (held[1] == kEsc && held.size() == 2 && !at_timeout) {
      return 0;
    }
    const char introducer = held[start];
    if (introducer == '[' || introducer == 'O') {
      std::size_t at = start + 1;
      if (introducer == '[' && at < held.size() && held[at] == '[') {
        // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
        if (at + 1 >= held.size()) return unfinished();
        const char final_byte = held[at + 1];
        if (final_byte >= 'A' && final_byte <= 'E') {
          out.push_back(named_key(static_cast<Named>(final_byte - 'A'), alt));
        }
        return at + 2;
      }
      const std::size_t parameters_start = at;
      bool private_marker = false;
      while (at < held.size()) {
        const auto c = static_cast<unsigned char>(held[at]);
        if (c >= 0x40 && c <= 0x7E) break;
        if (c == '$' && introducer == '[' && !private_marker && at > parameters_start) break;  // rxvt Shift
        if (c == '?' || c == '>' || c == '<' || c == '=') private_marker = true;
        if (c < 0x20 || c > 0x3F) {
          if (c == kEsc) return at;  // a broken sequence: drop it, decode the Esc afresh
          if (c < 0x20 || c > 0x2F) return at + 1;
        }
        ++at;
      }
      if (at >= held.size()) return unfinished();
      const std::string_view parameters = held.substr(parameters_start, at - parameters_start);
      const char final_byte = held[at];
      const std::optional<KeyEvent> key = introducer == '[' ? csi_key(parameters, final_byte, alt)
                                                            : ss3_key(parameters, final_byte, alt);
      if (key) out.push_back(*key);
      return at + 1;
    }
    if (alt == 0 && (introducer == 'P' || introducer == ']' || introducer == '_' || introducer == '^' ||
                     introducer == 'X')) {
      // A control string (a late answer to a query): swallowed up to its terminator.
      for (std::size_t at = 2; at < held.size(); ++at) {
        if (held[at] == '\a' && introducer == ']') return at + 1;
        if (held[at] == kEsc && at + 1 < held.size() && held[at + 1] == '\\') return at + 2;
      }
      if (at_timeout) return held.size();
      return 0;  // control strings may be long; they wait for their terminator
    }
    if (const std::optional<std::uint8_t> scan_code = alt_scan_code(introducer); scan_code && alt == 0) {
      out.push_back(extended(*scan_code));
      return 2;
    }
    out.push_back(character(27));  // Esc, then whatever follows decodes on its own
    return 1;
  }

  switch (byte) {
    case 0x03: out.push_back({KeyEvent::Kind::break_key, 0}); return 1;
    case 0x1A: out.push_back({KeyEvent::Kind::suspend, 0}); return 1;
    case 0x7F:
    case 0x08: out.push_back(character(8)); return 1;
    case 0x0D:
    case 0x0A: out.push_back(character(13)); return 1;
    case 0x00: return 1;  // Ctrl-Space: no character
    default: break;
  }
  if (byte < 0x80) {
    out.push_back(character(byte));
    return 1;
  }
  const std::size_t length = utf8_length(byte);
  if (length == 0) return 1;  // not a lead byte: dropped
  if (held.size() < length) {
    for (std::size_t i = 1; i < held.size(); ++i) {
      if ((static_cast<unsigned char>(held[i]) & 0xC0) != 0x80) return i;
    }
    return at_timeout ? held.size() : 0;
  }
  char32_t value = byte & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(held[i]);
    if ((c & 0xC0) != 0x80) return i;  // broken: drop the part before the stray byte
    value = (value << 6) | (c & 0x3F);
  }
  if (const std::optional<std::uint8_t> code = pc::unicode_to_cp437(value)) out.push_back(character(*code));
  return length;
}

std::vector<KeyEvent> decode_keys(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed(bytes, keys);
  decoder.flush(keys);
  return keys;
}

}  // namespace display::terminal

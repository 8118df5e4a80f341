#include "display/headless/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "display/screen_files.h"
#include "pc/code_page_437.h"
#include "pc/keyboard.h"

namespace display {
namespace {

constexpr std::size_t kMaxBraceLength = 240;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

ScriptItem key(std::uint8_t code) { return {ScriptItem::Kind::key, code, {}, 0}; }
ScriptItem extended(std::uint8_t scan) { return {ScriptItem::Kind::extended_key, scan, {}, 0}; }

bool named_key(const std::string& name, ScriptItem& item) {
  using namespace pc::scan;
  static const std::pair<const char*, ScriptItem> kNames[] = {
      {"enter", key(13)},        {"esc", key(27)},          {"tab", key(9)},          {"bksp", key(8)},
      {"lbrace", key('{')},      {"up", extended(kUp)},     {"down", extended(kDown)}, {"left", extended(kLeft)},
      {"right", extended(kRight)}, {"home", extended(kHome)}, {"end", extended(kEnd)}, {"pgup", extended(kPageUp)},
      {"pgdn", extended(kPageDown)}, {"ins", extended(kInsert)}, {"del", extended(kDelete)},
      {"f1", extended(kF1)},     {"f2", extended(kF2)},     {"f3", extended(kF3)},    {"f4", extended(kF4)},
      {"f5", extended(kF5)},     {"f6", extended(kF6)},     {"f7", extended(kF7)},    {"f8", extended(kF8)},
      {"f9", extended(kF9)},     {"f10", extended(kF10)},   {"f11", extended(kF11)},  {"f12", extended(kF12)},
      {"ctrl-c", {ScriptItem::Kind::break_key, 0, {}, 0}},
  };
  const std::string wanted = lower(name);
  for (const auto& [n, value] : kNames) {
    if (wanted == n) {
      item = value;
      return true;
    }
  }
  return false;
}

bool parse_count(const std::string& text, std::uint64_t& count) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
  return ec == std::errc() && end == text.data() + text.size();
}

// Parses the inside of one {...}.
bool parse_brace(const std::string& inside, ScriptItem& item, std::string& why) {
  const std::size_t space = inside.find(' ');
  const std::string word = lower(inside.substr(0, space));
  const std::string argument = space == std::string::npos ? "" : inside.substr(space + 1);
  if (word == "snap") {
    if (!is_valid_snapshot_name(argument)) {
      why = "a snapshot name is letters, digits, '-', '_' and '.', not starting with '.'";
      return false;
    }
    item = {ScriptItem::Kind::snap, 0, argument, 0};
    return true;
  }
  if (word == "after-pixels" || word == "after-polls") {
    std::uint64_t count = 0;
    if (!parse_count(argument, count)) {
      why = "{" + word + " N} needs a whole number N";
      return false;
    }
    item = {word == "after-pixels" ? ScriptItem::Kind::after_pixels : ScriptItem::Kind::after_polls, 0, {}, count};
    return true;
  }
  if (space == std::string::npos && named_key(inside, item)) return true;
  why = "unknown key name {" + inside + "}";
  return false;
}

// Decodes one UTF-8 character at text[i]; a byte that starts no valid sequence is
// taken as it stands.
char32_t next_character(const std::string& text, std::size_t& i, bool& valid) {
  const auto byte = static_cast<unsigned char>(text[i]);
  const int extra = byte < 0x80 ? 0 : (byte & 0xE0) == 0xC0 ? 1 : (byte & 0xF0) == 0xE0 ? 2 : (byte & 0xF8) == 0xF0 ? 3 : -1;
  valid = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
  if (!valid) {
    ++i;
    return byte;
  }
  char32_t c = extra == 0 ? byte : byte & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) {
      valid = false;
      ++i;
      return byte;
    }
    c = (c << 6) | (next & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return c;
}

}  // namespace

bool parse_key_script(const std::string& text, std::vector<ScriptItem>& items, std::string& error) {
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      items.push_back(key(13));
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      ++line;
      continue;
    }
    if (c == '{') {
      const std::size_t close = text.find('}', i + 1);
      const std::size_t line_end = text.find_first_of("\r\n", i + 1);
      if (close == std::string::npos || (line_end != std::string::npos && line_end < close) ||
          close - i > kMaxBraceLength) {
        error = "line " + std::to_string(line) + ": '{' opens no {NAME}; write {lbrace} for a '{' key";
        return false;
      }
      ScriptItem item;
      std::string why;
      if (!parse_brace(text.substr(i + 1, close - i - 1), item, why)) {
        error = "line " + std::to_string(line) + ": " + why;
        return false;
      }
      items.push_back(item);
      i = close + 1;
      continue;
    }
    if (c == '\0') {
      ++i;  // a NUL is no key: code 0 would announce a key without a character
      continue;
    }
    bool valid = false;
    const char32_t character = next_character(text, i, valid);
    if (!valid || character < 0x80) {
      items.push_back(key(static_cast<std::uint8_t>(character)));
    } else if (auto code = pc::unicode_to_cp437(character)) {
      items.push_back(key(*code));
    } else {
      error = "line " + std::to_string(line) + ": a character that code page 437 does not have";
      return false;
    }
  }
  return true;
}

}  // namespace display

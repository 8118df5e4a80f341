#include "display/headless/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "display/screen_files.h"
#include "pc/code_page_437.h"
#include "pc/key_codes.h"
#include "pc/utf8.h"

namespace display {
namespace {

constexpr std::size_t kMaxBraceLength = 240;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

ScriptItem key(std::uint8_t code) { return {ScriptItem::Kind::key, code, {}, 0}; }

ScriptItem key(pc::KeyCode code) {
  return {code.extended ? ScriptItem::Kind::extended_key : ScriptItem::Kind::key, code.code, {}, 0};
}

bool named_key(const std::string& name, ScriptItem& item) {
  using pc::NamedKey;
  static const std::pair<const char*, NamedKey> kNames[] = {
      {"enter", NamedKey::enter}, {"esc", NamedKey::escape},     {"tab", NamedKey::tab},
      {"bksp", NamedKey::backspace}, {"up", NamedKey::up},       {"down", NamedKey::down},
      {"left", NamedKey::left},   {"right", NamedKey::right},    {"home", NamedKey::home},
      {"end", NamedKey::end},     {"pgup", NamedKey::page_up},   {"pgdn", NamedKey::page_down},
      {"ins", NamedKey::insert},  {"del", NamedKey::del},        {"f1", NamedKey::f1},
      {"f2", NamedKey::f2},       {"f3", NamedKey::f3},          {"f4", NamedKey::f4},
      {"f5", NamedKey::f5},       {"f6", NamedKey::f6},          {"f7", NamedKey::f7},
      {"f8", NamedKey::f8},       {"f9", NamedKey::f9},          {"f10", NamedKey::f10},
      {"f11", NamedKey::f11},     {"f12", NamedKey::f12},
  };
  const std::string wanted = lower(name);
  if (wanted == "lbrace") {
    item = key(static_cast<std::uint8_t>('{'));
    return true;
  }
  if (wanted == "ctrl-c") {
    item = {ScriptItem::Kind::break_key, 0, {}, 0};
    return true;
  }
  for (const auto& [n, named] : kNames) {
    if (wanted == n) {
      item = key(*pc::key_code(named));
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
    // One character of UTF-8 text: the code page 437 character it names.
    pc::Utf8Decoder decoder;
    pc::Utf8Step step = decoder.feed(static_cast<std::uint8_t>(c));
    ++i;
    while (step.kind == pc::Utf8Step::Kind::pending && i < text.size()) {
      step = decoder.feed(static_cast<std::uint8_t>(text[i]));
      if (step.feed_again) break;  // the byte belongs to what follows
      ++i;
    }
    if (step.kind == pc::Utf8Step::Kind::pending) step = decoder.finish();
    if (step.kind != pc::Utf8Step::Kind::character) {
      error = "line " + std::to_string(line) + ": bytes that are not UTF-8 text";
      return false;
    }
    if (step.character < 0x80) {
      items.push_back(key(static_cast<std::uint8_t>(step.character)));
    } else if (auto code = pc::unicode_to_cp437(step.character)) {
      items.push_back(key(*code));
    } else {
      error = "line " + std::to_string(line) + ": a character that code page 437 does not have";
      return false;
    }
  }
  return true;
}

}  // namespace display

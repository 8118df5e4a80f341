/*
 * Translates between key script text and ScriptItem values in both directions. parse_key_script
 * walks the text once, turning line ends into Enter, handing {...} groups to parse_brace and
 * decoding other characters from UTF-8 to code page 437. write_key goes the other way for a single
 * key, sharing the kKeyNames table, and refuses a key whose text would not read back as the same
 * code.
 */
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

// Measured from '{' to '}', so at most 239 characters fit between them.
constexpr std::size_t kMaxBraceLength = 240;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

ScriptItem key(std::uint8_t code) { return {ScriptItem::Kind::key, code, {}, 0}; }

ScriptItem key(pc::KeyCode code) {
  return {code.extended ? ScriptItem::Kind::extended_key : ScriptItem::Kind::key, code.code, {}, 0};
}

// The names of the keys that have no character of their own (or whose character is a
// control code), as the script writes them; reading ignores case.
using pc::NamedKey;
// named_key searches this table by name and write_key by code. A new entry needs a code from
// pc::key_code, because named_key dereferences the result.
constexpr std::pair<const char*, NamedKey> kKeyNames[] = {
    {"Enter", NamedKey::enter}, {"Esc", NamedKey::escape},     {"Tab", NamedKey::tab},
    {"Bksp", NamedKey::backspace}, {"Up", NamedKey::up},       {"Down", NamedKey::down},
    {"Left", NamedKey::left},   {"Right", NamedKey::right},    {"Home", NamedKey::home},
    {"End", NamedKey::end},     {"PgUp", NamedKey::page_up},   {"PgDn", NamedKey::page_down},
    {"Ins", NamedKey::insert},  {"Del", NamedKey::del},        {"F1", NamedKey::f1},
    {"F2", NamedKey::f2},       {"F3", NamedKey::f3},          {"F4", NamedKey::f4},
    {"F5", NamedKey::f5},       {"F6", NamedKey::f6},          {"F7", NamedKey::f7},
    {"F8", NamedKey::f8},       {"F9", NamedKey::f9},          {"F10", NamedKey::f10},
    {"F11", NamedKey::f11},     {"F12", NamedKey::f12},
};

bool named_key(const std::string& name, ScriptItem& item) {
  const std::string wanted = lower(name);
  if (wanted == "lbrace") {
    item = key(static_cast<std::uint8_t>('{'));
    return true;
  }
  if (wanted == "ctrl-c") {
    item = {ScriptItem::Kind::break_key, 0, {}, 0};
    return true;
  }
  for (const auto& [n, named] : kKeyNames) {
    if (wanted == lower(n)) {
      item = key(*pc::key_code(named));
      return true;
    }
  }
  return false;
}

bool parse_count(const std::string& text, std::uint64_t& count) {
  if (text.empty()) return false;
  // The whole text must be digits and fit 64 bits: "12x" stops before the end, "-1" does not
  // start, and too large a number sets ec.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
  return ec == std::errc() && end == text.data() + text.size();
}

// Parses the inside of one {...}.
bool parse_brace(const std::string& inside, ScriptItem& item, std::string& why) {
  // "after-pixels 500" splits at the first space into the word "after-pixels" and the argument
  // "500"; without a space the argument is empty.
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
  // Key names take no argument, so {Up 3} is refused instead of being read as {Up}.
  if (space == std::string::npos && named_key(inside, item)) return true;
  why = "unknown key name {" + inside + "}";
  return false;
}

}  // namespace

// Items are appended to what `items` already holds, and those read before a fault stay there.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>& items, std::string& error) {
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      items.push_back(key(13));
      // "\r\n" is consumed as a pair, so it gives one Enter and counts as one line.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      ++line;
      continue;
    }
    if (c == '{') {
      const std::size_t close = text.find('}', i + 1);
      // The '}' must come before the line ends; otherwise a forgotten one would pair with a brace
      // further down and the error would name the wrong cause.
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
      // The byte is left unconsumed, so `i` still points at it.
      if (step.feed_again) break;  // the byte belongs to what follows
      ++i;
    }
    // The text ended inside a character; finish() settles what the incomplete bytes amount to.
    if (step.kind == pc::Utf8Step::Kind::pending) step = decoder.finish();
    if (step.kind != pc::Utf8Step::Kind::character) {
      error = "line " + std::to_string(line) + ": bytes that are not UTF-8 text";
      return false;
    }
    if (step.character < 0x80) {
      items.push_back(key(static_cast<std::uint8_t>(step.character)));
    } else if (auto code = pc::unicode_to_cp437(step.character)) {
      // For example, the bytes C3 A9 decode to U+00E9, which is code 130 in code page 437.
      items.push_back(key(*code));
    } else {
      error = "line " + std::to_string(line) + ": a character that code page 437 does not have";
      return false;
    }
  }
  return true;
}

bool write_key(const ScriptItem& item, std::string& text) {
  if (item.kind == ScriptItem::Kind::break_key) {
    text = "{Ctrl-C}";
    return true;
  }
  if (item.kind != ScriptItem::Kind::key && item.kind != ScriptItem::Kind::extended_key) return false;
  const pc::KeyCode code{item.kind == ScriptItem::Kind::extended_key, item.code};
  if (!code.extended) {
    // A line end is Enter; other keys with a character are that character.
    if (code.code == 13) {
      text = "\n";
      return true;
    }
    // A bare '{' would be read back as the start of a {NAME}. A '}' needs no such care, since the
    // parser gives it meaning only after a '{'.
    if (code.code == '{') {
      text = "{lbrace}";
      return true;
    }
  }
  // Searched before the plain characters below, so that Tab, Esc and Bksp, which have codes under
  // 0x80, are written by name and not as raw control codes.
  for (const auto& [name, named] : kKeyNames) {
    if (pc::key_code(named) == code) {
      text = std::string("{") + name + "}";
      return true;
    }
  }
  // None of these would survive reading back: an extended key outside the table has no notation,
  // code 0 is skipped by the parser, and a raw 10 would return as Enter, code 13.
  if (code.extended || code.code == 0 || code.code == '\n' || code.code == '\r') return false;
  if (code.code < 0x80) {
    text = std::string(1, static_cast<char>(code.code));
    return true;
  }
  // Above ASCII the character that the code shows, as UTF-8, when it reads back as the
  // same code.
  const char32_t shown = pc::cp437_to_unicode(code.code);
  // Tested before `text` is cleared, so a refused key leaves the caller's text as it was.
  if (pc::unicode_to_cp437(shown) != code.code) return false;
  text.clear();
  pc::append_utf8(text, shown);
  return true;
}

}  // namespace display

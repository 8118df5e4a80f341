#include "keys/key_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "pc/code_page_437.h"
#include "pc/key_codes.h"
#include "pc/utf8.h"

namespace keys {
namespace {

// Whether `name` may name a snapshot: letters, digits, '-', '_' and '.', not starting
// with '.', so that it always names a file inside the folder.
bool is_valid_snapshot_name(const std::string& name) {
  if (name.empty() || name.front() == '.' || name.size() > 200) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}


constexpr std::size_t kMaxBraceLength = 240;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

ScriptItem key(pc::Key pressed) { return {ScriptItem::Kind::key, pressed, {}, 0}; }
ScriptItem key(std::uint8_t code) { return key(pc::character_key(code)); }

// The names of the keys that have no character of their own (or whose character is a
// control code), as the script writes them; reading ignores case.
using pc::NamedKey;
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

// The modifiers a name may carry in front of it, as the script writes them.
constexpr std::pair<const char*, bool pc::Modifiers::*> kModifierNames[] = {
    {"Shift-", &pc::Modifiers::shift}, {"Ctrl-", &pc::Modifiers::ctrl}, {"Alt-", &pc::Modifiers::alt}};

bool named_key(const std::string& name, ScriptItem& item) {
  std::string wanted = lower(name);
  if (wanted == "lbrace") {
    item = key(static_cast<std::uint8_t>('{'));
    return true;
  }
  if (wanted == "ctrl-c") {
    item = key(pc::Key::break_key());
    return true;
  }
  // Shift-, Ctrl- and Alt- before a key's name, in any order: {Shift-F6}, {Ctrl-Alt-Del}.
  pc::Modifiers modifiers;
  for (bool found = true; found;) {
    found = false;
    for (const auto& [prefix, flag] : kModifierNames) {
      const std::string lowered = lower(prefix);
      if (wanted.size() > lowered.size() && wanted.compare(0, lowered.size(), lowered) == 0 && !(modifiers.*flag)) {
        modifiers.*flag = true;
        wanted.erase(0, lowered.size());
        found = true;
      }
    }
  }
  // Alt with a letter, a digit, '-' or '=': {Alt-X}.
  if (wanted.size() == 1 && modifiers.alt && !modifiers.ctrl && !modifiers.shift) {
    const std::optional<pc::KeyCode> code = pc::alt_character(wanted[0]);
    if (!code) return false;
    item = key(*code);
    return true;
  }
  for (const auto& [n, named] : kKeyNames) {
    if (wanted == lower(n)) {
      const std::optional<pc::KeyCode> code = pc::key_code(named, modifiers);
      if (!code) return false;
      item = key(*code);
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
    item = {ScriptItem::Kind::snap, {}, argument, 0};
    return true;
  }
  if (word == "after-pixels" || word == "after-polls") {
    std::uint64_t count = 0;
    if (!parse_count(argument, count)) {
      why = "{" + word + " N} needs a whole number N";
      return false;
    }
    item = {word == "after-pixels" ? ScriptItem::Kind::after_pixels : ScriptItem::Kind::after_polls, {}, {}, count};
    return true;
  }
  if (space == std::string::npos && named_key(inside, item)) return true;
  why = "unknown key name {" + inside + "}";
  return false;
}

// Reads the item at `at`, moving past it; `line` counts the line ends passed. Returns
// false with `error` set on a fault; `have` is false when the bytes read give no item.
bool read_item(std::string_view text, std::size_t& at, std::uint64_t& line, ScriptItem& item, bool& have, std::string& error) {
  have = true;
  const char c = text[at];
  if (c == '\n' || c == '\r') {
    item = key(13);
    at += (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
    ++line;
    return true;
  }
  if (c == '{') {
    // Only as far as the longest brace may reach, so a long line is read in linear time.
    const std::string_view reach = text.substr(at + 1, kMaxBraceLength);
    const std::size_t close = reach.find_first_of("}\r\n");
    if (close == std::string_view::npos || reach[close] != '}') {
      error = "line " + std::to_string(line) + ": '{' opens no {NAME}; write {lbrace} for a '{' key";
      return false;
    }
    std::string why;
    if (!parse_brace(std::string(reach.substr(0, close)), item, why)) {
      error = "line " + std::to_string(line) + ": " + why;
      return false;
    }
    at += close + 2;
    return true;
  }
  if (c == '\0') {
    ++at;  // a NUL is no key: code 0 would announce a key without a character
    have = false;
    return true;
  }
  if (static_cast<unsigned char>(c) < 0x80) {
    item = key(static_cast<std::uint8_t>(c));
    ++at;
    return true;
  }
  // One character of UTF-8 text: the code page 437 character it names.
  pc::Utf8Decoder decoder;
  pc::Utf8Step step = decoder.feed(static_cast<std::uint8_t>(c));
  ++at;
  while (step.kind == pc::Utf8Step::Kind::pending && at < text.size()) {
    step = decoder.feed(static_cast<std::uint8_t>(text[at]));
    if (step.feed_again) break;  // the byte belongs to what follows
    ++at;
  }
  if (step.kind == pc::Utf8Step::Kind::pending) step = decoder.finish();
  if (step.kind != pc::Utf8Step::Kind::character) {
    error = "line " + std::to_string(line) + ": bytes that are not UTF-8 text";
    return false;
  }
  if (auto code = pc::unicode_to_cp437(step.character)) {
    item = key(*code);
    return true;
  }
  error = "line " + std::to_string(line) + ": a character that code page 437 does not have";
  return false;
}

}  // namespace

std::optional<KeyScript> KeyScript::parse(std::string text, std::string& error) {
  std::size_t at = 0;
  std::uint64_t line = 1;
  ScriptItem item;
  bool have = false;
  while (at < text.size()) {
    if (!read_item(text, at, line, item, have, error)) return std::nullopt;
  }
  return KeyScript(std::move(text));
}

std::optional<ScriptItem> KeyScript::next() {
  ScriptItem item;
  bool have = false;
  std::string error;
  while (m_at < m_text.size()) {
    // The whole script was checked, so no item fails here.
    if (!read_item(m_text, m_at, m_line, item, have, error)) break;
    if (have) return item;
  }
  return std::nullopt;
}

bool parse_key_script(const std::string& text, std::vector<ScriptItem>& items, std::string& error) {
  std::optional<KeyScript> script = KeyScript::parse(text, error);
  if (!script) return false;
  while (std::optional<ScriptItem> item = script->next()) items.push_back(std::move(*item));
  return true;
}

bool read_key_script(const std::string& path, std::string& text, std::string& reason) {
  const bool from_stdin = path.empty() || path == "-";
  const int fd = from_stdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    text.reserve(static_cast<std::size_t>(info.st_size));
  }
  text.clear();
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      ok = false;
      break;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (!from_stdin) ::close(fd);
  return ok;
}

bool write_key(const pc::Key& key, std::string& text) {
  if (key.is_break) {
    text = "{Ctrl-C}";
    return true;
  }
  const pc::KeyCode code = key.code;
  if (!code.extended) {
    // A line end is Enter; other keys with a character are that character.
    if (code.code == 13) {
      text = '\n';
      return true;
    }
    if (code.code == '{') {
      text = "{lbrace}";
      return true;
    }
  }
  // A printable character is itself (the named keys give control codes or scan codes).
  const bool printable_character = !code.extended && code.code >= 0x20 && code.code != 0x7F;
  // The plainest name first: no modifier, then one, then two, then all three.
  for (const int count : {0, 1, 2, 3}) {
    if (printable_character) break;
    for (int bits = 0; bits < 8; ++bits) {
      if (__builtin_popcount(static_cast<unsigned>(bits)) != count) continue;
      pc::Modifiers modifiers;
      std::string prefix;
      for (std::size_t i = 0; i < 3; ++i) {
        if ((bits & (1 << i)) == 0) continue;
        modifiers.*kModifierNames[i].second = true;
        prefix += kModifierNames[i].first;
      }
      for (const auto& [name, named] : kKeyNames) {
        if (pc::key_code(named, modifiers) == code) {
          text = "{" + prefix + name + "}";
          return true;
        }
      }
    }
  }
  if (code.extended) {
    for (const char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-=")) {
      if (pc::alt_character(c) == code) {
        text = std::string("{Alt-") + c + "}";
        return true;
      }
    }
    return false;
  }
  if (code.code == 0 || code.code == '\n' || code.code == '\r') return false;
  if (code.code < 0x80) {
    text = std::string(1, static_cast<char>(code.code));
    return true;
  }
  // Above ASCII the character that the code shows, as UTF-8, when it reads back as the
  // same code.
  const char32_t shown = pc::cp437_to_unicode(code.code);
  if (pc::unicode_to_cp437(shown) != code.code) return false;
  text.clear();
  pc::append_utf8(text, shown);
  return true;
}

bool append_to_script(std::string& script, const TimedKey& key) {
  std::string text;
  if (key.key.is_break || !write_key(key.key, text)) return false;
  if (key.moment == TimedKey::Moment::after_polls) {
    script += "{after-polls " + std::to_string(key.count) + "}";
  } else if (key.moment == TimedKey::Moment::after_pixels) {
    script += "{after-pixels " + std::to_string(key.count) + "}";
  }
  script += text;
  return true;
}

}  // namespace keys

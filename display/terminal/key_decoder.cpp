#include "display/terminal/key_decoder.h"

#include <optional>
#include <vector>

#include "display/terminal/csi_parameters.h"
#include "pc/code_page_437.h"

namespace display::terminal {
namespace {

using pc::NamedKey;

constexpr unsigned char kEsc = 0x1B;
constexpr std::size_t kLongestCsi = 32;              // longer ones are no key
constexpr std::size_t kLongestControlString = 1024;  // a terminal's answers are far shorter

// Modifier bits as terminals encode them: the parameter is 1 + the sum of these.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

pc::Modifiers modifiers_of(int bits) { return {(bits & kShift) != 0, (bits & kCtrl) != 0, (bits & kAlt) != 0}; }

KeyEvent key(pc::Key pressed) { return {KeyEvent::Kind::key, pressed, {}}; }

void push_named(std::vector<KeyEvent>& out, NamedKey named, int modifier_bits) {
  if (const auto code = pc::key_code(named, modifiers_of(modifier_bits))) out.push_back(key(*code));
}

// The key of a numbered sequence (CSI number ~), as xterm, the Linux console and rxvt number them.
std::optional<NamedKey> tilde_key(int number) {
  switch (number) {
    case 1: case 7: return NamedKey::home;
    case 2: return NamedKey::insert;
    case 3: return NamedKey::del;
    case 4: case 8: return NamedKey::end;
    case 5: return NamedKey::page_up;
    case 6: return NamedKey::page_down;
    case 11: return NamedKey::f1;
    case 12: return NamedKey::f2;
    case 13: return NamedKey::f3;
    case 14: return NamedKey::f4;
    case 15: return NamedKey::f5;
    case 17: return NamedKey::f6;
    case 18: return NamedKey::f7;
    case 19: return NamedKey::f8;
    case 20: return NamedKey::f9;
    case 21: return NamedKey::f10;
    case 23: return NamedKey::f11;
    case 24: return NamedKey::f12;
    default: return std::nullopt;
  }
}

// The key of a sequence ending in a letter (CSI or SS3 with an optional modifier).
std::optional<NamedKey> letter_key(char final_byte) {
  switch (final_byte) {
    case 'A': return NamedKey::up;
    case 'B': return NamedKey::down;
    case 'C': return NamedKey::right;
    case 'D': return NamedKey::left;
    case 'H': return NamedKey::home;
    case 'F': return NamedKey::end;
    case 'P': return NamedKey::f1;
    case 'Q': return NamedKey::f2;
    case 'R': return NamedKey::f3;
    case 'S': return NamedKey::f4;
    default: return std::nullopt;
  }
}

// The numbers of a key's parameters ("1;5"): at most four, with no private marker.
std::optional<std::vector<int>> key_parameters(std::string_view text) {
  std::optional<CsiParameters> parameters = csi_parameters(text);
  if (!parameters || parameters->marker != 0 || parameters->numbers.size() > 4) return std::nullopt;
  return std::move(parameters->numbers);
}

// A complete CSI sequence (its parameter text and final byte) as a key, if it is one.
void csi_key(std::string_view parameters, char final_byte, int extra, std::vector<KeyEvent>& out) {
  if ((final_byte == 'M' || final_byte == 'm') && !parameters.empty() && parameters.front() == '<') {
    // An SGR mouse report: ESC [ < button ; x ; y M (pressed or moved) or m (let go).
    const std::optional<CsiParameters> report = csi_parameters(parameters);
    if (report && report->marker == '<' && report->numbers.size() == 3) {
      KeyEvent event;
      event.kind = KeyEvent::Kind::mouse;
      event.mouse = {report->numbers[0], report->numbers[1], report->numbers[2], final_byte == 'm'};
      out.push_back(event);
    }
    return;
  }
  if (final_byte == 'Z' && parameters.empty()) {
    push_named(out, NamedKey::tab, kShift | extra);
    return;
  }
  // rxvt: Shift with the arrows is a lower-case final.
  if (parameters.empty() && final_byte >= 'a' && final_byte <= 'd') {
    push_named(out, *letter_key(static_cast<char>(final_byte - 'a' + 'A')), kShift | extra);
    return;
  }
  // XTSMGRAPHICS' answer, CSI ? 2 ; 0 ; width ; height S: the largest sixel image.
  if (final_byte == 'S') {
    const std::optional<CsiParameters> answer = csi_parameters(parameters);
    if (answer && answer->marker == '?' && answer->numbers.size() == 4 && answer->numbers[0] == 2 &&
        answer->numbers[1] == 0) {
      out.push_back({KeyEvent::Kind::graphics_limit, {}, answer->numbers[2], answer->numbers[3]});
    }
    return;
  }
  const std::optional<std::vector<int>> read = key_parameters(parameters);
  if (!read) return;
  const std::vector<int>& numbers = *read;
  const std::size_t count = numbers.size();
  const int modifiers = (count >= 2 && numbers[1] >= 1 ? numbers[1] - 1 : 0) | extra;
  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    const std::optional<NamedKey> named = count >= 1 ? tilde_key(numbers[0]) : std::nullopt;
    if (!named) return;
    int rxvt = 0;  // rxvt puts the modifier into the final byte
    if (final_byte == '^') rxvt = kCtrl;
    if (final_byte == '$') rxvt = kShift;
    if (final_byte == '@') rxvt = kCtrl | kShift;
    push_named(out, *named, modifiers | rxvt);
    return;
  }
  if (const std::optional<NamedKey> named = letter_key(final_byte); named && (count == 0 || numbers[0] <= 1)) {
    push_named(out, *named, modifiers);
  }
}

// Whether Esc O, the digits `parameters` and `final_byte` are a key terminals send:
// the cursor keys, Home, End and F1 to F4, with an optional modifier digit (ESC O 5 P),
// and rxvt's Ctrl arrows (a lower-case final, no digit).
bool is_ss3_key(std::string_view parameters, unsigned char final_byte) {
  if (final_byte >= 'a' && final_byte <= 'd') return parameters.empty();
  return letter_key(static_cast<char>(final_byte)).has_value();
}

void ss3_key(std::string_view parameters, char final_byte, int extra, std::vector<KeyEvent>& out) {
  // rxvt: Ctrl with the arrows is SS3 and a lower-case final.
  if (parameters.empty() && final_byte >= 'a' && final_byte <= 'd') {
    push_named(out, *letter_key(static_cast<char>(final_byte - 'a' + 'A')), kCtrl | extra);
    return;
  }
  const std::optional<NamedKey> named = letter_key(final_byte);
  // Some terminals put a bare modifier digit before the final: ESC O 5 P.
  const std::optional<std::vector<int>> numbers = named ? key_parameters(parameters) : std::nullopt;
  if (!numbers || numbers->size() > 1) return;
  push_named(out, *named, (numbers->size() == 1 && numbers->front() >= 1 ? numbers->front() - 1 : 0) | extra);
}

bool is_final_byte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void KeyDecoder::start(State state) {
  m_state = state;
  m_sequence.clear();
}

void KeyDecoder::feed(std::string_view bytes, std::vector<KeyEvent>& out) {
  for (char c : bytes) feed_byte(static_cast<unsigned char>(c), out);
}

void KeyDecoder::feed_byte(unsigned char byte, std::vector<KeyEvent>& out) {
  switch (m_state) {
    case State::ground: ground(byte, out); return;
    case State::escape: escape(byte, out); return;
    case State::escape_escape:
      if (byte == '[' || byte == 'O') {
        m_alt = true;
        start(byte == '[' ? State::csi : State::ss3);
        return;
      }
      out.push_back(key(pc::character_key(27)));
      m_state = State::escape;
      escape(byte, out);
      return;
    case State::string_opening: {
      // A terminal's answers open with these; a typist's Alt key would not.
      const bool answer = (m_introducer == 'P' && byte >= 0x20 && byte <= 0x3F) ||
                          (m_introducer == '_' && byte == 'G') || (m_introducer == ']' && byte >= '0' && byte <= '9');
      if (answer) {
        start(State::control_string);
        m_sequence.push_back(static_cast<char>(byte));
        return;
      }
      m_state = State::ground;
      escape_as_key(m_introducer, out);
      ground(byte, out);
      return;
    }
    case State::csi:
    case State::csi_overlong: csi(byte, out); return;
    case State::linux_function:
      if (byte >= 'A' && byte <= 'E') push_named(out, static_cast<NamedKey>(byte - 'A'), m_alt ? kAlt : 0);
      m_state = State::ground;
      return;
    case State::ss3: ss3(byte, out); return;
    case State::control_string:
    case State::control_string_escape: control_string(byte, out); return;
  }
}

void KeyDecoder::ground(unsigned char byte, std::vector<KeyEvent>& out) {
  if (m_utf8.pending() || byte >= 0x80) {
    const pc::Utf8Step step = m_utf8.feed(byte);
    if (step.kind == pc::Utf8Step::Kind::character) {
      if (const auto code = pc::unicode_to_cp437(step.character)) out.push_back(key(pc::character_key(*code)));
    }
    // Invalid UTF-8 gives no key; a byte that broke off a sequence is read afresh.
    if (step.feed_again) ground(byte, out);
    return;
  }
  switch (byte) {
    case kEsc: m_alt = false; start(State::escape); return;
    case 0x03: out.push_back(key(pc::Key::break_key())); return;
    case 0x1A: out.push_back({KeyEvent::Kind::suspend, {}, {}}); return;
    case 0x7F:
    case 0x08: out.push_back(key(pc::character_key(8))); return;
    case 0x0D:
    case 0x0A: out.push_back(key(pc::character_key(13))); return;
    case 0x00: return;  // Ctrl-Space: no character
    default: out.push_back(key(pc::character_key(byte))); return;
  }
}

void KeyDecoder::escape(unsigned char byte, std::vector<KeyEvent>& out) {
  switch (byte) {
    case '[': start(State::csi); return;
    case 'O': start(State::ss3); return;
    case kEsc: m_state = State::escape_escape; return;
    case 'P':
    case '_':
    case ']':
      m_introducer = static_cast<char>(byte);
      m_state = State::string_opening;
      return;
    default:
      m_state = State::ground;
      if (byte < 0x80) {
        escape_as_key(static_cast<char>(byte), out);
      } else {
        out.push_back(key(pc::character_key(27)));
        ground(byte, out);
      }
      return;
  }
}

void KeyDecoder::escape_as_key(char introducer, std::vector<KeyEvent>& out) {
  // Alt with a letter (Alt+Shift+P is Alt+P), a digit, '-' or '=' has a PC code; with
  // anything else it is Esc, then the character on its own.
  if (const auto code = pc::alt_character(introducer)) {
    out.push_back(key(*code));
    return;
  }
  out.push_back(key(pc::character_key(27)));
  ground(static_cast<unsigned char>(introducer), out);
}

void KeyDecoder::csi(unsigned char byte, std::vector<KeyEvent>& out) {
  if (m_state == State::csi && m_sequence.empty() && byte == '[') {
    m_state = State::linux_function;
    return;
  }
  const bool rxvt_shift = byte == '$' && !m_sequence.empty() && m_sequence.find_first_of("?<=>") == std::string::npos;
  if (is_final_byte(byte) || rxvt_shift) {
    if (m_state == State::csi) csi_key(m_sequence, static_cast<char>(byte), m_alt ? kAlt : 0, out);
    start(State::ground);
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    if (m_state == State::csi && m_sequence.size() < kLongestCsi) {
      m_sequence.push_back(static_cast<char>(byte));
    } else {
      start(State::csi_overlong);
    }
    return;
  }
  // A broken sequence: it is dropped, and an Esc starts the next one.
  start(State::ground);
  if (byte == kEsc) ground(byte, out);
}

void KeyDecoder::ss3(unsigned char byte, std::vector<KeyEvent>& out) {
  if (is_ss3_key(m_sequence, byte)) {
    ss3_key(m_sequence, static_cast<char>(byte), m_alt ? kAlt : 0, out);
    start(State::ground);
    return;
  }
  if (byte >= '0' && byte <= '9' && m_sequence.size() < 2) {
    m_sequence.push_back(static_cast<char>(byte));
    return;
  }
  // No key ends this way: Esc O was Alt+Shift+O typed before other keys, which are
  // read as themselves.
  release_ss3(out);
  ground(byte, out);
}

void KeyDecoder::release_ss3(std::vector<KeyEvent>& out) {
  const std::string held = std::move(m_sequence);
  const bool alt = m_alt;
  start(State::ground);
  m_alt = false;
  if (alt) out.push_back(key(pc::character_key(27)));  // Esc Esc O: Esc, then Alt+O
  escape_as_key('O', out);
  for (char c : held) ground(static_cast<unsigned char>(c), out);
}

void KeyDecoder::control_string(unsigned char byte, std::vector<KeyEvent>& out) {
  const bool ended = (m_state == State::control_string_escape && byte == '\\') ||
                     (m_state == State::control_string && byte == '\a' && m_introducer == ']');
  if (ended) {
    start(State::ground);
    return;
  }
  m_state = byte == kEsc ? State::control_string_escape : State::control_string;
  m_sequence.push_back(static_cast<char>(byte));
  if (m_sequence.size() > kLongestControlString) release_control_string(out);
}

void KeyDecoder::release_control_string(std::vector<KeyEvent>& out) {
  const std::string body = std::move(m_sequence);
  start(State::ground);
  escape_as_key(m_introducer, out);
  for (char c : body) feed_byte(static_cast<unsigned char>(c), out);
}

void KeyDecoder::flush(std::vector<KeyEvent>& out) {
  const State state = m_state;
  if (state == State::ss3) release_ss3(out);  // Alt+Shift+O, and the digits after it
  if (state != State::control_string && state != State::control_string_escape) start(State::ground);
  switch (state) {
    case State::escape: out.push_back(key(pc::character_key(27))); break;
    case State::escape_escape:
      out.push_back(key(pc::character_key(27)));
      out.push_back(key(pc::character_key(27)));
      break;
    case State::string_opening: escape_as_key(m_introducer, out); break;
    case State::control_string:
    case State::control_string_escape: release_control_string(out); break;
    default: break;  // an unfinished sequence is dropped
  }
  if (m_utf8.pending()) m_utf8.finish();  // a truncated character gives no key
  // Releasing a control string may itself leave an unfinished sequence: settle it too.
  if (pending()) flush(out);
}

std::vector<KeyEvent> decode_keys(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed(bytes, keys);
  decoder.flush(keys);
  return keys;
}

}  // namespace display::terminal

// The one UTF-8 decoder of the program, for every input that arrives as UTF-8 (typed
// in a terminal, a window's text events, a key script). It follows one rule for bytes
// that are not UTF-8: each maximal invalid part (a stray byte, an overlong form, a
// surrogate, a sequence cut short) is reported as one invalid step, and never becomes
// a character, so no invalid input can turn into code 0 or into a character that was
// not typed. It decodes a byte at a time, so a sequence split across reads decodes the
// same as one read whole.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

struct Utf8Step {
  enum class Kind { pending, character, invalid };
  Kind kind = Kind::pending;
  char32_t character = 0;
  // The byte fed could not continue the sequence before it (reported invalid here);
  // it starts afresh and must be fed again.
  bool feed_again = false;
};

class Utf8Decoder {
 public:
  Utf8Step feed(std::uint8_t byte);
  // The input ends: a sequence begun and not finished is invalid.
  Utf8Step finish();
  bool pending() const { return m_needed > 0; }

 private:
  char32_t m_value = 0;
  int m_needed = 0;            // continuation bytes still to come
  std::uint8_t m_lower = 0x80;  // the range the next continuation byte must lie in
  std::uint8_t m_upper = 0xBF;
};

// Decodes all of `text`, calling `on_character(char32_t)` for each character and
// `on_invalid()` for each invalid part, in order.
template <class OnCharacter, class OnInvalid>
void decode_utf8(std::string_view text, OnCharacter&& on_character, OnInvalid&& on_invalid) {
  Utf8Decoder decoder;
  const auto take = [&](const Utf8Step& step) {
    if (step.kind == Utf8Step::Kind::character) on_character(step.character);
    else if (step.kind == Utf8Step::Kind::invalid) on_invalid();
  };
  for (char c : text) {
    Utf8Step step = decoder.feed(static_cast<std::uint8_t>(c));
    take(step);
    if (step.feed_again) take(decoder.feed(static_cast<std::uint8_t>(c)));
  }
  take(decoder.finish());
}

}  // namespace pc

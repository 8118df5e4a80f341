#include "pc/utf8.h"

namespace pc {

Utf8Step Utf8Decoder::feed(std::uint8_t byte) {
  if (m_needed > 0) {
    if (byte < m_lower || byte > m_upper) {
      m_needed = 0;
      return {Utf8Step::Kind::invalid, 0, true};
    }
    m_value = (m_value << 6) | (byte & 0x3F);
    m_lower = 0x80;
    m_upper = 0xBF;
    if (--m_needed > 0) return {};
    return {Utf8Step::Kind::character, m_value, false};
  }
  if (byte < 0x80) return {Utf8Step::Kind::character, byte, false};
  // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
  m_lower = 0x80;
  m_upper = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    m_needed = 1;
    m_value = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    m_needed = 2;
    m_value = byte & 0x0F;
    if (byte == 0xE0) m_lower = 0xA0;
    if (byte == 0xED) m_upper = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    m_needed = 3;
    m_value = byte & 0x07;
    if (byte == 0xF0) m_lower = 0x90;
    if (byte == 0xF4) m_upper = 0x8F;
  } else {
    return {Utf8Step::Kind::invalid, 0, false};  // a continuation byte or a byte never used
  }
  return {};
}

Utf8Step Utf8Decoder::finish() {
  if (m_needed == 0) return {};
  m_needed = 0;
  return {Utf8Step::Kind::invalid, 0, false};
}

}  // namespace pc

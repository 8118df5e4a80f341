// The 8 x 8 font in which the graphics screen draws the text printed on it:
// one glyph for every code page 437 byte, a row a byte, the leftmost pixel the high bit.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

using Glyph8x8 = std::array<std::uint8_t, 8>;

// Generated at build time (tools/font).
extern const std::array<Glyph8x8, 256> kFont8x8;

}  // namespace pc

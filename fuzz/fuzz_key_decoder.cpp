// Fuzzes the terminal's key decoder with its split property: the keys decoded from the
// bytes are the same however the bytes are split across reads. The first two bytes
// choose the splits; the rest are what the terminal sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "display/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::uint32_t state = static_cast<std::uint32_t>(data[0] << 8 | data[1]) | 1u;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::vector<display::terminal::KeyEvent> whole = display::terminal::decode_keys(bytes);

  display::terminal::KeyDecoder decoder;
  std::vector<display::terminal::KeyEvent> split;
  for (std::size_t at = 0; at < bytes.size();) {
    state = state * 1103515245u + 12345u;
    const std::size_t length = std::min<std::size_t>(bytes.size() - at, 1 + (state >> 16) % 16);
    decoder.feed(bytes.substr(at, length), split);
    at += length;
  }
  decoder.flush(split);
  if (split != whole) std::abort();
  if (decoder.pending()) std::abort();  // a flush settles everything held
  return 0;
}

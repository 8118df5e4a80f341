// The one reader of whole numbers in the command line's values: the formula or method,
// --size, --threads, --supersample and --pace.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace app {

// The number that `text` spells in decimal digits alone (no sign, no blank), when it is
// at most `upper`; nothing otherwise.
inline std::optional<long> whole_number(std::string_view text, long upper) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || value > upper) return std::nullopt;
  return value;
}

}  // namespace app

/*
 * Reads the text in one pass: digits grow the last number in the list, and each ';' opens a new
 * one at 0.
 */
#include "display/terminal/csi_parameters.h"

namespace display::terminal {

std::optional<CsiParameters> csi_parameters(std::string_view text) {
  CsiParameters parameters;
  if (!text.empty() && text.front() >= '<' && text.front() <= '?') {
    parameters.marker = text.front();
    text.remove_prefix(1);
  }
  if (text.empty()) return parameters;
  parameters.numbers.push_back(0);
  for (const char c : text) {
    if (c == ';') {
      parameters.numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      int& n = parameters.numbers.back();
      // Tested before multiplying: 99999 then 9 gives 999999, but 100000 then any digit gives
      // 1000000, which further digits leave unchanged.
      n = n >= kLargestCsiNumber / 10 ? kLargestCsiNumber : n * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return parameters;
}

}  // namespace display::terminal

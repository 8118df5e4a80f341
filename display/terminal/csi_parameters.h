// The one reading of a CSI sequence's parameter text, for the keys a terminal sends
// ("1;5" of ESC [ 1 ; 5 A) and for its answers to the display's queries ("?62;4").
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace display::terminal {

// A number of the parameters stops growing here, so that no text can overflow it.
inline constexpr int kLargestCsiNumber = 1'000'000;

struct CsiParameters {
  char marker = 0;           // a private marker ('<', '=', '>' or '?') before the numbers, or 0
  std::vector<int> numbers;  // the fields between ';', an empty one 0; none for an empty text
};

// Nothing when the text holds anything but the marker, digits and ';'.
std::optional<CsiParameters> csi_parameters(std::string_view text);

}  // namespace display::terminal

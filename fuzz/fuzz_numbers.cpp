// Fuzzes the number reading of replies (atof and atol): any text is read without a
// fault, and white space before it changes nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pc/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // ends at its first NUL for the reading
  const std::string spaced = " \t" + text;
  const double value = pc::atof(text.c_str());
  const double spaced_value = pc::atof(spaced.c_str());
  if (!(value == spaced_value || (std::isnan(value) && std::isnan(spaced_value)))) std::abort();
  if (pc::atol(text.c_str()) != pc::atol(spaced.c_str())) std::abort();
  return 0;
}

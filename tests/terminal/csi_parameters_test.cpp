/*
 * Checks csi_parameters, which splits the text between a CSI and its final byte into an optional
 * marker and a list of numbers, or returns nothing if the text has another form.
 */
#include "display/terminal/csi_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace display::terminal {
namespace {

TEST(CsiParameters, TheMarkerAndTheFieldsAreReadAndAnythingElseIsNone) {
  struct Case {
    std::string text;
    bool read;
    char marker;
    std::vector<int> numbers;
  };
  // An empty field counts as 0, so a lone semicolon makes two zeros, yet empty text makes no
  // numbers at all. A number too large is held at kLargestCsiNumber instead of overflowing, and a
  // marker is accepted just once, at the front.
  const Case cases[] = {
      {"", true, 0, {}},
      {"1;5", true, 0, {1, 5}},
      {"?62;4;6", true, '?', {62, 4, 6}},
      {">0", true, '>', {0}},
      {";", true, 0, {0, 0}},
      {"1;;3", true, 0, {1, 0, 3}},
      {"?", true, '?', {}},
      {"999999", true, 0, {999999}},
      {"1000000", true, 0, {1000000}},
      {"99999999999999999999;2", true, 0, {kLargestCsiNumber, 2}},
      {"1:2", false, 0, {}},
      {"1;?5", false, 0, {}},
      {"??1", false, 0, {}},
      {" 1", false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<CsiParameters> parameters = csi_parameters(c.text);
    ASSERT_EQ(parameters.has_value(), c.read);
    // A rejected text has no fields to compare, and the assertion above has already confirmed that
    // rejection was expected.
    if (!parameters) continue;
    EXPECT_EQ(parameters->marker, c.marker);
    EXPECT_EQ(parameters->numbers, c.numbers);
  }
}

}  // namespace
}  // namespace display::terminal

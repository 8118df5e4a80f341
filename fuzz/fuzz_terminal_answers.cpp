// Fuzzes the parser of the terminal's answers to the start-up queries: any bytes, as a
// terminal or a typist might send them meanwhile, are read without a fault, and what
// answers nothing is kept, never more than came.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "display/terminal/capabilities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const display::terminal::TerminalAnswers answers =
      display::terminal::parse_answers(std::string_view(reinterpret_cast<const char*>(data), size));
  if (answers.other_input.size() > size) std::abort();
  return 0;
}

/*
 * Formats the whole text in memory and hands it to the bound machine in one write, so bind() must
 * come first.
 */
#include "pc/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace pc {

namespace detail {
Machine* g_machine = nullptr;
}

int printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up `args`, so the pass that fills the text needs its own copy.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return length;
  }
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<std::size_t>(length));
  machine().write(text);
  return length;
}

}  // namespace pc

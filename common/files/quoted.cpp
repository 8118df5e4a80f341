#include "files/quoted.h"

#include "files/printable.h"

namespace files {

std::string quoted(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  // Control characters and bytes that are not UTF-8 by the one rule of every message.
  std::string shown = "'";
  shown += printable(out);
  shown += '\'';
  return shown;
}

}  // namespace files

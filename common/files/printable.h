// Messages that quote outside input (a key script, a file name, a command-line word)
// show it with every byte that a terminal could take as a control shown escaped, so an
// error message can never change the terminal it is read on.
#pragma once

#include <string>
#include <string_view>

namespace files {

// `text` with control characters (C0, DEL and C1) and bytes that are not UTF-8 written
// as \xHH; printable UTF-8 text is kept as it is.
std::string printable(std::string_view text);

}  // namespace files

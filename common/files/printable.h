// Messages that quote outside input (a key script, a file name, a command-line word)
// show it with every byte that a terminal could take as a control shown escaped, so an
// error message can never change the terminal it is read on.
#pragma once

#include <string>
#include <string_view>

namespace files {

// `text` with control characters (C0, DEL and C1), the invisible format characters
// (bidirectional controls such as U+202E, zero-width characters) and bytes that are not
// UTF-8 written as \xHH, byte by byte; printable UTF-8 text is kept as it is.
std::string printable(std::string_view text);

// `text` broken into lines of at most `width` characters between words, for a message
// that must not wrap in an 80-column terminal; its own line ends are kept, and a word
// longer than a line stands alone on its line.
std::string wrapped(std::string_view text, std::size_t width = 80);

}  // namespace files

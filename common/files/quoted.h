// Outside input (a path, an option's value) quoted for a message: in single quotes,
// with control characters, backslashes and quotes written as escapes so that what a
// user typed can never move the cursor or recolour the terminal.
#pragma once

#include <string>

namespace files {

std::string quoted(const std::string& text);

}  // namespace files

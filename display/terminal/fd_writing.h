// The one loop that writes bytes to the terminal whole. Async-signal-safe (write and
// poll only), so that the signal handlers that give the terminal back use it too.
#pragma once

#include <cstddef>

namespace display::terminal {

// Writes all `length` bytes of `bytes` to `fd`, again after an interruption and, on a
// descriptor that would block, after waiting for room. False when the descriptor fails.
bool write_fully(int fd, const char* bytes, std::size_t length);

}  // namespace display::terminal

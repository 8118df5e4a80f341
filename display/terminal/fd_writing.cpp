/*
 * Offers the descriptor whatever remains until nothing does, since one write may take only part.
 */
#include "display/terminal/fd_writing.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace display::terminal {

bool write_fully(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // Waits at most 100 ms; the next write, not poll's result, tells whether there is room.
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    if (n == 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace display::terminal

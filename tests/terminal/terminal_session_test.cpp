#include "display/terminal/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace display::terminal {
namespace {

constexpr tcflag_t kCookedFlags = ECHO | ICANON | ISIG;

// A SIGTERM that comes while the session gives the terminal back (held up here by the
// terminal's output being suspended, so the screen's last bytes wait) still leaves the
// terminal's settings as they were found.
TEST(TerminalSession, AnEndingSignalDuringTheRestoreLeavesTheSettingsRestored) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string name = ::ptsname(master);
  const int keep = ::open(name.c_str(), O_RDWR | O_NOCTTY);  // keeps the settings after the child
  ASSERT_GE(keep, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(keep, &before), 0);
  ASSERT_EQ(before.c_lflag & kCookedFlags, kCookedFlags);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);

  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY);
    std::string error;
    auto session = TerminalSession::open(fd, fd, error);
    if (!session || ::tcflow(fd, TCOOFF) != 0) ::_exit(3);
    [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
    session->restore();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::usleep(100 * 1000);  // the child is in the restore by now, its screen bytes waiting
  ::kill(child, SIGTERM);
  // The terminal's output goes on, and what it was sent is read until the child is gone.
  ASSERT_EQ(::tcflow(keep, TCOON), 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  int status = 0;
  for (;;) {
    char buffer[4096];
    while (::read(master, buffer, sizeof buffer) > 0) {
    }
    if (::waitpid(child, &status, WNOHANG) == child) break;
    ::usleep(1000);
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  termios after{};
  ASSERT_EQ(::tcgetattr(keep, &after), 0);
  EXPECT_EQ(after.c_lflag & kCookedFlags, kCookedFlags);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  ::close(keep);
  ::close(master);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace display::terminal

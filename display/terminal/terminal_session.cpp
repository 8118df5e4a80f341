#include "display/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "display/terminal/fd_writing.h"
#include "files/temporary_names.h"

namespace display::terminal {
namespace {

// Cancels any sequence a write cut short, resets colours, turns mouse reporting off,
// autowrap and the cursor back on and leaves the alternate screen.
constexpr char kLeave[] = "\x18\x1b[0m" BIOMORPH_MOUSE_REPORTING_OFF "\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";

// Every signal that ends a program gives the terminal back first (SIGUSR1, SIGALRM too).
constexpr auto& kEndingSignals = files::kEndingSignals;
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::array<int, 3> kOtherSignals = {SIGTSTP, SIGCONT, SIGWINCH};

// What the signal handlers need, set up before they are installed. Handlers read
// it only; the flags are lock-free atomics, which handlers may touch.
struct HandlerState {
  int input_fd = -1;
  int output_fd = -1;
  termios found{};  // the settings the terminal had
  termios raw{};
  int wake_read = -1;
  int wake_write = -1;
  bool alternate_screen = true;  // the screen is ours too: leave and enter it
};
HandlerState g_state;
volatile std::sig_atomic_t g_active = 0;  // the terminal is ours and must be restored
volatile std::sig_atomic_t g_title_saved = 0;  // the terminal holds the title it had: give it back
constexpr char kSaveTitle[] = "\x1b[22;2t";
constexpr char kRestoreTitle[] = "\x1b[23;2t";

std::atomic<bool> g_resized{false};
std::atomic<bool> g_continued{false};
std::atomic<bool> g_stop_group{false};
std::atomic<int> g_continue_count{0};  // SIGCONT handled so often
static_assert(std::atomic<int>::is_always_lock_free);  // Ctrl-Z: the whole process group stops, as the terminal would stop it
struct sigaction g_previous[NSIG];
static_assert(std::atomic<bool>::is_always_lock_free);

// How long a signal handler may wait for the terminal to take the leave sequence.
constexpr long kSignalWriteDeadlineMs = 200;

long milliseconds_now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes what the terminal takes of `bytes` within the deadline, without blocking: a
// terminal that reads nothing (a frozen emulator, a stopped ssh) must not keep a signal
// from ending the program. Async-signal-safe; the descriptor's flags are put back.
void write_with_deadline(int fd, const char* bytes, std::size_t length) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  const long deadline = milliseconds_now() + kSignalWriteDeadlineMs;
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    const long left = deadline - milliseconds_now();
    if ((n < 0 && errno != EINTR && errno != EAGAIN) || left <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
  ::fcntl(fd, F_SETFL, flags);
}

// Async-signal-safe: write(), fcntl() and tcsetattr() only. The settings come first:
// they are what a user cannot do without. Doing it twice does no harm.
void give_back_terminal() {
  ::tcsetattr(g_state.input_fd, TCSANOW, &g_state.found);
  if (g_state.alternate_screen) write_with_deadline(g_state.output_fd, kLeave, sizeof kLeave - 1);
  if (g_title_saved != 0) {
    g_title_saved = 0;
    write_with_deadline(g_state.output_fd, kRestoreTitle, sizeof kRestoreTitle - 1);
  }
}

void take_terminal() {
  ::tcsetattr(g_state.input_fd, TCSANOW, &g_state.raw);
  if (g_state.alternate_screen) write_fully(g_state.output_fd, kEnter, sizeof kEnter - 1);
}

void poke_wake() {
  const char byte = 'w';
  [[maybe_unused]] const ssize_t n = ::write(g_state.wake_write, &byte, 1);
}

void set_handler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal_number, &action, nullptr);
}

// Lets `signal_number` act as it would without us: default action, unblocked, raised
// (for the whole process group when `group`).
void die_by(int signal_number, bool group = false) {
  set_handler(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  if (!group) {
    ::raise(signal_number);
    return;
  }
  // The group's signal may stop this process a moment later, through another thread;
  // the handler must not be put back before that stop has come and gone.
  const int continued_before = g_continue_count.load();
  ::kill(0, signal_number);
  while (g_continue_count.load() == continued_before) {
    timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
}

// The parent of process `pid`, read from /proc/PID/stat with async-signal-safe calls
// only; 0 when it cannot be read.
long parent_of(long pid) {
  char path[32] = "/proc/";
  char digits[24];
  int n = 0;
  for (long rest = pid; n == 0 || rest > 0; rest /= 10) digits[n++] = static_cast<char>('0' + rest % 10);
  std::size_t at = 6;
  while (n > 0) path[at++] = digits[--n];
  for (const char* tail = "/stat"; *tail != '\0'; ++tail) path[at++] = *tail;
  path[at] = '\0';
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[512];
  ssize_t got;
  do {
    got = ::read(fd, text, sizeof text);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  // "pid (name) state ppid ...": the name may hold anything, so the field is read
  // after its last ')'.
  const char* p = nullptr;
  for (ssize_t i = 0; i < got; ++i) {
    if (text[i] == ')') p = text + i + 1;
  }
  const char* end = text + (got > 0 ? got : 0);
  if (p == nullptr || end - p < 4) return 0;
  p += 3;  // " S "
  long parent = 0;
  while (p < end && *p >= '0' && *p <= '9') parent = parent * 10 + (*p++ - '0');
  return parent;
}

// Whether a stop can happen: not for a session leader (no job-control shell started
// it: xterm -e, tmux new 'program', ssh -t host program), and not for an orphaned
// process group (no ancestor in another group of the same session to continue it),
// whose stops the kernel discards. Async-signal-safe.
bool stopping_is_possible() {
  const pid_t group = ::getpgrp();
  const pid_t session = ::getsid(0);
  if (session == ::getpid()) return false;
  long pid = ::getppid();
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    const pid_t ancestor_group = ::getpgid(static_cast<pid_t>(pid));
    const pid_t ancestor_session = ::getsid(static_cast<pid_t>(pid));
    if (ancestor_group < 0 || ancestor_session != session) return false;  // no one in the session above
    if (ancestor_group != group) return true;  // a job-control shell (or the like) above the group
    pid = parent_of(pid);  // a shell script in the same group: look above it
  }
  return false;
}

void on_ending_signal(int signal_number) {
  // The flag is cleared only once the terminal is back, so no way out can skip it.
  if (g_active) {
    give_back_terminal();
    g_active = 0;
  }
  // A handler that was there before (removing unfinished files) ends the process.
  const auto previous = g_previous[signal_number].sa_handler;
  if (previous != SIG_DFL && previous != SIG_IGN && (g_previous[signal_number].sa_flags & SA_SIGINFO) == 0) {
    previous(signal_number);
  }
  die_by(signal_number);
}

void on_stop(int signal_number) {
  const int saved_errno = errno;
  if (!stopping_is_possible()) {
    // The kernel would discard the stop: the terminal stays ours and the session goes on.
    errno = saved_errno;
    return;
  }
  if (g_active) give_back_terminal();
  // The group (a shell script that started us) stops only now, after the terminal is
  // given back, so that the shell's "Stopped" lands on its own screen.
  die_by(signal_number, g_stop_group.exchange(false));  // stops here until SIGCONT
  set_handler(signal_number, on_stop);
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  g_continue_count.fetch_add(1);
  if (g_active) {
    take_terminal();
    g_continued.store(true);
    poke_wake();
  }
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  g_resized.store(true);
  if (g_active) poke_wake();
  errno = saved_errno;
}

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal_number, &action, &g_previous[signal_number]);
}

bool session_open = false;

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::open(int input_fd, int output_fd, std::string& error,
                                                       bool alternate_screen) {
  if (session_open) {
    error = "the terminal is already in use by this program";
    return nullptr;
  }
  if (!::isatty(input_fd) || !::isatty(output_fd)) {
    error = "the terminal display needs a terminal on standard input and output";
    return nullptr;
  }
  termios found{};
  if (::tcgetattr(input_fd, &found) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  int wake[2];
  if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  termios raw = found;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  g_state = HandlerState{input_fd, output_fd, found, raw, wake[0], wake[1], alternate_screen};
  g_resized.store(false);
  g_continued.store(false);
  for (int s : kEndingSignals) install(s, on_ending_signal);
  for (int s : kCrashSignals) install(s, on_ending_signal);
  install(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
  install(SIGWINCH, on_resize);
  // TCSANOW, not TCSAFLUSH: keys typed while the program started are kept as its first keys.
  if (::tcsetattr(input_fd, TCSANOW, &raw) != 0) {
    error = std::string("cannot put the terminal into raw mode: ") + std::strerror(errno);
    for (int s : kEndingSignals) ::sigaction(s, &g_previous[s], nullptr);
    for (int s : kCrashSignals) ::sigaction(s, &g_previous[s], nullptr);
    for (int s : kOtherSignals) ::sigaction(s, &g_previous[s], nullptr);
    ::close(wake[0]);
    ::close(wake[1]);
    return nullptr;
  }
  if (alternate_screen) write_fully(output_fd, kEnter, sizeof kEnter - 1);
  g_active = 1;
  session_open = true;
  return std::unique_ptr<TerminalSession>(new TerminalSession(input_fd, output_fd, alternate_screen));
}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::restore() {
  if (m_restored) return;
  m_restored = true;
  // Handlers first, so that no signal can come between and take the terminal again.
  for (int s : kOtherSignals) ::sigaction(s, &g_previous[s], nullptr);
  // The settings, then the screen, and only then the flag: an ending signal that comes
  // meanwhile restores them too, which does no harm. At the program's end, answers to
  // queries that came too late are dropped, not left for the shell to read; after a
  // short exchange of queries, keys typed meanwhile stay for the display that comes next.
  ::tcsetattr(m_input_fd, m_alternate_screen ? TCSAFLUSH : TCSANOW, &g_state.found);
  if (m_alternate_screen) write_fully(m_output_fd, kLeave, sizeof kLeave - 1);
  if (g_title_saved != 0) {
    g_title_saved = 0;
    write_fully(m_output_fd, kRestoreTitle, sizeof kRestoreTitle - 1);
  }
  g_active = 0;
  for (int s : kEndingSignals) ::sigaction(s, &g_previous[s], nullptr);
  for (int s : kCrashSignals) ::sigaction(s, &g_previous[s], nullptr);
  ::close(g_state.wake_read);
  ::close(g_state.wake_write);
  g_state.wake_read = g_state.wake_write = -1;
  session_open = false;
}

void TerminalSession::save_title() {
  if (m_restored || g_title_saved != 0) return;
  write_fully(m_output_fd, kSaveTitle, sizeof kSaveTitle - 1);
  g_title_saved = 1;
}

int TerminalSession::wake_fd() const { return g_state.wake_read; }

void TerminalSession::wake() { poke_wake(); }

void TerminalSession::drain_wake() {
  char buffer[64];
  while (::read(g_state.wake_read, buffer, sizeof buffer) > 0) {
  }
}

void TerminalSession::write_all(const std::string& bytes) {
  if (m_restored) return;
  write_fully(m_output_fd, bytes.data(), bytes.size());
}

TerminalSize TerminalSession::size() const {
  winsize ws{};
  if (::ioctl(m_output_fd, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

bool TerminalSession::take_resized() { return g_resized.exchange(false); }
bool TerminalSession::take_continued() { return g_continued.exchange(false); }

void TerminalSession::suspend() {
  // Where no stop can happen, the suspend key is ignored, as shells ignore it.
  if (!stopping_is_possible()) return;
  // The whole process group stops, as when the terminal sends SIGTSTP, so that a shell
  // script that started the program stops with it and the shell takes the terminal back.
  g_stop_group.store(true);
  ::raise(SIGTSTP);
}

}  // namespace display::terminal

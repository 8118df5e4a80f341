#include "display/terminal/terminal_factory.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>
#include <utility>

#include "display/terminal/screen_frames.h"
#include "display/terminal/terminal_display.h"
#include "display/terminal/terminal_session.h"
#include "files/printable.h"

namespace display {
namespace {

using terminal::TerminalAnswers;

constexpr int kQueryTimeoutMs = 250;

// Reports a BIOMORPH_GRAPHICS that names no mode, once.
void warn_of_forced_graphics(const terminal::TerminalEnvironment& environment, TerminalProbe& probe) {
  if (probe.warned) return;
  probe.warned = true;
  std::string warning;
  terminal::choose_capabilities(environment, nullptr, &warning);
  if (!warning.empty()) std::fprintf(stderr, "%s\n", files::wrapped(warning).c_str());
}

}  // namespace

TerminalProbe probe_terminal() {
  TerminalProbe probe;
  const terminal::TerminalEnvironment environment = terminal::read_environment();
  warn_of_forced_graphics(environment, probe);
  if (terminal::should_query(environment)) {
    std::string error;
    // Raw mode for the exchange only, with every way out covered, the screen untouched.
    auto session = terminal::TerminalSession::open(STDIN_FILENO, STDOUT_FILENO, error, false);
    if (!session) return probe;
    probe.answers = terminal::query_terminal(STDIN_FILENO, STDOUT_FILENO, environment, kQueryTimeoutMs);
    session->restore();
  }
  const terminal::TerminalCapabilities capabilities =
      terminal::choose_capabilities(environment, probe.answers ? &*probe.answers : nullptr);
  if (capabilities.protocol != terminal::GraphicsProtocol::cells) {
    probe.shows_pixels_exactly = true;
    return probe;
  }
  // Character cells are exact too when the terminal has room for half blocks.
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    probe.shows_pixels_exactly =
        terminal::choose_cell_geometry(size.ws_col, size.ws_row, capabilities.symbols).exact;
  }
  return probe;
}

MadeDisplay make_terminal_display(const DisplayRequest& request, const TerminalProbe& probe) {
  const terminal::TerminalEnvironment environment = terminal::read_environment();
  TerminalProbe warned = probe;
  warn_of_forced_graphics(environment, warned);

  // A terminal that says it can only print lines (TERM=dumb: an editor's shell buffer)
  // cannot take the full-screen session.
  if (environment.term == "dumb") {
    return MadeDisplay::failed(DisplayFailure::Kind::cannot_start,
                               "this terminal (TERM=dumb) cannot take a full-screen session; --window or "
                               "--headless runs the program without it");
  }
  std::string error;
  auto session = terminal::TerminalSession::open(STDIN_FILENO, STDOUT_FILENO, error);
  if (!session) return MadeDisplay::failed(DisplayFailure::Kind::cannot_start, error);
  std::optional<TerminalAnswers> answers = probe.answers;
  if (!answers && terminal::should_query(environment)) {
    answers = terminal::query_terminal(STDIN_FILENO, STDOUT_FILENO, environment, kQueryTimeoutMs);
  }
  const bool use_answers = answers && terminal::should_query(environment);
  const terminal::TerminalCapabilities capabilities =
      terminal::choose_capabilities(environment, use_answers ? &*answers : nullptr);
  // Keys typed while the terminal was being asked are the program's first keys.
  std::string typed_ahead;
  if (answers) typed_ahead = std::exchange(answers->other_input, std::string());
  try {
    auto display =
        std::make_unique<terminal::TerminalDisplay>(std::move(session), capabilities, std::move(typed_ahead));
    display->explore_within(request.exploring);
    return MadeDisplay::made(std::move(display));
  } catch (const std::system_error& failure) {
    // The key reader's thread could not start (a process or memory limit); the session
    // has given the terminal back by now.
    return MadeDisplay::failed(DisplayFailure::Kind::cannot_start,
                               std::string("cannot start a thread: ") + failure.code().message());
  }
}

}  // namespace display

#include "display/terminal/terminal_factory.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "display/terminal/capabilities.h"
#include "display/terminal/screen_frames.h"
#include "display/terminal/terminal_display.h"
#include "display/terminal/terminal_session.h"

namespace display {
namespace {

using terminal::TerminalAnswers;

constexpr int kQueryTimeoutMs = 250;

// The terminal's answers, once asked; a terminal does not change while the program runs.
std::optional<TerminalAnswers> g_answers;

const TerminalAnswers* answers_for(const terminal::TerminalEnvironment& environment) {
  if (!terminal::should_query(environment)) return nullptr;
  return g_answers ? &*g_answers : nullptr;
}

}  // namespace

bool terminal_shows_pixels_exactly() {
  const terminal::TerminalEnvironment environment = terminal::read_environment();
  if (!g_answers && terminal::should_query(environment)) {
    std::string error;
    // Raw mode for the exchange only, with every way out covered, the screen untouched.
    auto session = terminal::TerminalSession::open(STDIN_FILENO, STDOUT_FILENO, error, false);
    if (!session) return false;
    g_answers = terminal::query_terminal(STDIN_FILENO, STDOUT_FILENO, environment.term, kQueryTimeoutMs);
    session->restore();
  }
  const terminal::TerminalCapabilities capabilities =
      terminal::choose_capabilities(environment, answers_for(environment));
  if (capabilities.protocol != terminal::GraphicsProtocol::cells) return true;
  // Character cells are exact too when the terminal has room for half blocks.
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return false;
  return terminal::choose_cell_layout(size.ws_col, size.ws_row).half_blocks;
}

std::unique_ptr<Display> make_terminal_display(const DisplayRequest& /*request*/, std::string& error) {
  const terminal::TerminalEnvironment environment = terminal::read_environment();
  std::string warning;
  terminal::choose_capabilities(environment, nullptr, &warning);
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());

  auto session = terminal::TerminalSession::open(STDIN_FILENO, STDOUT_FILENO, error);
  if (!session) return nullptr;
  if (!g_answers && terminal::should_query(environment)) {
    g_answers = terminal::query_terminal(STDIN_FILENO, STDOUT_FILENO, environment.term, kQueryTimeoutMs);
  }
  const terminal::TerminalCapabilities capabilities =
      terminal::choose_capabilities(environment, answers_for(environment));
  // Keys typed while the terminal was being asked are the program's first keys.
  std::string typed_ahead;
  if (g_answers) typed_ahead = std::exchange(g_answers->other_input, std::string());
  return std::make_unique<terminal::TerminalDisplay>(std::move(session), capabilities, std::move(typed_ahead));
}

}  // namespace display

#include "display/window/window_factory.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "display/window/window_display.h"
#include "display/window_module.h"

namespace display {
namespace {

// How long a desktop may take to answer before the program goes on without it.
constexpr std::chrono::milliseconds kProbeDeadline{1000};

enum class Probe { desktop, no_desktop, no_answer };

// Starts SDL's video in a child process, which the deadline can end: a display server
// that does not answer (stopped, or on a host that drops the packets) would hold SDL
// for a minute and more. SDL quietly falls back to an offscreen driver when no desktop
// answers, so the driver it picks tells whether a window would be seen.
Probe probe_desktop() {
  const pid_t child = ::fork();
  if (child < 0) return Probe::no_desktop;
  if (child == 0) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool desktop = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && is_desktop_driver(SDL_GetCurrentVideoDriver());
    ::_exit(desktop ? 0 : 1);  // nothing of the parent's is flushed or torn down here
  }
  const auto deadline = std::chrono::steady_clock::now() + kProbeDeadline;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Probe::desktop : Probe::no_desktop;
    if (done < 0) return Probe::no_desktop;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return Probe::no_answer;
}

// The desktop named by the environment, for messages.
std::string desktop_name() {
  const char* x11 = std::getenv("DISPLAY");
  if (x11 != nullptr && *x11 != '\0') return std::string("the X display ") + x11;
  return std::string("the Wayland display ") + std::getenv("WAYLAND_DISPLAY");
}

// Where the window's last size is kept: the user's state folder ($XDG_STATE_HOME, else
// ~/.local/state), in a folder of the programs' own; nowhere when neither is known.
std::string window_size_file(const std::string& program) {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string folder;
  if (state != nullptr && state[0] == '/') {
    folder = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  return folder + "/biomorph/" + program + "-window-size";
}

}  // namespace

bool desktop_available() { return desktop_named() && probe_desktop() == Probe::desktop; }

MadeDisplay make_window_display(const DisplayRequest& request) {
  if (!desktop_named()) {
    return MadeDisplay::failed(DisplayFailure::Kind::cannot_start,
                               "no desktop to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  }
  if (probe_desktop() == Probe::no_answer) {
    return MadeDisplay::failed(DisplayFailure::Kind::cannot_start,
                               desktop_name() + " does not answer (waited " +
                                   std::to_string(kProbeDeadline.count() / 1000) + " s)");
  }
  WindowOptions options;
  options.title = request.program;
  options.exploring = request.exploring;
  options.snapshot_folder = request.snapshot_folder.empty() ? "." : request.snapshot_folder;
  options.size_file = window_size_file(request.program);
  std::string error;
  std::unique_ptr<WindowDisplay> window = WindowDisplay::open(std::move(options), error);
  if (!window) return MadeDisplay::failed(DisplayFailure::Kind::cannot_start, error);
  return MadeDisplay::made(std::move(window));
}

}  // namespace display

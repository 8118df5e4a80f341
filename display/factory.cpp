#include "display/factory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <new>
#include <optional>

#include "display/headless/headless_display.h"
#include "files/printable.h"
#include "display/terminal/terminal_factory.h"
#if BIOMORPH_HAVE_WINDOW
#include "display/window_loader.h"
#endif

#ifndef BIOMORPH_HAVE_WINDOW
#define BIOMORPH_HAVE_WINDOW 0
#endif

namespace display {
namespace {

using Kind = DisplayFailure::Kind;

MadeDisplay make_headless(const DisplayRequest& request) {
  const bool from_stdin = request.keys_file.empty() || request.keys_file == "-";
  const std::string name = from_stdin ? std::string("(standard input)") : request.keys_file;
  std::string text;
  std::string why;
  std::optional<keys::KeyScript> script;
  try {
    if (!keys::read_key_script(request.keys_file, text, why)) {
      return MadeDisplay::failed(Kind::bad_usage, "key script " + name + ": cannot read it: " + why);
    }
    script = keys::KeyScript::parse(std::move(text), why);
  } catch (const std::bad_alloc&) {
    return MadeDisplay::failed(Kind::cannot_start, "key script " + name + ": not enough memory to read it");
  }
  if (!script) return MadeDisplay::failed(Kind::bad_usage, "key script " + name + ", " + why);
  HeadlessOptions options;
  options.program = request.program;
  options.snapshot_folder = request.snapshot_folder.empty() ? "." : request.snapshot_folder;
  options.can_show_graphics = !request.no_graphics;
  return MadeDisplay::made(std::make_unique<HeadlessDisplay>(std::move(*script), std::move(options)));
}

#if BIOMORPH_HAVE_WINDOW
// The window display lives in a module loaded only now, so that every other session
// maps none of SDL's libraries.
MadeDisplay make_window(const DisplayRequest& request) {
  const LoadedWindowModule& loaded = load_window_module();
  if (loaded.module == nullptr) return MadeDisplay::failed(Kind::cannot_start, loaded.problem);
  return loaded.module->make_window_display(request);
}

bool desktop_available() {
  if (!desktop_named()) return false;
  const LoadedWindowModule& loaded = load_window_module();
  return loaded.module != nullptr && loaded.module->desktop_available();
}
#else
MadeDisplay make_window(const DisplayRequest& request) {
  (void)request;
  return MadeDisplay::failed(Kind::cannot_start, "this build has no window display (it was built without SDL2)");
}
#endif

// Whether the program has no terminal at all and was not handed a key script: started
// from a desktop's launcher (no controlling terminal, standard input not a pipe or a
// file). A pipe or a file on standard input is a script, wherever it came from.
bool started_without_terminal() {
  if (isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || isatty(STDERR_FILENO)) return false;
  struct stat input {};
  if (fstat(STDIN_FILENO, &input) == 0 &&
      (S_ISFIFO(input.st_mode) || S_ISREG(input.st_mode) || S_ISSOCK(input.st_mode))) {
    return false;
  }
  const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) {
    close(tty);
    return false;
  }
  return true;
}

bool terminal_is_dumb() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

// With no display asked for: a program started in a terminal runs in it (pictures in
// character cells where it has no pixel protocol); a program started with no terminal
// at all opens a window when a desktop is there; anyone else (a pipe, a script, a
// terminal that cannot take a full-screen session) gets the headless display reading
// standard input. Where the terminal cannot show the pictures pixel-exact and a window
// could, what the terminal said is kept for the terminal display and the user hears of
// --window. The window module (and SDL with it) is loaded only when no terminal is there.
DisplayKind automatic_kind(TerminalProbe& probe, bool& window_could_serve) {
  window_could_serve = false;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
#if BIOMORPH_HAVE_WINDOW
    if (started_without_terminal() && desktop_available()) return DisplayKind::window;
#endif
    return DisplayKind::headless;
  }
  if (terminal_is_dumb()) return DisplayKind::headless;
#if BIOMORPH_HAVE_WINDOW
  if (desktop_named() && window_module_present()) {
    probe = probe_terminal();
    window_could_serve = !probe.shows_pixels_exactly;
  }
#else
  (void)probe;
#endif
  return DisplayKind::terminal;
}

// A user at a terminal hears where the session went when it is not that terminal, and
// of the window when this terminal shows the pictures only in character cells: one line
// before the session on standard output, or on standard error for the headless display.
void tell_where_the_session_runs(const DisplayRequest& request, DisplayKind kind, bool window_could_serve) {
  if (!isatty(STDIN_FILENO)) return;
  if (kind == DisplayKind::terminal && window_could_serve) {
    std::printf("%s\n", files::wrapped(request.program + ": pictures in character cells here; --window shows them "
                                "pixel-exact.").c_str());
    std::fflush(stdout);
  } else if (kind == DisplayKind::headless) {
    const bool dumb = isatty(STDOUT_FILENO) && terminal_is_dumb();
    const std::string why = dumb ? "this terminal (TERM=dumb) cannot take a full-screen session (--window chooses "
                                   "another)"
                                 : "standard output is not a terminal (--terminal or --window chooses another)";
    std::fprintf(stderr, "%s\n",
                 files::wrapped(request.program + ": the headless display runs, reading its key script from " +
                                "standard input, since " + why).c_str());
  }
}

}  // namespace

MadeDisplay make_display(const DisplayRequest& request) {
  TerminalProbe probe;
  bool window_could_serve = false;
  const DisplayKind kind =
      request.kind == DisplayKind::automatic ? automatic_kind(probe, window_could_serve) : request.kind;
  if (request.kind == DisplayKind::automatic) tell_where_the_session_runs(request, kind, window_could_serve);
  switch (kind) {
    case DisplayKind::terminal: return make_terminal_display(request, probe);
    case DisplayKind::window: return make_window(request);
    default: return make_headless(request);
  }
}

}  // namespace display

#include "display/factory.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <optional>

#include "display/headless/headless_display.h"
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

// With no display asked for: a user at a terminal gets the terminal, unless it cannot
// show the pictures pixel-exact and a desktop is there, when a window serves better;
// anyone else (a pipe, a script) gets the headless display reading standard input.
// What the terminal said when asked is handed on to the terminal display. The window
// module (and SDL with it) is loaded only when the terminal cannot show the pictures
// exactly and a desktop is named.
DisplayKind automatic_kind(TerminalProbe& probe) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return DisplayKind::headless;
#if BIOMORPH_HAVE_WINDOW
  if (desktop_named()) {
    probe = probe_terminal();
    if (!probe.shows_pixels_exactly && desktop_available()) return DisplayKind::window;
  }
#else
  (void)probe;
#endif
  return DisplayKind::terminal;
}

}  // namespace

// A user at a terminal hears where the session went when it is not that terminal: the
// terminal itself gets a line when a window opens, standard error when it is headless.
void tell_where_the_session_runs(const DisplayRequest& request, DisplayKind kind) {
  if (!isatty(STDIN_FILENO)) return;
  if (kind == DisplayKind::window && isatty(STDOUT_FILENO)) {
    std::printf("%s: the session runs in a desktop window, since this terminal cannot show the pictures "
                "pixel-exact; closing the window ends the program.\n",
                request.program.c_str());
    std::fflush(stdout);
  } else if (kind == DisplayKind::headless) {
    std::fprintf(stderr, "%s: the headless display runs, reading its key script from standard input, since "
                 "standard output is not a terminal (--terminal or --window chooses another)\n",
                 request.program.c_str());
  }
}

MadeDisplay make_display(const DisplayRequest& request) {
  TerminalProbe probe;
  const DisplayKind kind = request.kind == DisplayKind::automatic ? automatic_kind(probe) : request.kind;
  if (request.kind == DisplayKind::automatic) tell_where_the_session_runs(request, kind);
  switch (kind) {
    case DisplayKind::terminal: return make_terminal_display(request, probe);
    case DisplayKind::window: return make_window(request);
    default: return make_headless(request);
  }
}

}  // namespace display

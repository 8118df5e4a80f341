#include "display/factory.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "display/headless/headless_display.h"

#if BIOMORPH_HAVE_TERMINAL
#include "display/terminal/terminal_factory.h"
#endif
#if BIOMORPH_HAVE_WINDOW
#include "display/window/window_factory.h"
#endif

#ifndef BIOMORPH_HAVE_TERMINAL
#define BIOMORPH_HAVE_TERMINAL 0
#endif
#ifndef BIOMORPH_HAVE_WINDOW
#define BIOMORPH_HAVE_WINDOW 0
#endif

namespace display {
namespace {

using Kind = DisplayFailure::Kind;

MadeDisplay make_headless(const DisplayRequest& request) {
  std::string text;
  if (request.keys_file.empty()) {
    std::ostringstream all;
    all << std::cin.rdbuf();
    text = all.str();
  } else {
    std::ifstream in(request.keys_file, std::ios::binary);
    if (!in) return MadeDisplay::failed(Kind::bad_usage, "key script " + request.keys_file + ": cannot read it");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<ScriptItem> script;
  std::string why;
  if (!parse_key_script(text, script, why)) {
    const std::string name = request.keys_file.empty() ? std::string("(standard input)") : request.keys_file;
    return MadeDisplay::failed(Kind::bad_usage, "key script " + name + ", " + why);
  }
  HeadlessOptions options;
  options.program = request.program;
  options.snapshot_folder = request.snapshot_folder.empty() ? "." : request.snapshot_folder;
  options.can_show_graphics = !request.no_graphics;
  return MadeDisplay::made(std::make_unique<HeadlessDisplay>(std::move(script), std::move(options)));
}

#if BIOMORPH_HAVE_TERMINAL
MadeDisplay make_terminal(const DisplayRequest& request, const TerminalProbe& probe) {
  return make_terminal_display(request, probe);
}
#else
struct TerminalProbe {};
MadeDisplay make_terminal(const DisplayRequest&, const TerminalProbe&) {
  return MadeDisplay::failed(Kind::cannot_start, "this build has no terminal display");
}
#endif

MadeDisplay make_window(const DisplayRequest& request) {
#if BIOMORPH_HAVE_WINDOW
  return make_window_display(request);
#else
  (void)request;
  return MadeDisplay::failed(Kind::cannot_start, "this build has no window display (it was built without SDL2)");
#endif
}

// With no display asked for: a user at a terminal gets the terminal, unless it cannot
// show the pictures pixel-exact and a desktop is there, when a window serves better;
// anyone else (a pipe, a script) gets the headless display reading standard input.
// What the terminal said when asked is handed on to the terminal display.
DisplayKind automatic_kind(TerminalProbe& probe) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return DisplayKind::headless;
#if BIOMORPH_HAVE_WINDOW
#if BIOMORPH_HAVE_TERMINAL
  if (desktop_available()) {
    probe = probe_terminal();
    if (!probe.shows_pixels_exactly) return DisplayKind::window;
  }
#else
  (void)probe;
  if (desktop_available()) return DisplayKind::window;
#endif
#else
  (void)probe;
#endif
  return has_terminal_display() ? DisplayKind::terminal : DisplayKind::headless;
}

}  // namespace

bool has_terminal_display() { return BIOMORPH_HAVE_TERMINAL != 0; }
bool has_window_display() { return BIOMORPH_HAVE_WINDOW != 0; }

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
    std::fprintf(stderr, "%s: the headless display runs, reading its key script from standard input, since %s "
                 "(--terminal or --window chooses another)\n",
                 request.program.c_str(),
                 isatty(STDOUT_FILENO) ? "this build has no terminal display" : "standard output is not a terminal");
  }
}

MadeDisplay make_display(const DisplayRequest& request) {
  TerminalProbe probe;
  const DisplayKind kind = request.kind == DisplayKind::automatic ? automatic_kind(probe) : request.kind;
  if (request.kind == DisplayKind::automatic) tell_where_the_session_runs(request, kind);
  switch (kind) {
    case DisplayKind::terminal: return make_terminal(request, probe);
    case DisplayKind::window: return make_window(request);
    default: return make_headless(request);
  }
}

}  // namespace display

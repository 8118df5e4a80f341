#include "display/factory.h"

#include <unistd.h>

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

std::unique_ptr<Display> make_headless(const DisplayRequest& request, std::string& error) {
  std::string text;
  if (request.keys_file.empty()) {
    std::ostringstream all;
    all << std::cin.rdbuf();
    text = all.str();
  } else {
    std::ifstream in(request.keys_file, std::ios::binary);
    if (!in) {
      error = "key script " + request.keys_file + ": cannot read it";
      return nullptr;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<ScriptItem> script;
  std::string why;
  if (!parse_key_script(text, script, why)) {
    error = "key script " + (request.keys_file.empty() ? std::string("(standard input)") : request.keys_file) +
            ", " + why;
    return nullptr;
  }
  HeadlessOptions options;
  options.snapshot_folder = request.snapshot_folder.empty() ? "." : request.snapshot_folder;
  options.can_show_graphics = !request.no_graphics;
  return std::make_unique<HeadlessDisplay>(std::move(script), std::move(options));
}

}  // namespace

bool has_terminal_display() { return BIOMORPH_HAVE_TERMINAL != 0; }
bool has_window_display() { return BIOMORPH_HAVE_WINDOW != 0; }

namespace {

std::unique_ptr<Display> make_terminal(const DisplayRequest& request, std::string& error) {
#if BIOMORPH_HAVE_TERMINAL
  return make_terminal_display(request, error);
#else
  (void)request;
  error = "this build has no terminal display";
  return nullptr;
#endif
}

std::unique_ptr<Display> make_window(const DisplayRequest& request, std::string& error) {
#if BIOMORPH_HAVE_WINDOW
  return make_window_display(request, error);
#else
  (void)request;
  error = "this build has no window display (it was built without SDL2)";
  return nullptr;
#endif
}

// With no display asked for: a user at a terminal gets the terminal, unless it cannot
// show the pictures pixel-exact and a desktop is there, when a window serves better;
// anyone else (a pipe, a script) gets the headless display reading standard input.
DisplayKind automatic_kind() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return DisplayKind::headless;
#if BIOMORPH_HAVE_WINDOW
#if BIOMORPH_HAVE_TERMINAL
  if (desktop_available() && !terminal_shows_pixels_exactly()) return DisplayKind::window;
#else
  if (desktop_available()) return DisplayKind::window;
#endif
#endif
  return has_terminal_display() ? DisplayKind::terminal : DisplayKind::headless;
}

}  // namespace

std::unique_ptr<Display> make_display(const DisplayRequest& request, std::string& error) {
  const DisplayKind kind = request.kind == DisplayKind::automatic ? automatic_kind() : request.kind;
  switch (kind) {
    case DisplayKind::terminal: return make_terminal(request, error);
    case DisplayKind::window: return make_window(request, error);
    default: return make_headless(request, error);
  }
}

std::string display_error(const Display& display) {
  if (const auto* headless = dynamic_cast<const HeadlessDisplay*>(&display)) return headless->error();
#if BIOMORPH_HAVE_WINDOW
  return window_display_error(display);
#else
  return {};
#endif
}

}  // namespace display

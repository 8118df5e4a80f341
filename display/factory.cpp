#include "display/factory.h"

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "display/headless/headless_display.h"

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
      error = "cannot read the key script " + request.keys_file;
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

bool has_terminal_display() { return false; }
bool has_window_display() { return false; }

std::unique_ptr<Display> make_display(const DisplayRequest& request, std::string& error) {
  switch (request.kind) {
    case DisplayKind::terminal:
      error = "this build has no terminal display";
      return nullptr;
    case DisplayKind::window:
      error = "this build has no window display (it was built without SDL2)";
      return nullptr;
    case DisplayKind::headless:
    case DisplayKind::automatic:
      break;
  }
  return make_headless(request, error);
}

std::string display_error(const Display& display) {
  if (const auto* headless = dynamic_cast<const HeadlessDisplay*>(&display)) return headless->error();
  return {};
}

}  // namespace display

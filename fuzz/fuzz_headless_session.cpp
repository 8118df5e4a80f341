// Fuzzes a whole session of biomorph on the headless display: the bytes are the key
// script; a script that passes the check is played through the dialogue, its pictures
// and snapshots, to the program's end, which must come without a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "biomorph/biomorph_dialogue.h"
#include "display/headless/headless_display.h"
#include "pc/console.h"

namespace {
std::string g_snapshot_folder;  // one scratch folder for the whole fuzzing run
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/biomorph-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  g_snapshot_folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_snapshot_folder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  std::optional<keys::KeyScript> script =
      keys::KeyScript::parse(std::string(reinterpret_cast<const char*>(data), size), error);
  if (!script) return 0;
  display::HeadlessOptions options;
  options.snapshot_folder = g_snapshot_folder;
  options.can_show_graphics = size % 7 != 0;  // now and then a PC whose graphics cannot start
  display::HeadlessDisplay screen(std::move(*script), options);
  pc::Machine machine(screen);
  pc::bind(&machine);
  try {
    run_main_loop(biomorph::dialogue());
  } catch (const pc::ProgramEnd&) {
  }
  pc::bind(nullptr);
  screen.shut_down(machine.screens());
  return 0;
}

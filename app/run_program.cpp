#include "app/run_program.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "display/factory.h"
#include "display/screen_files.h"
#include "pc/console.h"

#ifndef BIOMORPH_VERSION
#define BIOMORPH_VERSION "unknown"
#endif

namespace app {
namespace {

bool prepare_folder(const std::string& folder, std::string& error) {
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    error = folder + " is not a folder";
    return false;
  }
  if (mkdir(folder.c_str(), 0777) == 0) return true;
  error = "cannot make the folder " + folder + ": " + std::strerror(errno);
  return false;
}

}  // namespace

int run_program(int argc, char** argv, const Program& program) {
  const std::optional<Options> options = parse_command_line(argc, argv, program);
  if (!options) return kUsageError;
  if (options->help) {
    print_help(program);
    return 0;
  }
  if (options->version) {
    std::printf("%s %s\n", program.name, BIOMORPH_VERSION);
    return 0;
  }
  if (options->render) return render::render_file(*options->render, *program.plotter);
  std::string error;
  if (!options->save_folder.empty() && !prepare_folder(options->save_folder, error)) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    return kUsageError;
  }
  std::unique_ptr<display::Display> screen = display::make_display(options->display, error);
  if (!screen) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    const bool usage = error.rfind("key script", 0) == 0;
    return usage ? kUsageError : 1;
  }

  pc::Machine machine(*screen);
  std::optional<display::PictureSaver> saver;
  if (!options->save_folder.empty()) saver.emplace(options->save_folder);
  bool save_failed = false;
  machine.set_picture_listener([&](const pc::PictureInfo& info) {
    if (!saver || save_failed) return;
    std::string why;
    if (saver->save(machine.graphics_screen(), info, why).empty()) {
      save_failed = true;  // reported once, at the end
      error = "cannot save the picture: " + why;
    }
  });
  machine.set_end_handler([&](pc::EndReason reason) {
    if (reason == pc::EndReason::graphics_not_initialized) {
      std::fprintf(stderr, "%s: BGI Error: Graphics not initialized (use 'initgraph')\n", program.name);
    }
    std::fflush(stdout);
  });

  pc::bind(&machine);
  run_main_loop(*program.dialogue);
  screen->shut_down(machine);
  pc::bind(nullptr);

  if (error.empty()) error = display::display_error(*screen);
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace app

#include "app/run_program.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/paced_display.h"
#include "display/factory.h"
#include "display/headless/headless_display.h"
#include "display/screen_files.h"
#include "pc/console.h"
#include "plot/picture.h"

#ifndef BIOMORPH_VERSION
#define BIOMORPH_VERSION "unknown"
#endif

namespace app {
namespace {

constexpr int kCannotRun = 1;
constexpr int kGraphicsFailed = 255;
constexpr int kInterrupted = 130;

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

// Saves every picture that stands with --save; the first failure is kept for the end.
class PictureSaving : public plot::PictureObserver {
 public:
  PictureSaving(const std::string& folder, const std::string& program) : m_saver(folder, program) {}
  void picture_stands(const plot::PictureInfo& info, const pc::GraphicsScreen& screen) override {
    if (!m_failure.empty()) return;
    std::string why;
    if (m_saver.save(info, screen, why).empty()) m_failure = "cannot save the picture: " + why;
  }
  const std::string& failure() const { return m_failure; }

 private:
  display::PictureSaver m_saver;
  std::string m_failure;
};

// With --pace, the display is wrapped so that drawing keeps the pace; a headless
// display is not asked for keys while the pace waits, since it counts key tests.
std::unique_ptr<display::Display> with_pace(std::unique_ptr<display::Display> display, const std::optional<Pace>& pace) {
  if (!pace) return display;
  const bool counts_key_tests = dynamic_cast<display::HeadlessDisplay*>(display.get()) != nullptr;
  return std::make_unique<PacedDisplay>(std::move(display), *pace, !counts_key_tests);
}

// Runs the dialogue on the machine until it ends, and says how: normally (nothing), or
// by the machine ending the program.
std::optional<pc::EndReason> run_dialogue(pc::Machine& machine, const Dialogue& dialogue) {
  pc::bind(&machine);
  std::optional<pc::EndReason> ended;
  try {
    run_main_loop(dialogue);
  } catch (const pc::ProgramEnd& end) {
    ended = end.reason;
  }
  pc::bind(nullptr);
  return ended;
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
  display::DisplayRequest request = options->display;
  request.program = program.name;
  display::MadeDisplay made = display::make_display(request);
  if (!made.display) {
    std::fprintf(stderr, "%s: %s\n", program.name, made.failure.message.c_str());
    return made.failure.kind == display::DisplayFailure::Kind::bad_usage ? kUsageError : kCannotRun;
  }
  made.display = with_pace(std::move(made.display), options->pace);
  display::Display& screen = *made.display;

  pc::Machine machine(screen);
  std::optional<PictureSaving> saving;
  if (!options->save_folder.empty()) saving.emplace(options->save_folder, program.name);
  plot::observe_pictures(saving ? &*saving : nullptr);
  const std::optional<pc::EndReason> ended = run_dialogue(machine, *program.dialogue);
  plot::observe_pictures(nullptr);
  screen.shut_down(machine.screens());
  std::fflush(stdout);

  if (ended == pc::EndReason::break_key) {
    // Ctrl-C ends the program as an interrupt would, so a shell sees it as one.
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    return kInterrupted;
  }
  if (ended == pc::EndReason::graphics_not_initialized) {
    std::fprintf(stderr, "%s: BGI Error: Graphics not initialized (use 'initgraph')\n", program.name);
    return kGraphicsFailed;
  }
  error = saving ? saving->failure() : std::string();
  if (error.empty()) error = screen.failure();
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    return kCannotRun;
  }
  return 0;
}

}  // namespace app

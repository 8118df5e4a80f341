#include "app/run_program.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "render/fingerprint.h"
#include "app/paced_display.h"
#include "app/process_start.h"
#include "display/factory.h"
#include "display/screen_files.h"
#include "files/printable.h"
#include "files/temporary_names.h"
#include "pc/machine.h"
#include "plot/picture.h"
#include "version/version.h"

namespace app {
namespace {

constexpr int kCannotRun = 1;
constexpr int kGraphicsFailed = 255;
constexpr int kInterrupted = 130;

// Says `message` on standard error after the program's name; outside input that it
// quotes is shown escaped.
void say_error(const Program& program, const std::string& message) {
  std::fprintf(stderr, "%s\n", files::wrapped(std::string(program.name) + ": " + files::printable(message)).c_str());
}

// The folder and every folder above it that is missing are made, as mkdir -p does.
bool prepare_folder(const std::string& folder, std::string& error) {
  std::error_code failure;
  if (std::filesystem::exists(folder, failure) && !std::filesystem::is_directory(folder, failure)) {
    error = folder + " is not a folder";
    return false;
  }
  std::filesystem::create_directories(folder, failure);
  if (std::filesystem::is_directory(folder)) return true;
  error = "cannot make the folder " + folder + ": " + failure.message();
  return false;
}

// Saves every picture that stands with --save. A picture that cannot be saved is
// told to the display at once and kept for the end; the session goes on.
class PictureSaving : public plot::PictureObserver {
 public:
  PictureSaving(const std::string& folder, const std::string& program, display::Display& screen)
      : m_saver(folder, program), m_screen(screen) {}
  void picture_stands(const plot::PictureInfo& info, const pc::GraphicsScreen& screen) override {
    std::string why;
    if (!m_saver.save(info, screen, why).empty()) return;
    m_failures.push_back("cannot save the picture: " + why);
    m_screen.report_failure(m_failures.back());
  }
  const std::vector<std::string>& failures() const { return m_failures; }

 private:
  display::PictureSaver m_saver;
  display::Display& m_screen;
  std::vector<std::string> m_failures;
};

// With --pace, the display is wrapped so that drawing keeps the pace; a headless
// display is not asked for keys while the pace waits, since its key script counts key
// tests. `paced` is then the wrapper.
std::unique_ptr<display::Display> with_pace(std::unique_ptr<display::Display> display, const std::optional<Pace>& pace,
                                            PacedDisplay*& paced) {
  paced = nullptr;
  if (!pace) return display;
  const bool scripted = display->keys_are_scripted();
  auto wrapper = std::make_unique<PacedDisplay>(std::move(display), *pace, !scripted);
  paced = wrapper.get();
  return wrapper;
}

// Passes the pictures the scan announces on to each of the session's observers.
class PictureObservers : public plot::PictureObserver {
 public:
  void add(plot::PictureObserver* observer) {
    if (observer != nullptr) m_observers.push_back(observer);
  }
  void picture_starts(const plot::PictureInfo& info) override {
    for (plot::PictureObserver* observer : m_observers) observer->picture_starts(info);
  }
  void picture_stands(const plot::PictureInfo& info, const pc::GraphicsScreen& screen) override {
    for (plot::PictureObserver* observer : m_observers) observer->picture_stands(info, screen);
  }

 private:
  std::vector<plot::PictureObserver*> m_observers;
};

// Every failure of the session, after the display is shut down: said on standard error
// now unless the display said it there already. True when there was any.
bool say_failures(const Program& program, const display::Display& screen, const PictureSaving* saving) {
  std::vector<std::string> failures = saving != nullptr ? saving->failures() : std::vector<std::string>();
  if (!screen.failure().empty()) failures.push_back(screen.failure());
  if (!screen.says_failures_on_standard_error()) {
    for (const std::string& failure : failures) say_error(program, failure);
  }
  return !failures.empty();
}

int run_program_unguarded(int argc, char** argv, const Program& program) {
  const CommandLine command_line = parse_command_line(argc, argv, program);
  if (!command_line.options) {
    std::fputs(usage_error_text(program, command_line.error).c_str(), stderr);
    return kUsageError;
  }
  const std::optional<Options>& options = command_line.options;
  if (options->help) {
    std::fputs(help_text(program).c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("%s %s\n", program.name, kBiomorphVersion);
    return 0;
  }
  if (options->render) return render::render_file(*options->render, *program.plotter);
  if (options->film) return film::make_film(*options->film, *program.plotter);
  if (options->join) return render::join_pieces(*options->join, program.name);
  if (options->fingerprint) {
    std::string error;
    const std::string hash = render::fingerprint(*program.plotter, error);
    if (hash.empty()) {
      std::fprintf(stderr, "%s: cannot draw the fingerprint's pictures: %s\n", program.name, error.c_str());
      return 1;
    }
    std::printf("%s\n", hash.c_str());
    return 0;
  }
  std::string error;
  if (!options->save_folder.empty() && !prepare_folder(options->save_folder, error)) {
    say_error(program, error);
    return kUsageError;
  }
  display::DisplayRequest request = options->display;
  request.program = program.name;
  request.exploring = {program.dialogue->origin_lower, program.dialogue->origin_upper, program.dialogue->side_upper,
                       program.name, program.plotter->method_option};
  display::MadeDisplay made = display::make_display(request);
  if (!made.display) {
    say_error(program, made.failure.message);
    return made.failure.kind == display::DisplayFailure::Kind::bad_usage ? kUsageError : kCannotRun;
  }
  plot::PictureObserver* const pointing = made.display->picture_observer();
  PacedDisplay* paced = nullptr;
  made.display = with_pace(std::move(made.display), options->pace, paced);
  display::Display& screen = *made.display;

  pc::Machine machine(screen);
  std::optional<PictureSaving> saving;
  if (!options->save_folder.empty()) saving.emplace(options->save_folder, program.name, screen);
  PictureObservers observers;
  observers.add(paced);
  observers.add(saving ? &*saving : nullptr);
  observers.add(pointing);
  plot::observe_pictures(&observers);
  const std::optional<pc::EndReason> ended = run_dialogue(machine, *program.dialogue);
  plot::observe_pictures(nullptr);
  screen.shut_down(machine.screens());
  std::fflush(stdout);
  const bool failed = say_failures(program, screen, saving ? &*saving : nullptr);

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
  return failed ? kCannotRun : 0;
}

}  // namespace

int run_program(int argc, char** argv, const Program& program) {
  if (!prepare_process()) return kCannotRun;  // no /dev/null: nowhere safe to say so
  files::remove_temporaries_on_ending_signals();
  try {
    return run_program_unguarded(argc, argv, program);
  } catch (const std::bad_alloc&) {
    // Whatever display was running has been shut down by the unwinding.
    say_error(program, "not enough memory");
    return kCannotRun;
  }
}

}  // namespace app

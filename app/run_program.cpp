#include "app/run_program.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "display/factory.h"
#include "display/screen_files.h"
#include "pc/console.h"
#include "plot/picture.h"

#ifndef BIOMORPH_VERSION
#define BIOMORPH_VERSION "unknown"
#endif

namespace app {
namespace {

constexpr int kUsageError = 2;
constexpr int kCannotRun = 1;
constexpr int kGraphicsFailed = 255;
constexpr int kInterrupted = 130;

struct Options {
  display::DisplayRequest display;
  std::string save_folder;
  bool help = false;
  bool version = false;
};

void print_help(const Program& program) {
  std::printf(
      "Usage: %s [OPTION]...\n"
      "%s\n"
      "\n"
      "The program asks on its 80 x 25 text screen for the lower-left corner and the side\n"
      "of a square of the complex plane and for one choice from its menu, then draws the\n"
      "picture on a 320 x 200 four-colour graphics screen. A key stops the drawing; a key\n"
      "then returns to the text screen, which asks \"Again ? \".\n"
      "\n"
      "Displays (without one of these, the terminal is used when standard input and\n"
      "output are a terminal, otherwise the headless display with keys from standard input):\n"
      "  --terminal       run in this terminal\n"
      "  --window         run in a desktop window\n"
      "  --headless       show nothing; read keys from a key script\n"
      "\n"
      "Options:\n"
      "  --keys FILE      the headless display's key script (default: standard input)\n"
      "  --save DIR       save every picture into DIR as %s-NNNN.png; snapshots\n"
      "                   of the headless display go there too (DIR is made if missing)\n"
      "  --no-graphics    headless: behave as a PC whose graphics cannot start\n"
      "  -h, --help       show this help and exit\n"
      "  -V, --version    show the version and exit\n"
      "\n"
      "Environment: BIOMORPH_GRAPHICS=kitty, sixel, iterm or cells forces how the terminal\n"
      "shows pictures (found out from the terminal otherwise).\n"
      "\n"
      "Exit status: 0 when the dialogue ends (an answer other than y to \"Again ? \", or the\n"
      "end of the input), 2 for a wrong command line or key script, 1 when the display\n"
      "cannot start, 255 when graphics cannot start; Ctrl-C ends the program as SIGINT.\n",
      program.name, program.summary, program.name);
}

void usage_error(const Program& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.name, message.c_str(), program.name);
}

// Returns the options, or nothing after reporting a wrong command line.
std::optional<Options> parse(int argc, char** argv, const Program& program) {
  Options options;
  bool display_given = false;
  auto set_display = [&](display::DisplayKind kind) {
    if (display_given && options.display.kind != kind) return false;
    options.display.kind = kind;
    display_given = true;
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    if (arg.rfind("--", 0) == 0) {
      if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        has_value = true;
      }
    }
    auto take_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "-V" || arg == "--version") {
      options.version = true;
    } else if (arg == "--headless" || arg == "--terminal" || arg == "--window") {
      const auto kind = arg == "--headless"   ? display::DisplayKind::headless
                        : arg == "--terminal" ? display::DisplayKind::terminal
                                              : display::DisplayKind::window;
      if (!set_display(kind)) {
        usage_error(program, "choose one display: --headless, --terminal or --window");
        return std::nullopt;
      }
    } else if (arg == "--keys" || arg == "--save") {
      if (!take_value() || value.empty()) {
        usage_error(program, "option '" + arg + "' needs a value");
        return std::nullopt;
      }
      (arg == "--keys" ? options.display.keys_file : options.save_folder) = value;
    } else if (arg == "--no-graphics") {
      options.display.no_graphics = true;
    } else {
      usage_error(program, (arg.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") + arg + "'");
      return std::nullopt;
    }
    if (has_value && arg != "--keys" && arg != "--save") {
      usage_error(program, "option '" + arg + "' takes no value");
      return std::nullopt;
    }
  }
  if (!options.display.keys_file.empty() && options.display.kind == display::DisplayKind::automatic) {
    options.display.kind = display::DisplayKind::headless;
  }
  if (!options.display.keys_file.empty() && options.display.kind != display::DisplayKind::headless) {
    usage_error(program, "--keys is for the headless display");
    return std::nullopt;
  }
  options.display.snapshot_folder = options.save_folder.empty() ? "." : options.save_folder;
  return options;
}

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
  const std::optional<Options> options = parse(argc, argv, program);
  if (!options) return kUsageError;
  if (options->help) {
    print_help(program);
    return 0;
  }
  if (options->version) {
    std::printf("%s %s\n", program.name, BIOMORPH_VERSION);
    return 0;
  }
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

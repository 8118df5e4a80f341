#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/run_program.h"
#include "files/printable.h"
#include "files/quoted.h"
#include "film/film_options.h"

namespace app {
namespace {

using files::quoted;

// A decimal number that fills the whole text.
std::optional<double> whole_number(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

// Decimal digits only, at most `upper`; nothing when the text is anything else.
std::optional<long> whole_count(const std::string& text, long upper) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > upper) return std::nullopt;
  return value;
}

// The values of the render options as typed, turned into a request.
struct RenderTexts {
  std::string path, method, origin, side, size, threads, supersample;
  bool exact = false, quiet = false, force = false;
};

bool picture_options(const RenderTexts& texts, render::Request& request, std::string& error);

// With `film`, the picture of every frame, whose views the film's own options give.
std::optional<render::Request> render_request(const RenderTexts& texts, const Program& program, bool film,
                                              std::string& error) {
  const render::Plotter& plotter = *program.plotter;
  const std::string method_option = std::string("--") + plotter.method_option;
  if (film && texts.method.empty()) {
    error = "--film needs " + method_option + ", --from, --to and --frames";
    return std::nullopt;
  }
  if (!film && (texts.method.empty() || texts.origin.empty() || texts.side.empty())) {
    error = "--render needs " + method_option + ", --origin and --side";
    return std::nullopt;
  }
  render::Request request;
  request.path = texts.path;
  request.exact = texts.exact;
  request.quiet = texts.quiet;
  request.force = texts.force;

  const std::optional<long> method = whole_count(texts.method, 99);
  if (!method || *method < 1 || *method > plotter.methods) {
    error = std::string("unknown ") + plotter.method_option + " " + quoted(texts.method) + " (" + method_option +
            " is 1 to " + std::to_string(plotter.methods) + ")";
    return std::nullopt;
  }
  request.method = static_cast<int>(*method);
  if (film) return picture_options(texts, request, error) ? std::optional(request) : std::nullopt;

  const std::size_t comma = texts.origin.find(',');
  const std::optional<double> re = whole_number(texts.origin.substr(0, comma));
  const std::optional<double> im =
      comma == std::string::npos ? std::nullopt : whole_number(texts.origin.substr(comma + 1));
  if (!re || !im) {
    error = "--origin " + quoted(texts.origin) + " is not RE,IM (two numbers, e.g. -2,-2)";
    return std::nullopt;
  }
  request.origin_x = *re;
  request.origin_y = *im;

  const std::optional<double> side = whole_number(texts.side);
  if (!side) {
    error = "--side " + quoted(texts.side) + " is not a number";
    return std::nullopt;
  }
  request.side = *side;
  if (!picture_options(texts, request, error)) return std::nullopt;
  error = render::check_request(request, plotter);
  if (!error.empty()) return std::nullopt;
  return request;
}

// The options of --render and --film that say how pictures are made.
bool picture_options(const RenderTexts& texts, render::Request& request, std::string& error) {
  if (!texts.size.empty()) {
    const std::size_t x = texts.size.find('x');
    const std::optional<long> width = whole_count(texts.size.substr(0, x), render::kMaxSize);
    const std::optional<long> height =
        x == std::string::npos ? width : whole_count(texts.size.substr(x + 1), render::kMaxSize);
    if (!width || !height || *width < 1 || *height < 1) {
      error = "--size " + quoted(texts.size) + " is not W or WxH, each 1 to " + std::to_string(render::kMaxSize);
      return false;
    }
    request.width = static_cast<int>(*width);
    request.height = static_cast<int>(*height);
  }
  if (!texts.threads.empty()) {
    const std::optional<long> threads = whole_count(texts.threads, 4096);
    if (!threads || *threads < 1) {
      error = "--threads " + quoted(texts.threads) + " is not 1 to 4096";
      return false;
    }
    request.threads = static_cast<int>(*threads);
  }
  if (!texts.supersample.empty()) {
    const std::optional<long> k = whole_count(texts.supersample, render::kMaxSupersample);
    if (!k || *k < 1) {
      error = "--supersample " + quoted(texts.supersample) + " is not 1 to " + std::to_string(render::kMaxSupersample);
      return false;
    }
    request.supersample = static_cast<int>(*k);
  }
  return true;
}

// The option named in one of CLI11's messages ("--keys: 1 required TEXT missing").
std::string option_in(const std::string& message) { return message.substr(0, message.find(':')); }

}  // namespace

void usage_error(const Program& program, const std::string& message) {
  // Outside input in the message is shown escaped, so it cannot act on the terminal.
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.name,
               files::printable(message).c_str(), program.name);
}

void print_help(const Program& program) {
  const std::string method_usage = std::string("--") + program.plotter->method_option + " N";
  std::printf(
      "Usage: %s [OPTION]...\n"
      "  or:  %s --render FILE.png --%s N --origin RE,IM --side S [OPTION]...\n"
      "  or:  %s --film OUT --%s N --from RE,IM,SIDE --to RE,IM,SIDE --frames N [OPTION]...\n"
      "%s\n"
      "\n"
      "The program asks on its 80 x 25 text screen for the lower-left corner and the side\n"
      "of a square of the complex plane and for one choice from its menu, then draws the\n"
      "picture on a 320 x 200 four-colour graphics screen. A key stops the drawing; a key\n"
      "then returns to the text screen, which asks \"Again ? \".\n"
      "\n"
      "Displays (without one of these: when standard input and output are a terminal,\n"
      "the terminal, unless it cannot show the pictures pixel-exact and a desktop is\n"
      "there, when a window opens and the terminal says so; otherwise the headless\n"
      "display with keys from standard input, said on standard error when standard\n"
      "input is a terminal):\n"
      "  --terminal       run in this terminal\n"
      "  --window         run in a desktop window\n"
      "  --headless       show nothing; read keys from a key script\n"
      "\n"
      "Options:\n"
      "  --keys FILE      the headless display's key script (default, or FILE -: standard input)\n"
      "  --save DIR       save every picture into DIR as %s-NNNN.png; snapshots\n"
      "                   of the headless display go there too (DIR is made if missing)\n"
      "  --no-graphics    headless: behave as a PC whose graphics cannot start\n"
      "  --pace PIXELS|pc draw at most PIXELS pixels a second, or about as fast as the\n"
      "                   original PC (a 4.77 MHz 8088 with its 8087); a key still stops\n"
      "                   the drawing\n"
      "  -h, --help       show this help and exit\n"
      "  -V, --version    show the version and exit\n"
      "\n"
      "Picture files (no dialogue and no display; the picture alone, any size):\n"
      "  --render FILE    write the picture of the region into the PNG file FILE\n"
      "  %-15s  the %s, 1 to %d, as the menu numbers them\n"
      "  --origin RE,IM   the lower-left corner\n"
      "  --side S         the side of the square (the width of a rectangle)\n"
      "  --size W[xH]     pixels across (and down); default 1024, at most 65535\n"
      "  --exact          the program's own 80-bit arithmetic: at --size 150 the picture\n"
      "                   of the screen pixel for pixel (default: double precision on\n"
      "                   vectors and every core, which differs only on escape edges)\n"
      "  --threads N      how many threads compute (default: every core)\n"
      "  --supersample K  an RGB picture, each pixel the mean of K x K samples (1 to 16)\n"
      "  --force          replace FILE when it is there\n"
      "  --quiet          no progress bar (it is shown only on a terminal anyway)\n"
      "\n"
      "Films (a steady zoom from one view to another, frame by frame, each frame the\n"
      "picture --render makes of its view; the picture options above apply):\n"
      "  --film OUT       a folder (ending in / or already there) of frame-NNNNNN.png\n"
      "                   with film.txt, or a video file: OUT.mp4 (H.264 4:4:4),\n"
      "                   OUT.webm (VP9 4:4:4) or OUT.mkv (FFV1, lossless)\n"
      "  --from RE,IM,SIDE\n"
      "                   the first frame's view: its lower-left corner and side\n"
      "  --to RE,IM,SIDE  the last frame's view\n"
      "  --frames N|A-B/N how many frames (1 to 1000000), or frames A to B of N\n"
      "  --fps F          frames a second of the video (default 30)\n"
      "  --list           print each frame's view and write nothing\n"
      "A film into a folder goes on where it stopped: frames there whose hash matches\n"
      "film.txt are kept.\n"
      "\n"
      "Environment: BIOMORPH_GRAPHICS=kitty, sixel, iterm or cells forces how the terminal\n"
      "shows pictures (found out from the terminal otherwise).\n"
      "\n"
      "Exit status: 0 when the dialogue ends (an answer other than y to \"Again ? \", or the\n"
      "end of the input), 2 for a wrong command line or key script, 1 when the display\n"
      "cannot start or a file could not be written, 255 when graphics cannot start;\n"
      "Ctrl-C ends the program as SIGINT.\n"
      "With --render: 0 when the file is in place, 2 for a wrong command line or FILE,\n"
      "1 when writing fails; Ctrl-C stops the render and leaves no file.\n"
      "With --film: the same; Ctrl-C keeps a folder's finished frames and leaves no video.\n",
      program.name, program.name, program.plotter->method_option, program.name, program.plotter->method_option,
      program.summary, program.name,
      method_usage.c_str(), program.plotter->method_option, program.plotter->methods);
}

std::optional<Options> parse_command_line(int argc, char** argv, const Program& program) {
  Options options;
  bool headless = false, terminal = false, window = false, no_graphics = false;
  bool keys_given = false, save_given = false, render_given = false, pace_given = false;
  std::string pace_text;
  RenderTexts render_texts;
  film::FilmTexts film_texts;
  bool film_given = false, from_given = false, to_given = false, frames_given = false, fps_given = false;
  const std::string method_option = std::string("--") + program.plotter->method_option;

  CLI::App app;
  app.set_help_flag();
  app.allow_extras();
  app.add_flag("-h,--help", options.help);
  app.add_flag("-V,--version", options.version);
  app.add_flag("--headless", headless);
  app.add_flag("--terminal", terminal);
  app.add_flag("--window", window);
  app.add_flag("--no-graphics", no_graphics);
  app.add_flag("--exact", render_texts.exact);
  app.add_flag("--quiet", render_texts.quiet);
  app.add_flag("--force", render_texts.force);
  app.add_flag("--list", film_texts.list);
  const std::vector<std::string> flags = {"--help",        "--version", "--headless", "--terminal", "--window",
                                          "--no-graphics", "--exact",   "--quiet",    "--force",    "--list"};
  struct Valued {
    const char* name;
    std::string* value;
    bool* given;
  };
  bool method_given = false, origin_given = false, side_given = false, size_given = false, threads_given = false,
       supersample_given = false;
  const std::vector<Valued> valued = {
      {"--keys", &options.display.keys_file, &keys_given},
      {"--save", &options.save_folder, &save_given},
      {"--pace", &pace_text, &pace_given},
      {"--render", &render_texts.path, &render_given},
      {method_option.c_str(), &render_texts.method, &method_given},
      {"--origin", &render_texts.origin, &origin_given},
      {"--side", &render_texts.side, &side_given},
      {"--size", &render_texts.size, &size_given},
      {"--threads", &render_texts.threads, &threads_given},
      {"--supersample", &render_texts.supersample, &supersample_given},
      {"--film", &film_texts.out, &film_given},
      {"--from", &film_texts.from, &from_given},
      {"--to", &film_texts.to, &to_given},
      {"--frames", &film_texts.frames, &frames_given},
      {"--fps", &film_texts.fps, &fps_given},
  };
  std::vector<CLI::Option*> valued_options;
  for (const Valued& option : valued) {
    valued_options.push_back(app.add_option(option.name, *option.value)
                                 ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
                                 ->allow_extra_args(false));
  }

  // A flag given a value ("--headless=1"), which CLI11 would take as a count.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    const std::size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      for (const std::string& flag : flags) {
        if (arg.compare(0, eq, flag) == 0 && eq == flag.size()) {
          usage_error(program, "option '" + flag + "' takes no value");
          return std::nullopt;
        }
      }
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ArgumentMismatch& mismatch) {
    usage_error(program, "option '" + option_in(mismatch.what()) + "' needs a value");
    return std::nullopt;
  } catch (const CLI::ParseError& failure) {
    usage_error(program, failure.what());
    return std::nullopt;
  }
  const std::vector<std::string> extras = app.remaining();
  if (!extras.empty()) {
    const std::string& arg = extras.front();
    usage_error(program, (arg.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + quoted(arg));
    return std::nullopt;
  }
  for (std::size_t i = 0; i < valued.size(); ++i) {
    *valued[i].given = valued_options[i]->count() > 0;
    if (*valued[i].given && valued[i].value->empty()) {
      usage_error(program, std::string("option '") + valued[i].name + "' needs a value");
      return std::nullopt;
    }
  }

  if (headless + terminal + window > 1) {
    usage_error(program, "choose one display: --headless, --terminal or --window");
    return std::nullopt;
  }
  options.display.kind = headless   ? display::DisplayKind::headless
                         : terminal ? display::DisplayKind::terminal
                         : window   ? display::DisplayKind::window
                                    : display::DisplayKind::automatic;
  options.display.no_graphics = no_graphics;

  if (render_given && film_given) {
    usage_error(program, "choose one of --render and --film");
    return std::nullopt;
  }
  const std::vector<std::pair<bool, std::string>> film_only = {
      {from_given, "--from"}, {to_given, "--to"}, {frames_given, "--frames"}, {fps_given, "--fps"},
      {film_texts.list, "--list"}};
  const std::vector<std::pair<bool, std::string>> render_view = {{origin_given, "--origin"}, {side_given, "--side"}};
  for (const auto& [given, name] : film_given ? render_view : film_only) {
    if (given) {
      usage_error(program, name + (film_given ? " is for --render (a film takes --from and --to)" : " is for --film"));
      return std::nullopt;
    }
  }
  if (render_given || film_given) {
    const char* display_option = headless      ? "--headless"
                                 : terminal    ? "--terminal"
                                 : window      ? "--window"
                                 : keys_given  ? "--keys"
                                 : save_given  ? "--save"
                                 : no_graphics ? "--no-graphics"
                                 : pace_given  ? "--pace"
                                               : nullptr;
    if (display_option != nullptr) {
      usage_error(program, std::string(film_given ? "--film" : "--render") + " shows no display and takes no " +
                               display_option);
      return std::nullopt;
    }
    if (!options.help && !options.version) {
      std::string error;
      const std::optional<render::Request> picture = render_request(render_texts, program, film_given, error);
      if (picture && film_given) {
        options.film = film::film_request(film_texts, *picture, *program.plotter, error);
      } else {
        options.render = picture;
      }
      if (!options.render && !options.film) {
        usage_error(program, error);
        return std::nullopt;
      }
    }
    return options;
  }
  const std::vector<std::pair<bool, std::string>> render_only = {
      {method_given, method_option},  {origin_given, "--origin"},
      {side_given, "--side"},         {size_given, "--size"},
      {threads_given, "--threads"},   {supersample_given, "--supersample"},
      {render_texts.exact, "--exact"}, {render_texts.quiet, "--quiet"},
      {render_texts.force, "--force"},
  };
  for (const auto& [given, name] : render_only) {
    if (given) {
      usage_error(program, name + " is for --render and --film");
      return std::nullopt;
    }
  }

  if (pace_given && !(options.pace = parse_pace(pace_text))) {
    usage_error(program, "option '--pace' needs a number of pixels a second (1 to 10000000) or pc");
    return std::nullopt;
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

}  // namespace app

/*
 * Turns the words of a command line into typed options or into one message saying what is wrong.
 * CLI11 first stores the values as plain text and checks which options may go together; only then
 * does the code read the numbers, regions and frame ranges, so a clash between options is told
 * before a bad value. The picture options go through one reader for both --render and --film, and
 * the finished request is handed to the check of its own module. Failure travels as an empty
 * optional or false, with the message in a shared error string that the callers pass down. CLI11's
 * own messages are taken apart to name the options in this program's wording.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/run_program.h"
#include "app/whole_number.h"
#include "files/printable.h"
#include "files/quoted.h"
#include "film/film.h"

namespace app {
namespace {

using files::quoted;

// A decimal number that fills the whole text.
std::optional<double> decimal_number(const std::string& text) {
  // Both tests close gaps left by strtod: on empty text it stops at the start, which is also the
  // end, so "" would pass as 0, and it skips leading spaces, so " 5" would pass too. The cast is
  // needed because std::isspace is undefined for negative char values.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so for "4abc" it stops after one character
  // of four and the text is refused. When it reads nothing it leaves the end at the start, which
  // refuses "abc" as well.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

// The values of the render options as typed, turned into a request.
struct RenderTexts {
  // Kept as text so that a message can quote exactly what was typed. An empty string means the
  // option was not given, since parse_command_line refuses an option with an empty value before
  // these are read. The flags force and quiet serve --join too.
  std::string path, method, origin, side, size, threads, supersample, crop, tile;
  bool exact = false, quiet = false, force = false;
};

// The options of --render and --film that say how each picture is made.
bool picture_options(const RenderTexts& texts, render::Request& request, std::string& error);

// With `film`, the picture of every frame, whose views the film's own options give.
std::optional<render::Request> render_request(const RenderTexts& texts, const Program& program, bool film,
                                              std::string& error) {
  const render::Plotter& plotter = *program.plotter;
  const std::string method_option = std::string("--") + plotter.method_option;
  // A film needs only the method here, because its views come from --from and --to, which
  // film_request checks after this returns.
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

  const std::optional<long> method = whole_number(texts.method, 99);
  // The 99 above only bounds the reading; the plotter's own count decides. With 9 methods, 12 is
  // read as a number and refused here, and the message gives 1 to 9. Numbering starts at 1.
  if (!method || *method < 1 || *method > plotter.methods) {
    error = std::string("unknown ") + plotter.method_option + " " + quoted(texts.method) + " (" + method_option +
            " is 1 to " + std::to_string(plotter.methods) + ")";
    return std::nullopt;
  }
  request.method = static_cast<int>(*method);
  // A film leaves here with no corner, side or piece set and without render::check_request;
  // film_request later puts the whole film through film::check_film instead.
  if (film) return picture_options(texts, request, error) ? std::optional(request) : std::nullopt;

  // "-2,-1.5" splits at index 2 into "-2" and "-1.5". Without a comma the first substr takes the
  // whole text, so the imaginary part has to be refused separately below.
  const std::size_t comma = texts.origin.find(',');
  const std::optional<double> re = decimal_number(texts.origin.substr(0, comma));
  const std::optional<double> im =
      comma == std::string::npos ? std::nullopt : decimal_number(texts.origin.substr(comma + 1));
  if (!re || !im) {
    error = "--origin " + quoted(texts.origin) + " is not RE,IM (two numbers, e.g. -2,-2)";
    return std::nullopt;
  }
  request.origin_x = *re;
  request.origin_y = *im;

  const std::optional<double> side = decimal_number(texts.side);
  if (!side) {
    error = "--side " + quoted(texts.side) + " is not a number";
    return std::nullopt;
  }
  request.side = *side;

  if (!picture_options(texts, request, error)) return std::nullopt;
  // The piece is worked out after picture_options because it is placed within the full picture
  // size, which --size may have changed. CLI11 has already refused --crop together with --tile, so
  // at most one of the two texts is filled.
  if (!texts.crop.empty() || !texts.tile.empty()) {
    render::PieceOf piece;
    // The full size must be saved before request.width and request.height are overwritten with
    // those of the piece. With --size 1000 --crop 100,50,200,100 the piece keeps 1000 x 1000 and
    // the position 100,50, while the request becomes 200 x 100.
    piece.whole_width = request.width;
    piece.whole_height = request.height;
    render::Piece where;
    if (!texts.crop.empty()) {
      const std::optional<render::Piece> crop = render::parse_piece(texts.crop);
      if (!crop) {
        error = "--crop " + quoted(texts.crop) + " is not X,Y,W,H (four whole numbers, e.g. 0,0,512,512)";
        return std::nullopt;
      }
      where = *crop;
    } else {
      piece.tile = render::parse_tile(texts.tile);
      if (!piece.tile) {
        error = "--tile " + quoted(texts.tile) + " is not I/N (the I-th of N bands, I from 1 to N, e.g. 3/16)";
        return std::nullopt;
      }
      where = render::tile_piece(*piece.tile, request.width, request.height);
    }
    // The check needs the full size, still held in the request at this point, and must come before
    // the casts to int below, so that only numbers that passed it are narrowed.
    if (std::string problem = render::check_piece(where, request.width, request.height); !problem.empty()) {
      error = "--crop: " + problem;
      return std::nullopt;
    }
    piece.x = static_cast<int>(where.x);
    piece.y = static_cast<int>(where.y);
    request.width = static_cast<int>(where.width);
    request.height = static_cast<int>(where.height);
    request.piece_of = piece;
  }
  // From here on the request's width and height are those of the piece, if there is one. An empty
  // string means no fault, so this also leaves the error empty on success.
  error = render::check_request(request, plotter);
  if (!error.empty()) return std::nullopt;
  return request;
}

// Reads only the options that were typed; the others keep the defaults that render::Request starts
// with. On false the message is set and the request may be partly changed, so the callers drop it.
bool picture_options(const RenderTexts& texts, render::Request& request, std::string& error) {
  if (!texts.size.empty()) {
    const std::size_t x = texts.size.find('x');
    const std::optional<long> width = whole_number(texts.size.substr(0, x), render::kMaxSize);
    // Without an x the one number counts for both directions: "640" gives 640 x 640 and "640x480"
    // gives 640 x 480. In the first case the substr above takes the whole text, because its length
    // is npos.
    const std::optional<long> height =
        x == std::string::npos ? width : whole_number(texts.size.substr(x + 1), render::kMaxSize);
    if (!width || !height || *width < 1 || *height < 1) {
      error = "--size " + quoted(texts.size) + " is not W or WxH, each 1 to " + std::to_string(render::kMaxSize);
      return false;
    }
    request.width = static_cast<int>(*width);
    request.height = static_cast<int>(*height);
  }
  if (!texts.threads.empty()) {
    // The limit is repeated in the message below, so the two have to be changed together.
    const std::optional<long> threads = whole_number(texts.threads, 4096);
    if (!threads || *threads < 1) {
      error = "--threads " + quoted(texts.threads) + " is not 1 to 4096";
      return false;
    }
    request.threads = static_cast<int>(*threads);
  }
  if (!texts.supersample.empty()) {
    const std::optional<long> k = whole_number(texts.supersample, render::kMaxSupersample);
    if (!k || *k < 1) {
      error = "--supersample " + quoted(texts.supersample) + " is not 1 to " + std::to_string(render::kMaxSupersample);
      return false;
    }
    request.supersample = static_cast<int>(*k);
  }
  return true;
}

// The values of the film's own options as typed.
struct FilmTexts {
  // Text for the same reasons as in RenderTexts, again with empty meaning not given. The picture
  // options of a film are not here but in RenderTexts.
  std::string out, from, to, frames, fps;
  bool list = false;
};

// "RE,IM,SIDE".
std::optional<film::View> view_in(const std::string& text) {
  const std::size_t first = text.find(',');
  // The search for the second comma runs only if there is a first, because npos + 1 wraps round to
  // 0 and would search from the start again.
  const std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const std::optional<double> re = decimal_number(text.substr(0, first));
  // For "-2,-2,4" the commas are at 2 and 5, so the middle part starts at 3 and is 5 - 2 - 1 = 2
  // characters long: "-2".
  const std::optional<double> im = decimal_number(text.substr(first + 1, second - first - 1));
  const std::optional<double> side = decimal_number(text.substr(second + 1));
  if (!re || !im || !side) return std::nullopt;
  return film::View{*re, *im, *side};
}

// "N", or "A-B/N": frames A to B of N.
bool frames_in(const std::string& text, film::Request& film) {
  const std::size_t dash = text.find('-');
  const std::size_t slash = text.find('/');
  constexpr long kUpper = 999999999;
  if (dash == std::string::npos && slash == std::string::npos) {
    const std::optional<long> count = whole_number(text, kUpper);
    if (!count) return false;
    // A plain count means the whole film: "30" gives frames 1 to 30 of 30.
    film.frames = film.last = *count;
    film.first = 1;
    return true;
  }
  // A range needs both signs, with the dash first; otherwise the length slash - dash - 1 below
  // would wrap round. "5-10/20" has them at 1 and 4 and gives frames 5 to 10 of 20.
  if (dash == std::string::npos || slash == std::string::npos || slash < dash) return false;
  const std::optional<long> first = whole_number(text.substr(0, dash), kUpper);
  const std::optional<long> last = whole_number(text.substr(dash + 1, slash - dash - 1), kUpper);
  const std::optional<long> count = whole_number(text.substr(slash + 1), kUpper);
  if (!first || !last || !count) return false;
  film.first = *first;
  film.last = *last;
  film.frames = *count;
  return true;
}

// The order of the steps sets which fault is told first: the method and picture options, then
// missing film options, then the views, the frames and the rate, and last film::check_film on the
// whole. A rate that was not typed keeps the default of film::Request.
std::optional<film::Request> film_request(const FilmTexts& texts, const RenderTexts& picture_texts,
                                          const Program& program, std::string& error) {
  const std::optional<render::Request> picture = render_request(picture_texts, program, true, error);
  if (!picture) return std::nullopt;
  if (texts.from.empty() || texts.to.empty() || texts.frames.empty()) {
    error = std::string("--film needs --") + program.plotter->method_option + ", --from, --to and --frames";
    return std::nullopt;
  }
  film::Request film;
  film.out = texts.out;
  film.picture = *picture;
  film.list = texts.list;
  const std::optional<film::View> from = view_in(texts.from);
  const std::optional<film::View> to = view_in(texts.to);
  if (!from || !to) {
    // When both views are wrong only --from is named, as one message tells one fault.
    error = (!from ? "--from " + quoted(texts.from) : "--to " + quoted(texts.to)) +
            " is not RE,IM,SIDE (three numbers, e.g. -2,-2,4)";
    return std::nullopt;
  }
  film.from = *from;
  film.to = *to;
  if (!frames_in(texts.frames, film)) {
    error = "--frames " + quoted(texts.frames) + " is not N or A-B/N (frames A to B of N)";
    return std::nullopt;
  }
  if (!texts.fps.empty()) {
    const std::optional<double> fps = decimal_number(texts.fps);
    if (!fps) {
      error = "--fps " + quoted(texts.fps) + " is not a number";
      return std::nullopt;
    }
    film.fps = *fps;
  }
  error = film::check_film(film, *program.plotter);
  if (!error.empty()) return std::nullopt;
  return film;
}

// The option named in one of CLI11's messages ("--keys: 1 required TEXT missing").
std::string option_in(const std::string& message) { return message.substr(0, message.find(':')); }

// The two options of one of CLI11's messages "A excludes B" or "A requires B".
std::pair<std::string, std::string> options_in(const std::string& message, const std::string& between) {
  const std::size_t at = message.find(between);
  if (at == std::string::npos) return {message, ""};
  // For "--film excludes --render" the separator starts at 6 and is 10 characters long with its
  // spaces, so the second name is read from 16.
  return {message.substr(0, at), message.substr(at + between.size())};
}

// What is wrong when option `a` and option `b` are given together.
std::string exclusion_message(const std::string& a, const std::string& b) {
  // --film is handled before the loop, which would otherwise describe --film with --render as a
  // display option that --render does not take.
  if (a == "--film" || b == "--film") {
    const std::string& other = a == "--film" ? b : a;
    if (other == "--render" || other == "--join" || other == "--fingerprint") {
      return "choose one of " + other + " and --film";
    }
    return "--film shows no display and takes no " + other;
  }
  for (const char* mode : {"--render", "--join", "--fingerprint"}) {
    if (a == mode || b == mode) {
      const std::string& other = a == mode ? b : a;
      if (other == "--render" || other == "--join" || other == "--fingerprint") {
        return "choose one of --render, --join and --fingerprint";
      }
      if (other == "--crop" || other == "--tile") return "choose one of --crop and --tile";
      // Reached for a mode given with an option of the dialogue: --join with --keys gives "--join
      // shows no display and takes no --keys".
      return std::string(mode) + " shows no display and takes no " + other;
    }
  }
  if ((a == "--crop" && b == "--tile") || (a == "--tile" && b == "--crop")) return "choose one of --crop and --tile";
  return "choose one display: --headless, --terminal or --window";
}

// The placeholders {NAME} of `text` replaced by their values.
std::string filled(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    const std::string placeholder = "{" + name + "}";
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
      text.replace(at, placeholder.size(), value);
      // Stepping over the inserted value keeps the loop from running forever when a value contains
      // its own placeholder.
      at += value.size();
    }
  }
  return text;
}

// help_text fills the names in braces. The limits for the size, the supersampling and the frames
// are written out by hand, so a change to the constants or checks behind them needs a change here
// too.
constexpr std::string_view kHelp = R"(Usage: {program} [OPTION]...
  or:  {program} --render FILE.png --{method} N --origin RE,IM --side S [OPTION]...
  or:  {program} --film OUT --{method} N --from RE,IM,SIDE --to RE,IM,SIDE --frames N [OPTION]...
{summary}

The program asks on its 80 x 25 text screen for the lower-left corner and the side
of a square of the complex plane and for one choice from its menu, then draws the
picture on a 320 x 200 four-colour graphics screen. A key stops the drawing; a key
then returns to the text screen, which asks "Again ? ".

Displays (without one of these: when standard input and output are a terminal,
the terminal, which says so when it shows the pictures only in character cells
and a window could show them pixel-exact; with no terminal at all and a desktop,
a window; otherwise the headless display with keys from standard input, said on
standard error when standard input is a terminal):
  --terminal       run in this terminal
  --window         run in a desktop window
  --headless       show nothing; read keys from a key script

Options:
  --keys FILE      the headless display's key script (default, or FILE -: standard input)
  --save DIR       save every picture into DIR as {program}-NNNN.png; snapshots
                   of the headless display go there too (DIR is made if missing)
  --no-graphics    headless: behave as a PC whose graphics cannot start
  --pace PIXELS|pc draw at most PIXELS pixels a second, or about as fast as the
                   original PC (a 4.77 MHz 8088 with its 8087); a key still stops
                   the drawing
  -h, --help       show this help and exit
  -V, --version    show the version and exit

Picture files (no dialogue and no display; the picture alone, any size):
  --render FILE    write the picture of the region into the PNG file FILE
  {method-usage}  the {method}, 1 to {methods}, as the menu numbers them
  --origin RE,IM   the lower-left corner
  --side S         the side of the square (the width of a rectangle)
  --size W[xH]     pixels across (and down); default 1024, at most 1000000
  --exact          the program's own 80-bit arithmetic: at --size 150 the picture
                   of the screen pixel for pixel (default: double precision on
                   vectors and every core, which differs only on escape edges)
  --threads N      how many threads compute (default and most: every core)
  --supersample K  an RGB picture, each pixel the mean of K x K samples (1 to 16)
  --crop X,Y,W,H   only the W x H pixels at X,Y (from the top left) of the picture
  --tile I/N       only the I-th of N bands of rows, from the top
  --force          replace FILE when it is there
  --quiet          no progress bar (it is shown only on a terminal anyway)

Films (a steady zoom from one view to another, frame by frame, each frame the
picture --render makes of its view; the picture options above apply):
  --film OUT       a folder (ending in / or already there) of frame-NNNNNN.png
                   with film.txt, or a video file: OUT.mp4 (H.264 4:4:4),
                   OUT.webm (VP9 4:4:4) or OUT.mkv (FFV1, lossless)
  --from RE,IM,SIDE
                   the first frame's view: its lower-left corner and side
  --to RE,IM,SIDE  the last frame's view
  --frames N|A-B/N how many frames (1 to 1000000), or frames A to B of N
  --fps F          frames a second of the video (default 30)
  --list           print each frame's view and write nothing
A film into a folder goes on where it stopped: frames there whose hash matches
film.txt are kept.

Posters in pieces (see --crop and --tile):
  --join FILE PIECE...  join the pieces of one picture into the PNG file FILE
  --fingerprint    print one hash of a fixed set of small pictures in both
                   arithmetics, the same on every machine that draws alike

Environment: BIOMORPH_GRAPHICS=kitty, sixel, iterm or cells forces how the terminal
shows pictures (found out from the terminal otherwise).

Exit status: 0 when the dialogue ends (an answer other than y to "Again ? ", or the
end of the input), 2 for a wrong command line or key script, 1 when the display
cannot start or a file could not be written, 255 when graphics cannot start;
Ctrl-C ends the program as SIGINT.
With --render and --join: 0 when the file is in place, 2 for a wrong command line,
FILE or piece, 1 when writing fails or the disk has no room; Ctrl-C stops the work
and leaves no file.
With --film: the same; Ctrl-C keeps a folder's finished frames and leaves no video.
)";

}  // namespace

std::string usage_error_text(const Program& program, const std::string& message) {
  // The message is escaped before it is wrapped, so lines are broken according to the text that
  // will be shown. The pointer to --help is added after the wrapping and stays on its own line.
  return files::wrapped(std::string(program.name) + ": " + files::printable(message)) + "\nTry '" + program.name +
         " --help' for more information.\n";
}

std::string help_text(const Program& program) {
  std::string method_usage = std::string("--") + program.plotter->method_option + " N";
  // Pads the option to 15 characters so that its description lines up with the others: 2 spaces,
  // 15 characters and 2 spaces put it in column 19, as after "--origin RE,IM". A longer name is
  // not cut, since the larger of the two lengths is used.
  method_usage.resize(std::max<std::size_t>(method_usage.size(), 15), ' ');
  return filled(std::string(kHelp), {{"program", program.name},
                                     {"method-usage", method_usage},
                                     {"method", program.plotter->method_option},
                                     {"methods", std::to_string(program.plotter->methods)},
                                     {"summary", program.summary}});
}

// Runs in a fixed order: declare the options, refuse flags with values, let CLI11 parse, tell
// stray words and empty values, then test what CLI11 could not and read the values of the chosen
// mode. The first fault found ends it, and a success returns the options with an empty message.
CommandLine parse_command_line(int argc, const char* const* argv, const Program& program) {
  const auto wrong = [](std::string message) { return CommandLine{std::nullopt, std::move(message)}; };
  Options options;
  bool headless = false, terminal = false, window = false, no_graphics = false;
  std::string pace_text;
  RenderTexts render_texts;
  FilmTexts film_texts;
  const std::string method_option = std::string("--") + program.plotter->method_option;

  CLI::App app;
  // Called without a name, this removes CLI11's built-in -h,--help, which would clash with the
  // flag added below and end the parse with an exception of its own.
  app.set_help_flag();
  // Words CLI11 does not know are collected in app.remaining() instead of raising an error. That
  // is how the pieces after --join FILE arrive, and it lets unknown_or_empty word the other cases.
  app.allow_extras();
  // The options in the order in which their faults are told: at most one display;
  // --render with none of the display's options; the options of --render only with it.
  // (What the values say is read afterwards.)
  CLI::Option* const headless_flag = app.add_flag("--headless", headless);
  CLI::Option* const terminal_flag = app.add_flag("--terminal", terminal)->excludes(headless_flag);
  CLI::Option* const window_flag = app.add_flag("--window", window)->excludes(headless_flag, terminal_flag);
  // Ties an option to the string it fills, so that unknown_or_empty can find empty values. The
  // pointers lead to locals of this function, which must outlive the parse.
  struct Valued {
    std::string name;
    std::string* value;
    CLI::Option* option;
  };
  std::vector<Valued> valued;
  // Options with a value should be added through this, or an empty value goes unnoticed. Of a
  // repeated option the last one counts: --size 100 --size 200 gives 200. Each takes a single
  // word, so in "--join out.png a.png b.png" the last two are left over as pieces.
  const auto add_valued = [&](const std::string& name, std::string& value) {
    CLI::Option* const option =
        app.add_option(name, value)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->allow_extra_args(false);
    valued.push_back({name, &value, option});
    return option;
  };
  CLI::Option* const render_option = add_valued("--render", render_texts.path);
  CLI::Option* const keys_option = add_valued("--keys", options.display.keys_file);
  CLI::Option* const save_option = add_valued("--save", options.save_folder);
  CLI::Option* const pace_option = add_valued("--pace", pace_text);
  CLI::Option* const no_graphics_flag = app.add_flag("--no-graphics", no_graphics);
  CLI::Option* const film_option = add_valued("--film", film_texts.out);
  // Both modes run without a display, so every option of the dialogue is shut out for them; the
  // same is done for --join and --fingerprint further down.
  for (CLI::Option* const alone : {render_option, film_option}) {
    alone->excludes(headless_flag, terminal_flag, window_flag, keys_option, save_option)
        ->excludes(no_graphics_flag, pace_option);
  }
  film_option->excludes(render_option);
  // The options of each picture, for --render and --film alike (checked after the parse).
  const std::vector<CLI::Option*> picture_flags = {
      add_valued(method_option, render_texts.method), add_valued("--size", render_texts.size),
      add_valued("--threads", render_texts.threads), add_valued("--supersample", render_texts.supersample),
      app.add_flag("--exact", render_texts.exact)};
  add_valued("--origin", render_texts.origin)->needs(render_option);
  add_valued("--side", render_texts.side)->needs(render_option);
  CLI::Option* const crop_option = add_valued("--crop", render_texts.crop)->needs(render_option);
  add_valued("--tile", render_texts.tile)->needs(render_option)->excludes(crop_option);
  add_valued("--from", film_texts.from)->needs(film_option);
  add_valued("--to", film_texts.to)->needs(film_option);
  add_valued("--frames", film_texts.frames)->needs(film_option);
  add_valued("--fps", film_texts.fps)->needs(film_option);
  app.add_flag("--list", film_texts.list)->needs(film_option);
  // --join takes its output, then the pieces as the words that follow; --force and
  // --quiet go with it as with --render.
  std::string join_path;
  bool fingerprint = false;
  CLI::Option* const join_option = add_valued("--join", join_path)->excludes(render_option, film_option);
  CLI::Option* const fingerprint_flag =
      app.add_flag("--fingerprint", fingerprint)->excludes(render_option, join_option)->excludes(film_option);
  for (CLI::Option* const mode : {join_option, fingerprint_flag}) {
    mode->excludes(headless_flag, terminal_flag, window_flag, keys_option, save_option)->excludes(no_graphics_flag, pace_option);
  }
  // These two belong to several modes, and needs() would demand all the options it names, so their
  // use is checked by hand after the parse.
  CLI::Option* const quiet_flag = app.add_flag("--quiet", render_texts.quiet);
  CLI::Option* const force_flag = app.add_flag("--force", render_texts.force);
  // As ordinary flags these do not cut the parse short: --help beside options that clash still
  // gives the message about the clash.
  app.add_flag("-h,--help", options.help);
  app.add_flag("-V,--version", options.version);

  // A flag given a value ("--headless=1"), which CLI11 would take as a count.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // After a bare "--" nothing is an option any more, so a later "--headless=1" is just a word.
    if (arg == "--") break;
    const std::size_t eq = arg.find('=');
    if (arg.substr(0, 2) != "--" || eq == std::string_view::npos) continue;
    const CLI::Option* const option = app.get_option_no_throw(std::string(arg.substr(0, eq)));
    // An expected maximum of 0 marks a flag. For "--headless=1" the equals sign is at 10 and the
    // name before it is looked up; an unknown name gives a null pointer and is left for
    // unknown_or_empty to tell.
    if (option != nullptr && option->get_expected_max() == 0) {
      return wrong("option '" + std::string(arg.substr(0, eq)) + "' takes no value");
    }
  }
  // Words that are no option, and options given an empty value, are told before the
  // options that may not go together.
  std::vector<std::string> pieces;
  // Returns the first fault, or an empty string, and sorts the pieces of --join out of the
  // leftover words on the way. A word starting with "-" does not count as a piece. It must run
  // after the parse, when CLI11 has stored the words and values, and the clear keeps a second call
  // from doubling the pieces.
  const auto unknown_or_empty = [&]() -> std::string {
    pieces.clear();
    for (const std::string& arg : app.remaining()) {
      if (join_option->count() > 0 && arg.rfind("-", 0) != 0) {
        pieces.push_back(arg);
        continue;
      }
      return (arg.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + quoted(arg);
    }
    for (const Valued& v : valued) {
      // This is what allows the readers above to take an empty text as an option that was not
      // given.
      if (v.option->count() > 0 && v.value->empty()) return "option '" + v.name + "' needs a value";
    }
    return {};
  };
  // CLI::ParseError is the base of the other three exceptions, so its handler has to stand last or
  // it would catch them all.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ArgumentMismatch& mismatch) {
    return wrong("option '" + option_in(mismatch.what()) + "' needs a value");
  } catch (const CLI::ExcludesError& excluded) {
    const std::string early = unknown_or_empty();
    const auto [a, b] = options_in(excluded.what(), " excludes ");
    return wrong(early.empty() ? exclusion_message(a, b) : early);
  } catch (const CLI::RequiresError& required) {
    const std::string early = unknown_or_empty();
    const auto [option, needed] = options_in(required.what(), " requires ");
    // "--origin requires --render" becomes "--origin is for --render".
    return wrong(early.empty() ? option + " is for " + needed : early);
  } catch (const CLI::ParseError& failure) {
    return wrong(failure.what());
  }
  // Needed after a successful parse as well, since allow_extras lets stray words through; it also
  // fills the pieces that --join uses below.
  if (std::string early = unknown_or_empty(); !early.empty()) return wrong(std::move(early));

  // CLI11 has refused two display flags together, so at most one of these is true and the order of
  // the tests does not matter.
  options.display.kind = headless   ? display::DisplayKind::headless
                         : terminal ? display::DisplayKind::terminal
                         : window   ? display::DisplayKind::window
                                    : display::DisplayKind::automatic;
  options.display.no_graphics = no_graphics;
  const bool pictures = render_option->count() > 0 || film_option->count() > 0;
  // The picture options are valid with either of two modes. A needs() on both would ask for both
  // at once, and those two exclude each other, so the test is made here.
  if (!pictures) {
    for (const CLI::Option* const option : picture_flags) {
      if (option->count() > 0) return wrong(option->get_name() + " is for --render and --film");
    }
  }
  if (!pictures && join_option->count() == 0) {
    for (const CLI::Option* const flag : {quiet_flag, force_flag}) {
      if (flag->count() > 0) return wrong(flag->get_name() + " is for --render and --film");
    }
  }
  if (join_option->count() > 0) {
    // The word after --join is the output file, so "--join out.png" alone leaves no pieces.
    if (pieces.empty()) return wrong("--join needs the pieces to join: --join FILE PIECE...");
    options.join = render::JoinRequest{join_path, pieces, render_texts.force, render_texts.quiet};
    return {options, {}};
  }
  if (fingerprint_flag->count() > 0) {
    options.fingerprint = true;
    return {options, {}};
  }
  if (render_option->count() > 0) {
    // With --help or --version the request is neither read nor checked, so "--render a.png --help"
    // does not fail for want of --origin. The options then hold no render request, and the caller
    // has to look at help and version first.
    if (!options.help && !options.version) {
      std::string error;
      options.render = render_request(render_texts, program, false, error);
      if (!options.render) return wrong(error);
    }
    return {options, {}};
  }
  if (film_option->count() > 0) {
    // The same rule as for --render: with --help or --version the film stays empty and its missing
    // options are not told.
    if (!options.help && !options.version) {
      std::string error;
      options.film = film_request(film_texts, render_texts, program, error);
      if (!options.film) return wrong(error);
    }
    return {options, {}};
  }
  // The pace is read only here, on the way to the dialogue; the modes that return earlier exclude
  // --pace.
  if (pace_option->count() > 0 && !(options.pace = parse_pace(pace_text))) {
    return wrong("option '--pace' needs a number of pixels a second (1 to 10000000) or pc, not '" + pace_text + "'");
  }
  // A key script is for the headless display, which it chooses when no display is named.
  if (!options.display.keys_file.empty()) {
    // So --keys FILE alone chooses the headless display, while --keys FILE --window is refused.
    if (options.display.kind == display::DisplayKind::automatic) options.display.kind = display::DisplayKind::headless;
    if (options.display.kind != display::DisplayKind::headless) return wrong("--keys is for the headless display");
  }
  // Snapshots fall back to the current folder, but save_folder itself stays empty, so the caller
  // can still tell that --save was not given.
  options.display.snapshot_folder = options.save_folder.empty() ? "." : options.save_folder;
  return {options, {}};
}

}  // namespace app

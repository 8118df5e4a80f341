/*
 * Works out how to draw on the terminal by joining hints from the environment with replies to
 * escape sequence queries. query_terminal sends the queries and gathers raw bytes until the device
 * attributes arrive or time runs out; parse_answers sorts them into a TerminalAnswers and keeps
 * unrecognised input for the program. choose_capabilities then settles protocol, colour depth and
 * symbols from both sources, without any input or output of its own. When a mode is forced,
 * should_query says that the exchange can be left out.
 */
#include "display/terminal/capabilities.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "display/terminal/csi_parameters.h"
#include "display/terminal/fd_writing.h"
#include "files/printable.h"

namespace display::terminal {
namespace {

constexpr char kEsc = 0x1B;
constexpr int kMousePixelsMode = 1016;

// An unset variable reads the same as an empty one here; where mere presence counts,
// read_environment calls getenv itself.
std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// DECRPM, CSI ? mode ; state $ y, for mode 1016: 1 (set), 2 (reset) or 3 (set for
// good) say the terminal has it; 0 (not known) and 4 (reset for good) that it has not.
bool read_mode_report(std::string_view text, TerminalAnswers& answers) {
  // The final `y` is already gone, so the text must end in `$`, which is cut off before the
  // numbers are read: `?1016;2$` yields 1016 and 2, and mouse_pixels becomes true.
  if (text.empty() || text.back() != '$') return false;
  const std::optional<CsiParameters> report = csi_parameters(text.substr(0, text.size() - 1));
  if (!report || report->marker != '?' || report->numbers.size() != 2) return false;
  // A well-formed report on another mode changes nothing but still counts as an answer, so it is
  // not mistaken for typed input.
  if (report->numbers[0] == kMousePixelsMode) answers.mouse_pixels = report->numbers[1] >= 1 && report->numbers[1] <= 3;
  return true;
}

// `text` is what stands between ESC [ and the final byte. `answered` tells parse_answers whether
// to swallow the sequence or to hand it on as input.
void read_csi_answer(std::string_view text, char final_byte, TerminalAnswers& answers, bool& answered) {
  if (final_byte == 'y') {
    answered = read_mode_report(text, answers);
    return;
  }
  const std::optional<CsiParameters> parameters = csi_parameters(text);
  answered = parameters.has_value();
  if (!answered) return;
  const std::vector<int>& numbers = parameters->numbers;
  if (final_byte == 'c' && parameters->marker == '?') {
    answers.device_attributes = true;
    // The first number is the terminal's class, not a feature, so the search starts at the second:
    // `?62;4c` has sixel.
    for (std::size_t i = 1; i < numbers.size(); ++i) {
      if (numbers[i] == 4) answers.sixel = true;
    }
    return;
  }
  // The reply holds item, status, width and height. Only item 2 with status 0 is a usable sixel
  // size: `?2;0;1000;800` gives 1000 by 800.
  if (final_byte == 'S' && parameters->marker == '?' && numbers.size() == 4 && numbers[0] == 2 && numbers[1] == 0) {
    answers.graphics_max_width_px = numbers[2];
    answers.graphics_max_height_px = numbers[3];
    return;
  }
  // Height comes before width in these reports: `6;16;8` means a cell 8 wide and 16 high. Sizes of
  // zero or less are refused, so 0 keeps meaning unknown.
  if (final_byte == 't' && numbers.size() == 3 && numbers[1] > 0 && numbers[2] > 0) {
    if (numbers[0] == 6) {
      answers.cell_height_px = numbers[1];
      answers.cell_width_px = numbers[2];
      return;
    }
    if (numbers[0] == 4) {
      answers.text_height_px = numbers[1];
      answers.text_width_px = numbers[2];
      return;
    }
  }
  // Any other sequence, such as a cursor key's, goes back to the caller as input.
  answered = false;
}

}  // namespace

std::string terminal_queries(std::string_view term, bool inside_tmux) {
  if (term == "linux") return "\x1b[c";
  return std::string(inside_tmux ? "" : "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\") +  // kitty graphics
         "\x1b[>0q"                                  // XTVERSION
         "\x1b[16t"                                  // cell size in pixels
         "\x1b[14t"                                  // text area in pixels
         "\x1b[?1016$p"                              // DECRQM: mouse positions in pixels
         "\x1b[c";                                   // primary device attributes
}

std::string graphics_limit_query() { return std::string(kGraphicsLimitQuery) + "\x1b[c"; }

// Keeps no state between calls: it walks the bytes once, and each step either takes a whole
// sequence or passes one byte on, so other_input keeps the order of arrival.
TerminalAnswers parse_answers(std::string_view bytes) {
  TerminalAnswers answers;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // An ESC that is the last byte starts nothing yet and is kept like a typed key.
    if (bytes[at] != kEsc || at + 1 >= bytes.size()) {
      answers.other_input.push_back(bytes[at++]);
      continue;
    }
    const char introducer = bytes[at + 1];
    if (introducer == '[') {
      // A CSI sequence ends at the first byte from 0x40 to 0x7E; its parameters and intermediates
      // all lie below that range.
      std::size_t end = at + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      if (end >= bytes.size()) {  // cut off: not an answer we can read
        answers.other_input.append(bytes.substr(at));
        break;
      }
      bool answered = false;
      read_csi_answer(bytes.substr(at + 2, end - at - 2), bytes[end], answers, answered);
      if (!answered) answers.other_input.append(bytes.substr(at, end + 1 - at));
      at = end + 1;
      continue;
    }
    if (introducer == 'P' || introducer == '_') {
      const std::size_t end = bytes.find("\x1b\\", at + 2);
      if (end == std::string_view::npos) {
        answers.other_input.append(bytes.substr(at));
        break;
      }
      const std::string_view body = bytes.substr(at + 2, end - at - 2);
      if (introducer == 'P' && body.substr(0, 2) == ">|") {
        answers.version = std::string(body.substr(2));
      } else if (introducer == '_' && body.substr(0, 1) == "G") {
        // A kitty reply with an error leaves the flag false.
        if (body.find(";OK") != std::string_view::npos) answers.kitty_graphics = true;
      }
      // A complete string sequence is dropped even when it is not recognised, since it is no key
      // press.
      at = end + 2;
      continue;
    }
    // Only the ESC is passed on here; the byte after it is looked at afresh in the next round.
    answers.other_input.push_back(bytes[at++]);
  }
  return answers;
}

TerminalEnvironment read_environment() {
  TerminalEnvironment environment;
  environment.term = environment_value("TERM");
  environment.term_program = environment_value("TERM_PROGRAM");
  environment.colorterm = environment_value("COLORTERM");
  environment.lc_terminal = environment_value("LC_TERMINAL");
  environment.forced_graphics = environment_value("BIOMORPH_GRAPHICS");
  environment.kitty_window = std::getenv("KITTY_WINDOW_ID") != nullptr;
  environment.inside_tmux = std::getenv("TMUX") != nullptr;
  return environment;
}

// These four words must match those in choose_capabilities. A misspelt value still leads to
// queries, because the choice then rests on the answers.
bool should_query(const TerminalEnvironment& environment) {
  const std::string& forced = environment.forced_graphics;
  return !(forced == "kitty" || forced == "sixel" || forced == "iterm" || forced == "cells");
}

TerminalCapabilities choose_capabilities(const TerminalEnvironment& environment, const TerminalAnswers* answers,
                                         std::string* warning) {
  TerminalCapabilities capabilities;
  const std::string& term = environment.term;
  // XTVERSION names the terminal even over SSH, where its environment variables stay behind.
  const std::string_view version = answers ? std::string_view(answers->version) : std::string_view();
  // Compares the beginning only, since a version number follows the name; a shorter text simply
  // does not match.
  const auto version_is = [&](std::string_view name) { return version.substr(0, name.size()) == name; };
  const bool kitty_by_name = term == "xterm-kitty" || environment.kitty_window || version_is("kitty");
  // WezTerm is counted here because it draws iTerm2 images too.
  const bool iterm_by_name = environment.term_program == "iTerm.app" || environment.lc_terminal == "iTerm2" ||
                             version_is("iTerm2") || environment.term_program == "WezTerm" ||
                             version_is("WezTerm");
  const bool true_colour_by_name = environment.colorterm == "truecolor" || environment.colorterm == "24bit" ||
                                   term.find("direct") != std::string::npos || kitty_by_name || iterm_by_name;
  // Signs of 24-bit colour win over the name: TERM=xterm-256color gives true_colour with
  // COLORTERM=truecolor and fixed_256 without any such sign.
  capabilities.depth = true_colour_by_name                          ? ColourDepth::true_colour
                       : term.find("256color") != std::string::npos ? ColourDepth::fixed_256
                                                                     : ColourDepth::sixteen;
  // Sextants only where the terminal draws them itself; fonts seldom have them.
  const bool draws_sextants = kitty_by_name || version_is("WezTerm") || environment.term_program == "WezTerm" ||
                              version_is("foot") || term.rfind("foot", 0) == 0;
  capabilities.symbols = term == "linux"     ? SymbolSet::half_blocks
                         : draws_sextants    ? SymbolSet::sextants
                                             : SymbolSet::quadrants;
  // Without answers the sizes stay 0, meaning unknown, and mouse positions in pixels stay off.
  if (answers) {
    capabilities.cell_width_px = answers->cell_width_px;
    capabilities.cell_height_px = answers->cell_height_px;
    capabilities.text_width_px = answers->text_width_px;
    capabilities.text_height_px = answers->text_height_px;
    capabilities.graphics_max_width_px = answers->graphics_max_width_px;
    capabilities.graphics_max_height_px = answers->graphics_max_height_px;
    capabilities.mouse_pixels = answers->mouse_pixels;
    capabilities.mouse_first_pixel = kitty_by_name ? 0 : 1;
  }

  // A forced mode overrides names, answers and tmux alike, but only for the protocol; depth and
  // symbols are already settled above.
  const std::string& forced = environment.forced_graphics;
  if (forced == "kitty") capabilities.protocol = GraphicsProtocol::kitty;
  else if (forced == "sixel") capabilities.protocol = GraphicsProtocol::sixel;
  else if (forced == "iterm") capabilities.protocol = GraphicsProtocol::iterm;
  else if (forced == "cells") capabilities.protocol = GraphicsProtocol::cells;
  else {
    // An empty setting counts as none and brings no warning.
    if (!forced.empty() && warning) {
      *warning = "BIOMORPH_GRAPHICS=" + files::printable(forced) +
                 " is not one of kitty, sixel, iterm, cells; the terminal's own answers decide";
    }
    // What each terminal is known to draw comes first: kitty's own graphics in kitty,
    // iTerm2 images where named, then sixel wherever the terminal says it has it (Konsole
    // answers the kitty query too, and draws only part of kitty's protocol), and kitty
    // graphics last for a terminal that answers only that query. tmux passes none of
    // these images through, but may show sixel itself: then it says so.
    if (kitty_by_name && !environment.inside_tmux) {
      // Inside tmux a kitty or iTerm2 name describes the terminal outside, so both name branches
      // are passed over and the answers are consulted.
      capabilities.protocol = GraphicsProtocol::kitty;
    } else if (iterm_by_name && !environment.inside_tmux) {
      capabilities.protocol = GraphicsProtocol::iterm;
    } else if (answers && answers->sixel) {
      capabilities.protocol = GraphicsProtocol::sixel;
    } else if (answers && answers->kitty_graphics) {
      // When no branch matches, the protocol keeps its default, cells.
      capabilities.protocol = GraphicsProtocol::kitty;
    }
  }
  return capabilities;
}

namespace {

// Sends `queries` and collects what comes back until the device attributes' answer
// (always the last query) or the deadline.
std::string exchange(int input_fd, int output_fd, const std::string& queries,
                     std::chrono::steady_clock::time_point deadline) {
  // If the queries cannot be sent there is nothing to wait for; the empty result parses as no
  // answers.
  if (!write_fully(output_fd, queries.data(), queries.size())) return {};
  std::string received;
  for (;;) {
    // The time left is worked out anew each round, so signals and replies in pieces cannot stretch
    // the deadline. Less than a whole millisecond counts as none.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{input_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // Zero means that time ran out, a negative result that poll failed; what has arrived so far is
    // still returned.
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t n = ::read(input_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
    // Replies may come in pieces, so everything received is parsed from the start each time: a
    // sequence cut off in one round is whole in a later one.
    if (parse_answers(received).device_attributes) break;
  }
  return received;
}

}  // namespace

TerminalAnswers query_terminal(int input_fd, int output_fd, const TerminalEnvironment& environment, int timeout_ms) {
  // Both exchanges share this one deadline, so the second has only the time that the first left
  // over.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  TerminalAnswers answers =
      parse_answers(exchange(input_fd, output_fd, terminal_queries(environment.term, environment.inside_tmux), deadline));
  // Only a terminal that has sixel is asked its largest sixel image: others (kitty)
  // would take the query for a fault.
  if (answers.sixel && environment.term != "linux") {
    TerminalAnswers limit = parse_answers(exchange(input_fd, output_fd, graphics_limit_query(), deadline));
    // Only the size limits and the stray input are taken from the second exchange. Its input is
    // appended, as those keys were typed later.
    answers.graphics_max_width_px = limit.graphics_max_width_px;
    answers.graphics_max_height_px = limit.graphics_max_height_px;
    answers.other_input += limit.other_input;
  }
  return answers;
}

}  // namespace display::terminal

// What the terminal can show, found from the environment and from the terminal's own
// answers to a few queries (primary device attributes, the kitty graphics query,
// XTVERSION, XTSMGRAPHICS, the cell and text area sizes in pixels, DECRQM for mouse
// positions in pixels): which pixel protocol shows the graphics screen exactly and how
// large, how colours are written, which symbols the font has and how the mouse reports.
#pragma once

#include <string>
#include <string_view>

#include "display/terminal/cell_frame.h"
#include "display/terminal/screen_frames.h"

namespace display::terminal {

enum class GraphicsProtocol { cells, kitty, sixel, iterm };

// What the terminal said to the queries.
struct TerminalAnswers {
  bool device_attributes = false;  // the answer to the last query came: all are in
  bool sixel = false;              // attribute 4 among the device attributes
  bool kitty_graphics = false;     // the kitty graphics query was answered OK
  std::string version;             // XTVERSION's text, e.g. "XTerm(379)"
  int cell_width_px = 0;
  int cell_height_px = 0;
  int text_width_px = 0;
  int text_height_px = 0;
  int graphics_max_width_px = 0;  // XTSMGRAPHICS: the largest sixel image, 0 when not said
  int graphics_max_height_px = 0;
  bool mouse_pixels = false;  // DECRPM: mode 1016 (SGR mouse positions in pixels) is known
  std::string other_input;  // bytes that answer nothing: keys typed meanwhile, kept for the program
};

// The queries, the device attributes last, since every terminal answers that one.
// The Linux console is asked only for its attributes: it would print the others. Inside
// tmux the kitty graphics query is left out: tmux would show it as the pane's title.
std::string terminal_queries(std::string_view term, bool inside_tmux);

// XTSMGRAPHICS "read maximum": the largest sixel image the terminal draws. Asked only
// of a terminal that has sixel, after the first queries, and again after a resize.
inline constexpr char kGraphicsLimitQuery[] = "\x1b[?2;4;0S";
// The same, followed by the device attributes query that marks the end of the answers.
std::string graphics_limit_query();

// Reads the answers in `bytes` (everything received since the queries were sent).
TerminalAnswers parse_answers(std::string_view bytes);

// The environment variables that tell about the terminal, and the setting that forces
// a graphics mode: BIOMORPH_GRAPHICS = kitty, sixel, iterm or cells.
struct TerminalEnvironment {
  std::string term, term_program, colorterm, lc_terminal, forced_graphics;
  bool kitty_window = false;  // KITTY_WINDOW_ID is set
  bool inside_tmux = false;   // TMUX is set
};
TerminalEnvironment read_environment();

struct TerminalCapabilities {
  GraphicsProtocol protocol = GraphicsProtocol::cells;
  ColourDepth depth = ColourDepth::sixteen;
  SymbolSet symbols = SymbolSet::quadrants;
  int cell_width_px = 0;   // 0 when unknown
  int cell_height_px = 0;
  int text_width_px = 0;
  int text_height_px = 0;
  int graphics_max_width_px = 0;  // 0 when the terminal did not say
  int graphics_max_height_px = 0;
  bool mouse_pixels = false;  // mouse reports may give pixels (mode 1016)
  int mouse_first_pixel = 1;  // the pixel reports' first column and row: kitty counts from 0, xterm from 1
};

// Decides from the environment and the answers (nullptr when none were asked for).
// A forced setting that names no known mode is ignored and reported in `warning`.
TerminalCapabilities choose_capabilities(const TerminalEnvironment& environment, const TerminalAnswers* answers,
                                         std::string* warning = nullptr);

// Whether the environment alone says the queries are worth sending: not when a mode is forced.
bool should_query(const TerminalEnvironment& environment);

// Sends the queries on a terminal already in raw mode and collects the answers for at
// most `timeout_ms` (less when the device attributes arrive sooner); a terminal that
// has sixel is then asked its largest sixel image within the same time.
TerminalAnswers query_terminal(int input_fd, int output_fd, const TerminalEnvironment& environment, int timeout_ms);

}  // namespace display::terminal

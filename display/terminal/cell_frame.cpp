/*
 * Turns grids of coloured cells into the escape sequences that bring a terminal from one frame to
 * the next. encode_frame skips the cells already shown and tracks the terminal's cursor and
 * colours, so that moves and colour changes are sent only where needed. Nothing is remembered
 * between calls: `previous` must be what the terminal shows now, or stale cells stay on it.
 */
#include "display/terminal/cell_frame.h"

#include <array>
#include <cstdlib>
#include <limits>

#include "pc/code_page_437.h"

namespace display::terminal {
namespace {

// The 16 standard colours as the PC's text modes show them; the four graphics colours
// and light grey are among them exactly.
constexpr std::array<std::uint32_t, 16> kStandardColours = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

// Takes the smallest sum of squared channel differences; on a tie the lower index stays.
int nearest_standard_colour(std::uint32_t rgb) {
  int best = 0;
  long best_distance = std::numeric_limits<long>::max();
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t c = kStandardColours[static_cast<std::size_t>(i)];
    long distance = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      // Both channels become signed before the subtraction, since an unsigned difference below
      // zero would wrap around.
      const long d = static_cast<long>((rgb >> shift) & 0xFF) - static_cast<long>((c >> shift) & 0xFF);
      distance += d * d;
    }
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

// The nearest of the fixed colours 16 to 255: a 6 x 6 x 6 cube and 24 greys.
int nearest_fixed_colour(std::uint32_t rgb) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const auto distance = [](int r1, int g1, int b1, int r2, int g2, int b2) {
    return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
  };
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  const auto nearest_level = [&](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    }
    return best;
  };
  const int ri = nearest_level(r), gi = nearest_level(g), bi = nearest_level(b);
  // The cube's colours start at 16, with red weighing 36 and green 6. 0xAA0000 has red 170,
  // nearest to level 175 at index 4, giving 16 + 144 = 160.
  int best = 16 + 36 * ri + 6 * gi + bi;
  int best_distance = distance(r, g, b, kLevels[ri], kLevels[gi], kLevels[bi]);
  // The greys run from 8 to 238 in steps of 10 and win only when strictly closer. For 0xAAAAAA the
  // cube's 175 has distance 75, but grey 168 has 12, so the result is 248.
  for (int i = 0; i < 24; ++i) {
    const int grey = 8 + 10 * i;
    const int d = distance(r, g, b, grey, grey, grey);
    if (d < best_distance) {
      best_distance = d;
      best = 232 + i;
    }
  }
  return best;
}

// The sequence takes the row first, then the column, both counted from 1.
void append_move(std::string& out, int column, int row) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

}  // namespace

void CellFrame::put_text(int column, int row, const std::string& text, std::uint32_t foreground_rgb) {
  if (row < 1 || row > rows) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    // Text may begin left of the frame: from column 0 its first character is dropped and the
    // second lands in column 1.
    if (c < 1 || c > columns) continue;
    Cell& cell = at(c, row);
    // Going through unsigned char keeps bytes above 0x7F from turning into huge character values
    // where char is signed. The cell's background stays as it was.
    cell.character = static_cast<unsigned char>(text[i]);
    cell.foreground_rgb = foreground_rgb;
  }
}

std::string colour_parameters(std::uint32_t rgb, bool foreground, ColourDepth depth) {
  if (depth == ColourDepth::true_colour) {
    return std::string(foreground ? "38;2;" : "48;2;") + std::to_string((rgb >> 16) & 0xFF) + ';' +
           std::to_string((rgb >> 8) & 0xFF) + ';' + std::to_string(rgb & 0xFF);
  }
  if (depth == ColourDepth::fixed_256) {
    return std::string(foreground ? "38;5;" : "48;5;") + std::to_string(nearest_fixed_colour(rgb));
  }
  const int index = nearest_standard_colour(rgb);
  // Colours 0 to 7 use 30 to 37 or 40 to 47, and the bright ones lie 60 higher: 0xFF5555 is index
  // 9, so as foreground 30 + 60 + 1 = 91.
  const int base = (foreground ? 30 : 40) + (index >= 8 ? 60 : 0);
  return std::to_string(base + index % 8);
}

std::string encode_frame(const CellFrame* previous, const CellFrame& next, ColourDepth depth) {
  const bool full = previous == nullptr || previous->columns != next.columns || previous->rows != next.rows;
  std::string out;
  // Where the terminal's cursor stands and which colours are set; unknown at first.
  int at_column = -1;
  int at_row = -1;
  bool pen_known = false;
  std::uint32_t pen_foreground = 0;
  std::uint32_t pen_background = 0;

  if (full) {
    // Clearing with a black background: the PC's screen is black whatever the terminal's default.
    out += "\x1b[?25l\x1b[0;" + colour_parameters(0xAAAAAA, true, depth) + ';' +
           colour_parameters(0x000000, false, depth) + "m\x1b[2J";
    // The clear has just set these colours, so cells that use them need no colour sequence.
    pen_known = true;
    pen_foreground = 0xAAAAAA;
    pen_background = 0x000000;
  }
  bool cursor_hidden = full;
  for (int row = 1; row <= next.rows; ++row) {
    for (int column = 1; column <= next.columns; ++column) {
      const Cell& cell = next.at(column, row);
      // After a clear, a cell equal to the default already looks right and is skipped. Testing
      // `full` first also keeps a null `previous` from being read.
      if (full ? cell == Cell{} : cell == previous->at(column, row)) continue;
      if (!cursor_hidden) {
        out += "\x1b[?25l";  // no cursor flickering over the cells being written
        cursor_hidden = true;
      }
      // Writing a cell moves the cursor one to the right, so a run of changed neighbours needs a
      // single move.
      if (at_column != column || at_row != row) append_move(out, column, row);
      if (!pen_known || cell.foreground_rgb != pen_foreground || cell.background_rgb != pen_background) {
        out += "\x1b[";
        bool first = true;
        if (!pen_known || cell.foreground_rgb != pen_foreground) {
          out += colour_parameters(cell.foreground_rgb, true, depth);
          first = false;
        }
        if (!pen_known || cell.background_rgb != pen_background) {
          if (!first) out += ';';
          out += colour_parameters(cell.background_rgb, false, depth);
        }
        out += 'm';
        pen_known = true;
        pen_foreground = cell.foreground_rgb;
        pen_background = cell.background_rgb;
      }
      // Control codes would act on the terminal instead of filling a cell, which would upset the
      // tracked position, so a space is sent.
      const char32_t shown = cell.character < 0x20 || cell.character == 0x7F ? U' ' : cell.character;
      pc::append_utf8(out, shown);
      at_row = row;
      // With autowrap off the cursor stays in the last column after writing there.
      at_column = column < next.columns ? column + 1 : -1;
    }
  }
  // As above, `full` comes first because `previous` may be null.
  const bool cursor_moved = full || previous->cursor_visible != next.cursor_visible ||
                            previous->cursor_column != next.cursor_column || previous->cursor_row != next.cursor_row;
  if (out.empty() && !cursor_moved) return out;
  if (next.cursor_visible) {
    if (at_column != next.cursor_column || at_row != next.cursor_row) {
      append_move(out, next.cursor_column, next.cursor_row);
    }
    // Writing cells hid the cursor, so it is shown again only once it stands in its place.
    out += "\x1b[?25h";
  } else if (!cursor_hidden) {
    // Reached only when no cell was written; otherwise the cursor is hidden already.
    out += "\x1b[?25l";
  }
  return out;
}

}  // namespace display::terminal

#include "display/terminal/screen_frames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "pc/code_page_437.h"
#include "pc/display_port.h"

namespace display::terminal {
namespace {

constexpr int kGlyphSize = 8;  // pixels a side of a text cell on the graphics screen
constexpr double kDefaultCellAspect = 0.5;
// The screen's shape on the PC's monitor: 4 wide for 3 tall.
constexpr double kScreenShape = 4.0 / 3.0;

// Where the programs draw their picture on the graphics screen: labels left of it keep
// to its left edge, labels right of it to its right edge.
constexpr int kPictureFirstX = pc::kPictureArea.left;
constexpr int kPictureLastX = pc::kPictureArea.left + pc::kPictureArea.size - 1;

// Runs of text on one row of the graphics screen's grid are apart where three or more
// blanks stand between them ("C =  0.50" is one run).
constexpr int kRunGap = 3;

// The screen's pixels as the cells show them: with `text_as_black`, black in every text
// cell that holds a character.
class ScreenPixels {
 public:
  ScreenPixels(const pc::GraphicsScreen& screen, bool text_as_black) : m_screen(screen) {
    const pc::CellGrid& text = screen.text();
    for (int row = 1; row <= text.rows() && text_as_black; ++row) {
      for (int column = 1; column <= text.columns(); ++column) {
        const std::uint8_t c = text.at(column, row);
        m_text[static_cast<std::size_t>((row - 1) * pc::kGraphicsTextColumns + column - 1)] = c != ' ' && c != 0;
      }
    }
  }
  int at(int x, int y) const {
    if (m_text[static_cast<std::size_t>(y / kGlyphSize * pc::kGraphicsTextColumns + x / kGlyphSize)]) return 0;
    return m_screen.pixel(x, y) & 3;
  }

 private:
  const pc::GraphicsScreen& m_screen;
  std::array<bool, pc::kGraphicsTextColumns * pc::kGraphicsTextRows> m_text{};
};

}  // namespace

int first_row_shown(const pc::CellGrid& grid, int rows) {
  if (rows >= grid.rows()) return 1;
  return std::clamp(grid.cursor_row() - rows + 1, 1, grid.rows() - rows + 1);
}

CellFrame text_frame(const pc::CellGrid& grid, int columns, int rows) {
  CellFrame frame(columns, rows);
  const int first = first_row_shown(grid, rows);
  for (int row = first; row <= std::min(grid.rows(), first + rows - 1); ++row) {
    for (int column = 1; column <= std::min(grid.columns(), columns); ++column) {
      frame.at(column, row - first + 1).character = pc::cp437_to_unicode(grid.at(column, row));
    }
  }
  frame.cursor_visible = true;
  frame.cursor_column = std::min(grid.cursor_column(), columns);
  frame.cursor_row = grid.cursor_row() - first + 1;
  return frame;
}

CellFrame too_small_frame(int columns, int rows) {
  CellFrame frame(columns, rows);
  const std::string text = "Please make this window at least " + std::to_string(kMinimumColumns) + " x " +
                           std::to_string(kMinimumRows) + " characters. It is " + std::to_string(columns) + " x " +
                           std::to_string(rows) + " now; the program goes on when it fits.";
  // Word by word; only a word wider than the window is broken.
  int row = 1;
  std::string line;
  const auto flush = [&] {
    frame.put_text(1, row++, line, 0xFFFFFF);
    line.clear();
  };
  std::size_t at = 0;
  while (at < text.size() && row <= rows) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, end - at);
    at = end + 1;
    while (static_cast<int>(word.size()) > columns) {
      if (!line.empty()) flush();
      line = word.substr(0, static_cast<std::size_t>(columns));
      word.erase(0, static_cast<std::size_t>(columns));
      flush();
    }
    if (word.empty()) continue;
    const std::size_t needed = line.empty() ? word.size() : line.size() + 1 + word.size();
    if (static_cast<int>(needed) > columns) flush();
    line += line.empty() ? word : " " + word;
  }
  if (!line.empty() && row <= rows) flush();
  return frame;
}

CellGeometry choose_cell_geometry(int columns, int rows, SymbolSet symbols, double cell_aspect) {
  CellGeometry geometry;
  columns = std::clamp(columns, 1, kMaximumColumns);
  rows = std::clamp(rows, 1, kMaximumRows);
  if (columns >= pc::kGraphicsWidth && rows >= pc::kGraphicsHeight / 2) {
    // Every pixel a half cell, as near to its shape as cells come.
    geometry = {(columns - pc::kGraphicsWidth) / 2, (rows - pc::kGraphicsHeight / 2) / 2, pc::kGraphicsWidth,
                pc::kGraphicsHeight / 2, 1, 2, true};
    return geometry;
  }
  const double aspect = cell_aspect > 0.1 && cell_aspect < 2 ? cell_aspect : kDefaultCellAspect;
  const int height = std::max(1, std::min(rows, static_cast<int>(columns * aspect / kScreenShape)));
  const int width = std::clamp(static_cast<int>(std::lround(height * kScreenShape / aspect)), 1, columns);
  geometry.columns = width;
  geometry.rows = height;
  geometry.left = (columns - width) / 2;
  geometry.top = (rows - height) / 2;
  switch (symbols) {
    case SymbolSet::half_blocks: geometry.sub_columns = 1, geometry.sub_rows = 2; break;
    case SymbolSet::quadrants: geometry.sub_columns = 2, geometry.sub_rows = 2; break;
    case SymbolSet::sextants: geometry.sub_columns = 2, geometry.sub_rows = 3; break;
  }
  return geometry;
}

std::vector<MappedCell> map_cells(const pc::GraphicsScreen& screen, const CellGeometry& geometry,
                                  bool text_as_black) {
  const ScreenPixels pixels(screen, text_as_black);
  const int grid_width = geometry.columns * geometry.sub_columns;
  const int grid_height = geometry.rows * geometry.sub_rows;
  // For each sub-cell, twice the number of pixels of each colour whose centres it holds;
  // a sub-cell that holds no centre (when the cells are finer than the pixels) counts
  // once the pixel under its own centre.
  std::vector<std::array<int, 4>> counts(static_cast<std::size_t>(grid_width * grid_height), {0, 0, 0, 0});
  for (int y = 0; y < pc::kGraphicsHeight; ++y) {
    const int gy = (2 * y + 1) * grid_height / (2 * pc::kGraphicsHeight);
    for (int x = 0; x < pc::kGraphicsWidth; ++x) {
      const int gx = (2 * x + 1) * grid_width / (2 * pc::kGraphicsWidth);
      counts[static_cast<std::size_t>(gy * grid_width + gx)][static_cast<std::size_t>(pixels.at(x, y))] += 2;
    }
  }
  for (int gy = 0; gy < grid_height; ++gy) {
    for (int gx = 0; gx < grid_width; ++gx) {
      auto& count = counts[static_cast<std::size_t>(gy * grid_width + gx)];
      if (count[0] + count[1] + count[2] + count[3] != 0) continue;
      const int x = (2 * gx + 1) * pc::kGraphicsWidth / (2 * grid_width);
      const int y = (2 * gy + 1) * pc::kGraphicsHeight / (2 * grid_height);
      count[static_cast<std::size_t>(pixels.at(x, y))] = 1;
    }
  }

  const int subs = geometry.sub_columns * geometry.sub_rows;
  std::vector<MappedCell> cells(static_cast<std::size_t>(geometry.columns * geometry.rows));
  std::array<const std::array<int, 4>*, 6> sub{};
  for (int row = 0; row < geometry.rows; ++row) {
    for (int column = 0; column < geometry.columns; ++column) {
      std::array<int, 4> total{};
      for (int i = 0; i < subs; ++i) {
        const int gx = column * geometry.sub_columns + i % geometry.sub_columns;
        const int gy = row * geometry.sub_rows + i / geometry.sub_columns;
        sub[static_cast<std::size_t>(i)] = &counts[static_cast<std::size_t>(gy * grid_width + gx)];
        for (int c = 0; c < 4; ++c) total[static_cast<std::size_t>(c)] += (*sub[static_cast<std::size_t>(i)])[static_cast<std::size_t>(c)];
      }
      // The pair of colours (both present) that shows the most pixels in their own colour.
      int best_a = 0;
      int best_b = 0;
      int best_score = -1;
      for (int a = 0; a < 4; ++a) {
        if (total[static_cast<std::size_t>(a)] == 0) continue;
        for (int b = a; b < 4; ++b) {
          if (total[static_cast<std::size_t>(b)] == 0) continue;
          int score = 0;
          for (int i = 0; i < subs; ++i) {
            const auto& count = *sub[static_cast<std::size_t>(i)];
            score += std::max(count[static_cast<std::size_t>(a)], count[static_cast<std::size_t>(b)]);
          }
          if (score > best_score) {
            best_score = score;
            best_a = a;
            best_b = b;
          }
        }
      }
      // The more frequent colour is the background; each sub-cell takes the other where
      // that one has more of its pixels.
      if (total[static_cast<std::size_t>(best_b)] > total[static_cast<std::size_t>(best_a)]) std::swap(best_a, best_b);
      MappedCell& cell = cells[static_cast<std::size_t>(row * geometry.columns + column)];
      cell.background = static_cast<std::uint8_t>(best_a);
      cell.foreground = static_cast<std::uint8_t>(best_b);
      if (best_a == best_b) continue;
      for (int i = 0; i < subs; ++i) {
        const auto& count = *sub[static_cast<std::size_t>(i)];
        if (count[static_cast<std::size_t>(best_b)] > count[static_cast<std::size_t>(best_a)]) {
          cell.pattern = static_cast<std::uint8_t>(cell.pattern | (1 << i));
        }
      }
      if (cell.pattern == 0) cell.foreground = cell.background;
    }
  }
  return cells;
}

double own_colour_share(const pc::GraphicsScreen& screen, const CellGeometry& geometry,
                        const std::vector<MappedCell>& cells, bool text_as_black) {
  const ScreenPixels pixels(screen, text_as_black);
  const int grid_width = geometry.columns * geometry.sub_columns;
  const int grid_height = geometry.rows * geometry.sub_rows;
  long own = 0;
  for (int y = 0; y < pc::kGraphicsHeight; ++y) {
    const int gy = (2 * y + 1) * grid_height / (2 * pc::kGraphicsHeight);
    for (int x = 0; x < pc::kGraphicsWidth; ++x) {
      const int gx = (2 * x + 1) * grid_width / (2 * pc::kGraphicsWidth);
      const MappedCell& cell =
          cells[static_cast<std::size_t>((gy / geometry.sub_rows) * geometry.columns + gx / geometry.sub_columns)];
      const int bit = (gy % geometry.sub_rows) * geometry.sub_columns + gx % geometry.sub_columns;
      const int shown = (cell.pattern >> bit) & 1 ? cell.foreground : cell.background;
      if (shown == pixels.at(x, y)) ++own;
    }
  }
  return static_cast<double>(own) / (pc::kGraphicsWidth * pc::kGraphicsHeight);
}

char32_t cell_symbol(SymbolSet symbols, std::uint8_t pattern) {
  // Bits row by row from the top left: half blocks top, bottom; quadrants and sextants
  // left, right on each row.
  static constexpr std::array<char32_t, 4> kHalves = {U' ', U'\u2580', U'\u2584', U'\u2588'};
  static constexpr std::array<char32_t, 16> kQuadrants = {
      U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
      U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
  };
  switch (symbols) {
    case SymbolSet::half_blocks: return kHalves[pattern & 3];
    case SymbolSet::quadrants: return kQuadrants[pattern & 15];
    case SymbolSet::sextants: {
      const int p = pattern & 63;
      // The sextant block runs through every pattern but the four that older blocks have.
      if (p == 0) return U' ';
      if (p == 63) return U'\u2588';
      if (p == 21) return U'\u258C';
      if (p == 42) return U'\u2590';
      return static_cast<char32_t>(0x1FB00 + p - 1 - (p > 21 ? 1 : 0) - (p > 42 ? 1 : 0));
    }
  }
  return U' ';
}

namespace {

// One piece of a row's labels: its columns on the screen's grid, first to one past
// the last.
struct LabelPiece {
  int column = 0;
  int end = 0;
};

// The pieces of one text row: runs apart where kRunGap blanks stand between them, and a
// run that reaches over the picture split at its blanks so that its numbers wholly left
// or right of the picture (the axis values) keep to the picture's edges on their own.
std::vector<LabelPiece> label_pieces(const pc::CellGrid& text, int row) {
  const auto blank = [&](int column) {
    const std::uint8_t c = text.at(column, row);
    return c == ' ' || c == 0;
  };
  const auto left_of_picture = [](int end) { return kGlyphSize * (end - 1) <= kPictureFirstX; };
  const auto right_of_picture = [](int column) { return kGlyphSize * (column - 1) > kPictureLastX; };
  const auto number_between = [&](int from, int to) {
    for (int c = from; c < to; ++c) {
      if (text.at(c, row) >= '0' && text.at(c, row) <= '9') return true;
    }
    return false;
  };
  std::vector<LabelPiece> pieces;
  int column = 1;
  while (column <= text.columns()) {
    if (blank(column)) {
      ++column;
      continue;
    }
    int end = column;  // one past the run
    for (int gap = 0; end <= text.columns() && gap < kRunGap; ++end) gap = blank(end) ? gap + 1 : 0;
    while (blank(end - 1)) --end;
    if (!left_of_picture(end) && !right_of_picture(column)) {
      // Words of the run, from the left and from the right, that lie beside the picture.
      int middle = column;
      for (int word_end = column; word_end < end; ++word_end) {
        if (!blank(word_end) || blank(word_end - 1) || word_end == column) continue;
        if (!left_of_picture(word_end) || !number_between(middle, word_end)) break;
        pieces.push_back({middle, word_end});
        middle = word_end;
        while (blank(middle)) ++middle;
      }
      int middle_end = end;
      std::vector<LabelPiece> right;
      for (int word = end - 1; word > middle; --word) {
        if (blank(word) || !blank(word - 1)) continue;
        if (!right_of_picture(word) || !number_between(word, middle_end)) break;
        right.insert(right.begin(), {word, middle_end});
        middle_end = word;
        while (blank(middle_end - 1)) --middle_end;
      }
      pieces.push_back({middle, middle_end});
      pieces.insert(pieces.end(), right.begin(), right.end());
    } else {
      pieces.push_back({column, end});
    }
    column = end;
  }
  return pieces;
}

// Whether a text row holds one character alone at `column` and nothing else: a letter
// of a vertical label.
bool lone_character_at(const pc::CellGrid& text, int row, int& column) {
  int found = 0;
  for (int c = 1; c <= text.columns(); ++c) {
    const std::uint8_t ch = text.at(c, row);
    if (ch == ' ' || ch == 0) continue;
    if (found != 0) return false;
    found = c;
  }
  column = found;
  return found != 0;
}

// Writes the graphics screen's printed text into `frame` as text, piece by piece, each
// at the place it has relative to the picture: pieces left of the picture end where they
// end on the screen, pieces right of it begin where they begin, others keep their
// centre; pieces of a row never overlap. Rows keep their order: a row that would fall on
// the row of the one before moves down. A vertical label (a letter a row, blank rows
// between its words) keeps even spacing: one step for every row of the screen, centred
// where it stands.
void write_labels(const pc::CellGrid& text, const CellGeometry& geometry, CellFrame& frame) {
  const std::uint32_t text_rgb = pc::kPaletteRgb[pc::kTextColour];
  std::vector<int> rows_with_text;
  for (int row = 1; row <= text.rows(); ++row) {
    if (!label_pieces(text, row).empty()) rows_with_text.push_back(row);
  }
  const double cell_rows_per_text_row = static_cast<double>(geometry.rows) * kGlyphSize / pc::kGraphicsHeight;
  const auto natural_row = [&](int row) {
    return (kGlyphSize * row - kGlyphSize / 2) * geometry.rows / pc::kGraphicsHeight;
  };
  std::vector<int> target(rows_with_text.size());
  for (std::size_t i = 0; i < rows_with_text.size(); ++i) target[i] = natural_row(rows_with_text[i]);
  // Vertical labels: runs of rows, each a lone character in one column, at most one
  // blank row apart.
  const int step = std::max(1, static_cast<int>(std::lround(cell_rows_per_text_row)));
  for (std::size_t first = 0; first < rows_with_text.size();) {
    int column = 0;
    int next_column = 0;
    std::size_t last = first;
    if (lone_character_at(text, rows_with_text[first], column)) {
      while (last + 1 < rows_with_text.size() && rows_with_text[last + 1] - rows_with_text[last] <= 2 &&
             lone_character_at(text, rows_with_text[last + 1], next_column) && next_column == column) {
        ++last;
      }
    }
    if (last - first >= 2) {
      const int span = (rows_with_text[last] - rows_with_text[first]) * step;
      const int centre = (natural_row(rows_with_text[first]) + natural_row(rows_with_text[last]) + 1) / 2;
      const int top = std::max(0, centre - span / 2);
      for (std::size_t i = first; i <= last; ++i) target[i] = top + (rows_with_text[i] - rows_with_text[first]) * step;
    }
    first = last + 1;
  }
  for (std::size_t i = 1; i < target.size(); ++i) target[i] = std::max(target[i], target[i - 1] + 1);
  for (std::size_t i = target.size(); i-- > 0;) {
    const int last = i + 1 < target.size() ? target[i + 1] - 1 : geometry.rows - 1;
    target[i] = std::max(0, std::min(target[i], last));
  }

  const double cells_per_pixel = static_cast<double>(geometry.columns) / pc::kGraphicsWidth;
  for (std::size_t i = 0; i < rows_with_text.size(); ++i) {
    const int row = rows_with_text[i];
    const int y = geometry.top + target[i] + 1;
    int free_from = 1;  // the first column of the frame that no piece of this row holds
    for (const LabelPiece& piece : label_pieces(text, row)) {
      const int length = piece.end - piece.column;
      const int first_x = kGlyphSize * (piece.column - 1);
      const int end_x = kGlyphSize * (piece.end - 1);
      double start = 0;
      if (end_x <= kPictureFirstX) {
        start = end_x * cells_per_pixel - length;
      } else if (first_x > kPictureLastX) {
        start = first_x * cells_per_pixel;
      } else {
        start = (first_x + end_x) / 2.0 * cells_per_pixel - length / 2.0;
      }
      const int x = std::clamp(std::max(geometry.left + static_cast<int>(std::lround(start)) + 1, free_from), 1,
                               std::max(1, frame.columns - length + 1));
      for (int c = piece.column; c < piece.end; ++c) {
        if (x + (c - piece.column) > frame.columns) break;
        frame.at(x + (c - piece.column), y) = Cell{pc::cp437_to_unicode(text.at(c, row)), text_rgb, 0x000000};
      }
      free_from = x + length + 1;
    }
  }
}

// The outline of `box` in the sub-cells of `geometry` that hold its edge pixels, at
// least one sub-cell thick.
BoxOutline sub_cell_outline(const BoxOutline& box, const CellGeometry& geometry) {
  const int grid_width = geometry.columns * geometry.sub_columns;
  const int grid_height = geometry.rows * geometry.sub_rows;
  const auto sub = [](int pixel, int grid, int pixels) { return std::clamp(pixel * grid / pixels, 0, grid - 1); };
  return {sub(box.left, grid_width, pc::kGraphicsWidth), sub(box.top, grid_height, pc::kGraphicsHeight),
          sub(box.right, grid_width, pc::kGraphicsWidth), sub(box.bottom, grid_height, pc::kGraphicsHeight)};
}

// `cell` (at `column`, `row` of the geometry) with the outline over it: its sub-cells
// on the outline in the box's colour, the others in the colour most of them showed (so
// a pixel a sub-cell stays exact).
MappedCell with_outline(MappedCell cell, const BoxOutline& outline, const CellGeometry& geometry, int column, int row) {
  const int subs = geometry.sub_columns * geometry.sub_rows;
  int edge = 0;
  std::array<int, 2> rest_shows{};  // sub-cells off the edge showing the background, the foreground
  for (int i = 0; i < subs; ++i) {
    if (outline.on_edge(column * geometry.sub_columns + i % geometry.sub_columns,
                        row * geometry.sub_rows + i / geometry.sub_columns)) {
      edge |= 1 << i;
    } else {
      ++rest_shows[(cell.pattern >> i) & 1];
    }
  }
  if (edge == 0) return cell;
  const std::uint8_t rest = rest_shows[1] > rest_shows[0] ? cell.foreground : cell.background;
  return {static_cast<std::uint8_t>(edge), kBoxColour, rest};
}

}  // namespace

CellFrame graphics_frame(const pc::GraphicsScreen& screen, SymbolSet symbols, int columns, int rows,
                         double cell_aspect, const std::optional<BoxOutline>& box) {
  // Every cell written in black, so that the terminal's own background shows nowhere.
  CellFrame frame(std::clamp(columns, 1, kMaximumColumns), std::clamp(rows, 1, kMaximumRows),
                  Cell{U' ', 0x000000, 0x000000});
  const CellGeometry geometry = choose_cell_geometry(frame.columns, frame.rows, symbols, cell_aspect);
  const SymbolSet drawn = geometry.exact ? SymbolSet::half_blocks : symbols;
  const std::vector<MappedCell> cells = map_cells(screen, geometry, !geometry.exact);
  const BoxOutline outline = box ? sub_cell_outline(*box, geometry) : BoxOutline{};
  for (int row = 0; row < geometry.rows; ++row) {
    for (int column = 0; column < geometry.columns; ++column) {
      MappedCell mapped = cells[static_cast<std::size_t>(row * geometry.columns + column)];
      if (box) mapped = with_outline(mapped, outline, geometry, column, row);
      const int full = (1 << (geometry.sub_columns * geometry.sub_rows)) - 1;
      Cell& cell = frame.at(geometry.left + column + 1, geometry.top + row + 1);
      if (mapped.pattern == 0 || mapped.pattern == full) {
        // One colour: a blank in it, so that no other colour is in the cell at all.
        const std::uint32_t rgb = kShownRgb[mapped.pattern == 0 ? mapped.background : mapped.foreground];
        cell = Cell{U' ', rgb, rgb};
      } else {
        cell = Cell{cell_symbol(drawn, mapped.pattern), kShownRgb[mapped.foreground], kShownRgb[mapped.background]};
      }
    }
  }
  if (!geometry.exact) write_labels(screen.text(), geometry, frame);
  frame.cursor_visible = false;
  return frame;
}

}  // namespace display::terminal

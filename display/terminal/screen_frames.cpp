#include "display/terminal/screen_frames.h"

#include <chafa.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "pc/code_page_437.h"

namespace display::terminal {
namespace {

constexpr char32_t kUpperHalfBlock = U'\u2580';
constexpr int kGlyphSize = 8;  // pixels a side of a text cell on the graphics screen

// Snaps a colour that libchafa chose to the nearest of the four the screen has: its
// averages of one flat colour are that colour, and this keeps them exact.
std::uint32_t nearest_palette_colour(std::uint32_t rgb) {
  std::uint32_t best = pc::kPaletteRgb[0];
  long best_distance = -1;
  for (std::uint32_t c : pc::kPaletteRgb) {
    long distance = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const long d = static_cast<long>((rgb >> shift) & 0xFF) - static_cast<long>((c >> shift) & 0xFF);
      distance += d * d;
    }
    if (best_distance < 0 || distance < best_distance) {
      best_distance = distance;
      best = c;
    }
  }
  return best;
}

// libchafa's canvas for one layout, made once and kept: making one costs more than drawing.
class ChafaCells {
 public:
  ChafaCells(int columns, int rows, SymbolSet symbols) : m_columns(columns), m_rows(rows), m_symbols(symbols) {
    ChafaSymbolMap* map = chafa_symbol_map_new();
    const auto tags = symbols == SymbolSet::console
                          ? static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                                         CHAFA_SYMBOL_TAG_HALF)
                          : static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                                         CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD);
    chafa_symbol_map_add_by_tags(map, tags);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_cell_geometry(config, kGlyphSize, kGlyphSize);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_RGB);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_symbol_map(config, map);
    m_canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    chafa_symbol_map_unref(map);
  }
  ~ChafaCells() { chafa_canvas_unref(m_canvas); }
  ChafaCells(const ChafaCells&) = delete;
  ChafaCells& operator=(const ChafaCells&) = delete;

  bool fits(int columns, int rows, SymbolSet symbols) const {
    return columns == m_columns && rows == m_rows && symbols == m_symbols;
  }
  ChafaCanvas* canvas() { return m_canvas; }

 private:
  int m_columns;
  int m_rows;
  SymbolSet m_symbols = SymbolSet::blocks;
  ChafaCanvas* m_canvas = nullptr;
};

void draw_half_blocks(const pc::GraphicsScreen& screen, CellFrame& frame) {
  for (int row = 0; row < pc::kGraphicsHeight / 2; ++row) {
    for (int x = 0; x < pc::kGraphicsWidth; ++x) {
      const std::uint32_t top = pc::kPaletteRgb[screen.pixel(x, 2 * row)];
      const std::uint32_t bottom = pc::kPaletteRgb[screen.pixel(x, 2 * row + 1)];
      frame.at(x + 1, row + 1) = Cell{top == bottom ? U' ' : kUpperHalfBlock, top, bottom};
    }
  }
}

void draw_fitted(const pc::GraphicsScreen& screen, const CellLayout& layout, SymbolSet symbols, CellFrame& frame) {
  // libchafa keeps flat colours flat only when every cell is exactly 8 x 8 pixels of the
  // image, so the screen is first enlarged by whole pixels to that size.
  const int width = layout.columns() * kGlyphSize;
  const int height = layout.rows() * kGlyphSize;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
  for (int y = 0; y < height; ++y) {
    const int source_y = y / layout.block_rows;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = pc::kPaletteRgb[screen.pixel(x / layout.block_columns, source_y)];
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
      p[0] = static_cast<std::uint8_t>(rgb >> 16);
      p[1] = static_cast<std::uint8_t>(rgb >> 8);
      p[2] = static_cast<std::uint8_t>(rgb);
      p[3] = 0xFF;
    }
  }
  static thread_local std::unique_ptr<ChafaCells> cells;
  if (!cells || !cells->fits(layout.columns(), layout.rows(), symbols)) {
    cells = std::make_unique<ChafaCells>(layout.columns(), layout.rows(), symbols);
  }
  ChafaCanvas* canvas = cells->canvas();
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width, height, width * 4);
  for (int row = 0; row < layout.rows(); ++row) {
    for (int column = 0; column < layout.columns(); ++column) {
      gint foreground = 0;
      gint background = 0;
      chafa_canvas_get_colors_at(canvas, column, row, &foreground, &background);
      const gunichar symbol = chafa_canvas_get_char_at(canvas, column, row);
      frame.at(column + 1, row + 1) =
          Cell{symbol == 0 ? U' ' : static_cast<char32_t>(symbol),
               nearest_palette_colour(static_cast<std::uint32_t>(foreground) & 0xFFFFFF),
               nearest_palette_colour(static_cast<std::uint32_t>(background) & 0xFFFFFF)};
    }
  }

  // Glyphs drawn with a few cells each are unreadable, so printed text is shown as text:
  // each run of words in a row is written closely from where its first character is, over
  // black, in the colour text has on the graphics screen.
  const pc::CellGrid& text = screen.text();
  const std::uint32_t text_rgb = pc::kPaletteRgb[pc::kTextColour];
  const int text_row_in_block = (layout.block_rows - 1) / 2;
  for (int row = 1; row <= text.rows(); ++row) {
    int column = 1;
    while (column <= text.columns()) {
      const auto blank = [&](int c) { return c > text.columns() || text.at(c, row) == ' ' || text.at(c, row) == 0; };
      if (blank(column)) {
        ++column;
        continue;
      }
      // One past the run; up to two blanks between words stay in it, as in "C =  0.50".
      int end = column;
      while (!blank(end) || (end + 1 <= text.columns() && !blank(end + 1)) ||
             (end + 2 <= text.columns() && blank(end + 1) && !blank(end + 2))) {
        ++end;
      }
      const int first_x = (column - 1) * layout.block_columns + 1;
      const int last_x = (end - 1) * layout.block_columns;
      for (int y = (row - 1) * layout.block_rows + 1; y <= row * layout.block_rows; ++y) {
        for (int x = first_x; x <= last_x; ++x) frame.at(x, y) = Cell{U' ', text_rgb, 0x000000};
      }
      const int y = (row - 1) * layout.block_rows + 1 + text_row_in_block;
      for (int c = column; c < end; ++c) {
        Cell& cell = frame.at(first_x + (c - column), y);
        cell.character = pc::cp437_to_unicode(text.at(c, row));
        cell.foreground_rgb = text_rgb;
      }
      column = end;
    }
  }
}

}  // namespace

CellFrame text_frame(const pc::CellGrid& grid, int columns, int rows) {
  CellFrame frame(columns, rows);
  for (int row = 1; row <= std::min(grid.rows(), rows); ++row) {
    for (int column = 1; column <= std::min(grid.columns(), columns); ++column) {
      frame.at(column, row).character = pc::cp437_to_unicode(grid.at(column, row));
    }
  }
  frame.cursor_visible = true;
  frame.cursor_column = grid.cursor_column();
  frame.cursor_row = grid.cursor_row();
  return frame;
}

CellFrame too_small_frame(int columns, int rows) {
  CellFrame frame(columns, rows);
  const std::string lines[] = {
      "Please make this window at least " + std::to_string(kMinimumColumns) + " x " + std::to_string(kMinimumRows) +
          " characters.",
      "It is " + std::to_string(columns) + " x " + std::to_string(rows) + " now; the program goes on when it fits.",
  };
  // Broken into pieces as narrow as the window, so that some of it shows in any size.
  int row = 1;
  for (const std::string& line : lines) {
    for (std::size_t at = 0; at < line.size() && row <= rows; at += static_cast<std::size_t>(columns)) {
      frame.put_text(1, row++, line.substr(at, static_cast<std::size_t>(columns)), 0xFFFFFF);
    }
  }
  return frame;
}

CellLayout choose_cell_layout(int columns, int rows) {
  CellLayout best;
  if (columns >= pc::kGraphicsWidth && rows >= pc::kGraphicsHeight / 2) {
    best.half_blocks = true;
    best.block_columns = pc::kGraphicsWidth / pc::kGraphicsTextColumns;
    best.block_rows = pc::kGraphicsHeight / 2 / pc::kGraphicsTextRows;
    return best;
  }
  const int most_columns = std::max(1, columns / pc::kGraphicsTextColumns);
  const int most_rows = std::max(1, rows / pc::kGraphicsTextRows);
  int best_area = 0;
  for (int block_rows = 1; block_rows <= most_rows; ++block_rows) {
    for (int block_columns = 1; block_columns <= most_columns; ++block_columns) {
      // A terminal cell is about twice as tall as wide, and the PC's pixels were a little
      // taller than wide (a text cell 5 wide for 6 tall): from 1.5 to 2.1 cells across for
      // each cell down keeps the shape.
      const double shape = static_cast<double>(block_columns) / block_rows;
      if (shape < 1.5 || shape > 2.1) continue;
      if (block_columns * block_rows > best_area) {
        best_area = block_columns * block_rows;
        best.block_columns = block_columns;
        best.block_rows = block_rows;
      }
    }
  }
  if (best_area == 0) {
    best.block_columns = std::min(2, most_columns);
    best.block_rows = 1;
  }
  return best;
}

CellFrame graphics_frame(const pc::GraphicsScreen& screen, const CellLayout& layout, SymbolSet symbols, int columns,
                     int rows) {
  CellFrame frame(std::max(columns, layout.columns()), std::max(rows, layout.rows()));
  if (layout.half_blocks) {
    draw_half_blocks(screen, frame);
  } else {
    draw_fitted(screen, layout, symbols, frame);
  }
  if (frame.columns != columns || frame.rows != rows) {
    // A layout larger than the terminal (it is never chosen so) is clipped.
    CellFrame clipped(columns, rows);
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= columns; ++column) clipped.at(column, row) = frame.at(column, row);
    }
    frame = std::move(clipped);
  }
  frame.cursor_visible = false;
  return frame;
}

}  // namespace display::terminal

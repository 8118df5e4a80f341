/*
 * Converts pieces and tiles to and from text, and checks that a set of rectangles fills a picture
 * without gap or overlap. The parsers split the text and read each part through count_in, so a
 * sign, a space or an empty part yields nullopt. check_coverage first puts each rectangle through
 * check_piece, then walks the picture in bands from the top and returns the first problem it
 * meets.
 */
#include "render/pieces.h"

#include <algorithm>
#include <cstdlib>

namespace render {
namespace {

// Decimal digits only, up to `upper`.
std::optional<long> count_in(const std::string& text, long upper) {
  // Ten digits fit a 64-bit long, so strtol cannot overflow before `upper` is applied. Longer text
  // is refused even if it is only leading zeros.
  if (text.empty() || text.size() > 10) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > upper) return std::nullopt;
  return value;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    // At the last part `end` is npos, and the huge length makes substr take the rest. "1,,2" gives
    // an empty middle part, and empty text gives one empty part.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Sizes are bounded far below this; it keeps the sums of two parts exact.
constexpr long kLargest = 1'000'000'000L;

}  // namespace

std::string piece_text(const Piece& piece) {
  return std::to_string(piece.x) + "," + std::to_string(piece.y) + "," + std::to_string(piece.width) + "," +
         std::to_string(piece.height);
}

std::optional<Piece> parse_piece(const std::string& text) {
  const std::vector<std::string> parts = split(text, ',');
  if (parts.size() != 4) return std::nullopt;
  long values[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<long> value = count_in(parts[i], kLargest);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  return Piece{values[0], values[1], values[2], values[3]};
}

std::optional<Tile> parse_tile(const std::string& text) {
  const std::vector<std::string> parts = split(text, '/');
  if (parts.size() != 2) return std::nullopt;
  const std::optional<long> index = count_in(parts[0], kLargest);
  const std::optional<long> count = count_in(parts[1], kLargest);
  // tile_piece divides by the count, so zero must not get through.
  if (!index || !count || *count < 1 || *index < 1 || *index > *count) return std::nullopt;
  return Tile{*index, *count};
}

std::string tile_text(const Tile& tile) { return std::to_string(tile.index) + "/" + std::to_string(tile.count); }

Piece tile_piece(const Tile& tile, long width, long height) {
  // Ten rows in 3 tiles start at 0, 3 and 6 and end at 3, 6 and 10. A tile's bottom is computed
  // just as the next one's top, so rounding leaves no gap. With more tiles than rows some have no
  // height, which check_piece refuses.
  const long top = (tile.index - 1) * height / tile.count;
  const long bottom = tile.index * height / tile.count;
  return Piece{0, top, width, bottom - top};
}

std::string check_piece(const Piece& piece, long width, long height) {
  if (piece.width < 1 || piece.height < 1) return "the piece " + piece_text(piece) + " has no pixels";
  if (piece.x + piece.width > width || piece.y + piece.height > height) {
    return "the piece " + piece_text(piece) + " reaches outside the " + std::to_string(width) + "x" +
           std::to_string(height) + " picture";
  }
  return {};
}

std::string check_coverage(const std::vector<Piece>& pieces, const std::vector<std::string>& names, long width,
                           long height) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (std::string problem = check_piece(pieces[i], width, height); !problem.empty()) {
      return names[i] + ": " + problem;
    }
  }
  // Between two neighbouring row edges every piece either covers all the rows or none,
  // so each such band must be covered by pieces that follow each other from the left
  // edge to the right one.
  std::vector<long> edges = {0, height};
  for (const Piece& piece : pieces) {
    edges.push_back(piece.y);
    edges.push_back(piece.y + piece.height);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  const auto gap = [](long x0, long x1, long y0, long y1) {
    return "no piece covers " + piece_text(Piece{x0, y0, x1 - x0, y1 - y0}) + " (X,Y,W,H): a piece is missing";
  };
  std::vector<std::size_t> across;
  for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
    const long top = edges[e];
    const long bottom = edges[e + 1];
    across.clear();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].y <= top && pieces[i].y + pieces[i].height >= bottom) across.push_back(i);
    }
    std::sort(across.begin(), across.end(), [&](std::size_t a, std::size_t b) { return pieces[a].x < pieces[b].x; });
    // The first column not yet covered. After a piece at 0 that is 40 wide, a piece at 50 leaves a
    // gap of ten columns, and one at 30 overlaps.
    long next = 0;
    std::size_t previous = 0;
    for (const std::size_t i : across) {
      if (pieces[i].x > next) return gap(next, pieces[i].x, top, bottom);
      if (pieces[i].x < next) return names[previous] + " and " + names[i] + " overlap";
      next = pieces[i].x + pieces[i].width;
      previous = i;
    }
    // This also catches a band that no piece covers, where `next` is still 0.
    if (next < width) return gap(next, width, top, bottom);
  }
  return {};
}

}  // namespace render

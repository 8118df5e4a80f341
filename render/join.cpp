/*
 * Puts the pieces of one picture back together in two passes. The first opens the paths one after
 * another, reads header and texts into PieceFacts, and refuses a set whose texts, pixel formats,
 * tiles or rectangles do not fit together. The second opens the files again as their top rows come
 * up and copies their rows into one row buffer, which goes out as a PNG stream. That stream ends
 * in the output file or, for a poster, in a pipe that the poster module reads. Both passes know a
 * piece by its index in the request.
 */
#include "render/join.h"

#include <fcntl.h>
#include <spng.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "files/output_file.h"
#include "files/printable.h"
#include "files/quoted.h"
#include "render/poster_module.h"
#include "render/poster_output.h"
#include "render/render.h"
#include "render/pieces.h"
#include "render/png_stream.h"
#include "render/progress.h"
#include "render/stop_signals.h"

namespace render {
namespace {

using files::OutputFile;
using files::quoted;

// These two texts differ from piece to piece of the same picture. facts_of leaves them out of the
// texts that are compared, and so they are also absent from the joined file.
constexpr const char* kPieceKeyword = "Piece";
constexpr const char* kTileKeyword = "Tile";

// unique_ptr calls its deleter for non-null pointers only, so a reader whose open() failed halfway
// can still be destroyed.
struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// One piece's file, read a row at a time.
class PieceReader {
 public:
  // The steps depend on each other: the header gives the pixel format, starting the decoder makes
  // the texts available, and width and format together give the size of the row buffer. On failure
  // `error` holds the reason without the path, which the caller puts in front.
  bool open(const std::string& path, std::string& error) {
    m_path = path;
    m_file.reset(std::fopen(path.c_str(), "rb"));
    if (!m_file) {
      error = "cannot read it: " + std::string(std::strerror(errno));
      return false;
    }
    m_ctx.reset(spng_ctx_new(0));
    if (!m_ctx || spng_set_png_file(m_ctx.get(), m_file.get()) != 0) {
      error = "cannot start the PNG decoder";
      return false;
    }
    if (const int result = spng_get_ihdr(m_ctx.get(), &m_ihdr); result != 0) {
      error = std::string("not a PNG picture (") + spng_strerror(result) + ")";
      return false;
    }
    // The two accepted layouts are the ones place_row can copy: four pixels of two bits in a byte,
    // or three bytes a pixel. An interlaced file is refused because its rows do not come whole
    // from top to bottom.
    const bool indexed = m_ihdr.color_type == SPNG_COLOR_TYPE_INDEXED && m_ihdr.bit_depth == 2;
    const bool rgb = m_ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR && m_ihdr.bit_depth == 8;
    if ((!indexed && !rgb) || m_ihdr.interlace_method != 0) {
      error = "not a piece of a rendered picture (its pixel format is another)";
      return false;
    }
    m_format = indexed ? PixelFormat::four_colours : PixelFormat::rgb;
    // Progressive decoding reads every chunk before the image data, the texts among them.
    if (const int result = spng_decode_image(m_ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE);
        result != 0) {
      error = std::string("cut short or damaged (") + spng_strerror(result) + ")";
      return false;
    }
    std::uint32_t count = 0;
    // Asked twice: the first call, with no array, gives the number of texts, and the second fills
    // an array of that length. A file without texts is no error here; facts_of refuses it for want
    // of a Piece text.
    if (spng_get_text(m_ctx.get(), nullptr, &count) == 0 && count > 0) {
      std::vector<spng_text> chunks(count);
      if (spng_get_text(m_ctx.get(), chunks.data(), &count) == 0) {
        for (const spng_text& chunk : chunks) m_texts.push_back({chunk.keyword, std::string(chunk.text, chunk.length)});
      }
    }
    m_row.resize(PngStream::row_bytes(static_cast<int>(m_ihdr.width), m_format));
    return true;
  }

  const std::vector<files::PngText>& texts() const { return m_texts; }
  std::optional<std::string> text(const std::string& keyword) const {
    for (const files::PngText& text : m_texts) {
      if (text.keyword == keyword) return text.text;
    }
    return std::nullopt;
  }
  long width() const { return m_ihdr.width; }
  long height() const { return m_ihdr.height; }
  PixelFormat format() const { return m_format; }

  // The next row, from the top; nothing with `error` set when the file is cut short.
  const std::uint8_t* next_row(std::string& error) {
    // The decoder reports the last row with SPNG_EOI, which is a success: the row is in the
    // buffer. The pointer returned is to m_row, so the next call overwrites what it points to.
    const int result = spng_decode_row(m_ctx.get(), m_row.data(), m_row.size());
    if (result == SPNG_EOI) {
      // The last row: what follows the image data must be whole too.
      if (const int end = spng_decode_chunks(m_ctx.get()); end != 0) {
        error = std::string("cut short or damaged after its last row (") + spng_strerror(end) + ")";
        return nullptr;
      }
    } else if (result != 0) {
      error = std::string("cut short or damaged (") + spng_strerror(result) + ")";
      return nullptr;
    }
    return m_row.data();
  }

  void close() {
    m_ctx.reset();
    m_file.reset();
    m_row.clear();
    m_row.shrink_to_fit();
  }

 private:
  std::string m_path;
  std::unique_ptr<std::FILE, FileClose> m_file;
  // Declared after m_file so that it is destroyed first: the context reads from that file and must
  // not outlive it.
  std::unique_ptr<spng_ctx, SpngFree> m_ctx;
  spng_ihdr m_ihdr{};
  PixelFormat m_format = PixelFormat::four_colours;
  std::vector<files::PngText> m_texts;
  std::vector<std::uint8_t> m_row;
};

// What a piece says of itself: where it lies, and what the whole picture is.
struct PieceFacts {
  std::string name;  // quoted path, for messages
  Piece piece;
  std::optional<Tile> tile;
  std::vector<files::PngText> picture;  // every text chunk but Piece and Tile
  long width = 0;                         // the whole picture's
  long height = 0;
  PixelFormat format = PixelFormat::four_colours;
};

// Reads a size such as "640x480" by turning it into the piece "0,0,640,480", so parse_piece does
// the number checks. Text without an x, or with a side below 1 as in "0x480", gives nothing.
std::optional<std::pair<long, long>> size_of(const std::string& text) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const std::optional<Piece> parsed = parse_piece("0,0," + text.substr(0, x) + "," + text.substr(x + 1));
  if (!parsed || parsed->width < 1 || parsed->height < 1) return std::nullopt;
  return std::make_pair(parsed->width, parsed->height);
}

// Turns the texts of an opened piece into checked facts. `name` is the path already quoted, and
// `error` gets a whole sentence that begins with it. Piece and Size must both be there; Tile may
// be missing, but one that cannot be parsed is refused.
std::optional<PieceFacts> facts_of(const PieceReader& reader, const std::string& name, std::string& error) {
  PieceFacts facts;
  facts.name = name;
  facts.format = reader.format();
  const std::optional<std::string> piece_chunk = reader.text(kPieceKeyword);
  const std::optional<std::string> size_chunk = reader.text("Size");
  if (!piece_chunk || !size_chunk) {
    error = name + " is not a piece of a picture (it has no Piece text; render pieces with --crop or --tile)";
    return std::nullopt;
  }
  const std::optional<Piece> piece = parse_piece(*piece_chunk);
  const std::optional<std::pair<long, long>> size = size_of(*size_chunk);
  if (!piece || !size) {
    error = name + " says it is the piece " + quoted(*piece_chunk) + " of a " + quoted(*size_chunk) +
            " picture, which is not a piece";
    return std::nullopt;
  }
  // The rectangle decides later how many pixels place_row copies from each row, so it must agree
  // with the real size of the file.
  if (piece->width != reader.width() || piece->height != reader.height()) {
    error = name + " says it is the piece " + piece_text(*piece) + " but is " + std::to_string(reader.width()) + "x" +
            std::to_string(reader.height()) + " pixels";
    return std::nullopt;
  }
  facts.piece = *piece;
  std::tie(facts.width, facts.height) = *size;
  if (const std::optional<std::string> tile = reader.text(kTileKeyword)) {
    facts.tile = parse_tile(*tile);
    if (!facts.tile) {
      error = name + " has the Tile text " + quoted(*tile) + ", which is not I/N";
      return std::nullopt;
    }
  }
  // Size stays among these texts, so difference() also finds pieces that claim another whole size.
  for (const files::PngText& text : reader.texts()) {
    if (text.keyword != kPieceKeyword && text.keyword != kTileKeyword) facts.picture.push_back(text);
  }
  return facts;
}

// The first way in which `piece` is not of the same picture as `first`, or nothing.
std::string difference(const PieceFacts& first, const PieceFacts& piece) {
  for (const files::PngText& text : first.picture) {
    // Looked up by keyword, so the order of the texts in the two files does not matter.
    const auto same = std::find_if(piece.picture.begin(), piece.picture.end(),
                                   [&](const files::PngText& other) { return other.keyword == text.keyword; });
    if (same == piece.picture.end()) return "has no " + text.keyword + " text";
    if (same->text != text.text) return "has the " + text.keyword + " " + quoted(same->text) + ", not " + quoted(text.text);
  }
  // The loop above finds what `piece` lacks or has otherwise; the count then shows texts that
  // `first` does not have.
  if (piece.picture.size() != first.picture.size()) return "has texts that the other pieces have not";
  if (piece.format != first.format) return "has another pixel format";
  return {};
}

// Tiles are named by their number, which says best which one is missing.
std::string check_tiles(const std::vector<PieceFacts>& pieces) {
  // Taken from the first piece; 0 means it has no Tile text, and then the check is left to the
  // rectangles.
  const long count = pieces.front().tile ? pieces.front().tile->count : 0;
  if (count == 0) return {};
  for (const PieceFacts& piece : pieces) {
    if (!piece.tile || piece.tile->count != count) return {};  // a mixture: the rectangles tell
  }
  // One place more than there are tiles, because they are numbered from 1; place 0 stays empty.
  std::vector<const PieceFacts*> by_index(static_cast<std::size_t>(count) + 1, nullptr);
  for (const PieceFacts& piece : pieces) {
    const PieceFacts*& slot = by_index[static_cast<std::size_t>(piece.tile->index)];
    if (slot != nullptr) return slot->name + " and " + piece.name + " are both tile " + tile_text(*piece.tile);
    slot = &piece;
  }
  std::string missing;
  int listed = 0;
  long absent = 0;
  for (long index = 1; index <= count; ++index) {
    if (by_index[static_cast<std::size_t>(index)] != nullptr) continue;
    ++absent;
    // At most eight missing tiles are named. With 20 missing, the message lists the first eight
    // and adds " and 12 more".
    if (listed < 8) {
      missing += (listed == 0 ? "" : ", ") + tile_text(Tile{index, count});
      ++listed;
    }
  }
  if (absent == 0) return {};
  if (absent > listed) missing += " and " + std::to_string(absent - listed) + " more";
  return (absent == 1 ? "tile " + missing + " is missing" : "tiles " + missing + " are missing");
}

// Copies `pixels` pixels of a piece's row into the whole row at column `x`.
void place_row(const std::uint8_t* piece_row, long pixels, PixelFormat format, long x, std::uint8_t* row) {
  if (format == PixelFormat::rgb) {
    std::memcpy(row + x * 3, piece_row, static_cast<std::size_t>(pixels) * 3);
    return;
  }
  // The leftmost pixel sits in the highest two bits of a byte. Pixel i = 0 going to column x = 5
  // is read with a shift of 6 and lands in byte 5 / 4 = 1 with a shift of 6 - 2 * 1 = 4. Those two
  // bits are cleared first, since the buffer still holds the row before; the other six are kept,
  // since they may belong to a neighbouring piece.
  for (long i = 0; i < pixels; ++i) {
    const int colour = (piece_row[i / 4] >> (6 - 2 * (i % 4))) & 3;
    const long at = x + i;
    const int shift = static_cast<int>(6 - 2 * (at % 4));
    row[at / 4] = static_cast<std::uint8_t>((row[at / 4] & ~(3 << shift)) | (colour << shift));
  }
}


// The checked pieces of one picture, in the order their rows are read.
struct JoinedPicture {
  // The first three members are references to objects owned by join_pieces or its caller, which
  // must live until the writing is over, also on the writer thread of a poster.
  const JoinRequest& request;
  const std::vector<PieceFacts>& pieces;
  const std::vector<std::size_t>& order;  // by their top row, then from the left
  long width;
  long height;
  PixelFormat format;
};

// What writing the joined picture came to: the exit status and, when it is not 0, why.
struct Written {
  // 1 when the writing fails or is stopped, 2 when a piece cannot be read or the poster's output
  // cannot be opened.
  int status;
  std::string message;
};

// Writes the joined picture as a PNG stream into `out`.
Written write_png(const JoinedPicture& joined, std::FILE* out) {
  const JoinRequest& request = joined.request;
  const std::vector<PieceFacts>& pieces = joined.pieces;
  std::string error;
  PngStream png;
  if (!png.start(out, static_cast<int>(joined.width), static_cast<int>(joined.height), joined.format,
                 pieces.front().picture, error)) {
    return {1, "cannot write " + quoted(request.path) + ": " + error};
  }
  ProgressBar progress(stderr, !request.quiet && ::isatty(STDERR_FILENO) == 1, static_cast<int>(joined.height));
  // The rows go in the units of the whole picture's render, so the file is its file.
  long supersample = 1;
  for (const files::PngText& text : pieces.front().picture) {
    // atol gives 0 for text that is no number, and the maximum turns that into 1, the value used
    // without such a text.
    if (text.keyword == "Supersample") supersample = std::max(1L, std::atol(text.text.c_str()));
  }
  // Supersampling multiplies both directions: a row 1000 pixels wide at 3 stands for 1000 * 3 * 3
  // = 9000 samples.
  const long samples_per_row = joined.width * supersample * supersample;
  // One buffer serves all rows and is not cleared between them, which works because the pieces
  // have been checked to cover the picture. The zeros matter for unused bits at the end of the
  // last byte, which place_row never touches.
  std::vector<std::uint8_t> row(PngStream::row_bytes(static_cast<int>(joined.width), joined.format), 0);
  struct Open {
    std::size_t piece;
    PieceReader reader;
  };
  std::vector<std::unique_ptr<Open>> open;  // the pieces holding the current row, left to right
  std::size_t next = 0;                      // in `order`: the next piece to open
  for (long y = 0; y < joined.height; ++y) {
    if (StopSignals::flag().load()) {
      progress.finish();
      return {1, "stopped"};
    }
    bool added = false;
    // `order` is sorted by top row, so the pieces that begin at y are the next ones in it,
    // possibly several. With a piece on rows 0 to 49 and another on rows 50 to 99, the second file
    // is opened at y = 50, which keeps the number of open files down.
    while (next < joined.order.size() && pieces[joined.order[next]].piece.y == y) {
      auto piece = std::make_unique<Open>();
      piece->piece = joined.order[next++];
      if (!piece->reader.open(request.pieces[piece->piece], error)) {
        progress.finish();
        return {2, "piece " + pieces[piece->piece].name + ": " + error};
      }
      open.push_back(std::move(piece));
      added = true;
    }
    if (added) {
      std::sort(open.begin(), open.end(),
                [&](const auto& a, const auto& b) { return pieces[a->piece].piece.x < pieces[b->piece].piece.x; });
    }
    for (const std::unique_ptr<Open>& piece : open) {
      const PieceFacts& facts = pieces[piece->piece];
      // One row is taken from each open piece for each y. As a piece is opened exactly at its top
      // row, its decoder stays in step: a piece at y = 100 gives its row 0 there and its row 5 at
      // 105.
      const std::uint8_t* piece_row = piece->reader.next_row(error);
      if (piece_row == nullptr) {
        progress.finish();
        return {2, "piece " + facts.name + ": " + error};
      }
      place_row(piece_row, facts.piece.width, joined.format, facts.piece.x, row.data());
    }
    if (!png.write_row(row.data(), samples_per_row, error)) {
      progress.finish();
      return {1, "cannot write " + quoted(request.path) + ": " + error};
    }
    progress.update(static_cast<int>(y + 1));
    // Closes the files whose last row has just been used. A piece at y = 100 with height 50 ends
    // with row 149, where y + 1 is 150.
    std::erase_if(open, [&](const std::unique_ptr<Open>& piece) {
      const Piece& where = pieces[piece->piece].piece;
      return where.y + where.height == y + 1;
    });
  }
  progress.finish();
  return {0, {}};
}

// A poster too large to open whole: the joined PNG stream goes through a pipe into
// the poster module (libvips), which writes the tiled file or tile pyramid.
Written write_poster(const JoinedPicture& joined, PosterFormat format) {
  // The module is loaded before the output is opened, so a failure to load it returns before the
  // output path is touched.
  const LoadedPosterModule& loaded = load_poster_module();
  if (loaded.module == nullptr) return {1, loaded.problem};
  PosterOutput output;
  std::string error;
  if (!output.open(joined.request.path, format, joined.request.force, error)) return {2, error};
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {1, std::string("cannot make a pipe: ") + std::strerror(errno)};
  // From here the stream owns the write end, and closing the stream closes it. If fdopen fails
  // nothing owns it, so both ends are closed by hand.
  std::FILE* stream = ::fdopen(ends[1], "wb");
  if (stream == nullptr) {
    ::close(ends[0]);
    ::close(ends[1]);
    return {1, std::string("cannot make a pipe: ") + std::strerror(errno)};
  }
  Written written{0, {}};
  // Writer and reader must run at the same time: a pipe holds little, so writing the whole stream
  // first would block for ever. `written` belongs to the thread until join() returns and is read
  // only after that.
  std::thread writer([&] {
    written = write_png(joined, stream);
    std::fclose(stream);  // the reader sees the end of the stream
  });
  char reason[512] = "";
  const bool saved = loaded.module->save(ends[0], format, output.target_name().c_str(), reason, sizeof reason);
  ::close(ends[0]);  // a writer still writing then fails instead of waiting
  writer.join();
  // The writer's result is looked at first: a damaged piece cuts the stream short, which can make
  // save fail too, and the writer's message names the piece.
  if (written.status != 0) return written;
  if (!saved) return {1, "cannot write " + quoted(joined.request.path) + ": " + files::printable(reason)};
  // Reached only when both the stream and the saving succeeded; the earlier returns leave the
  // output uncommitted.
  if (!output.commit(error)) return {1, error};
  return {0, {}};
}

}  // namespace

// Returns 0, or prints one line led by `program` and returns 1 or 2. The order is fixed: read and
// compare the pieces, check size, tiles and coverage, sort, and only then open the output.
int join_pieces(const JoinRequest& request, const char* program) {
  const auto fail = [&](int status, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return status;
  };
  if (request.pieces.empty()) return fail(2, "--join needs the pieces to join");

  // Every piece is looked at before anything is written.
  std::vector<PieceFacts> pieces;
  for (const std::string& path : request.pieces) {
    // Local to the loop, so a file is closed again before the next is opened, however many pieces
    // there are.
    PieceReader reader;
    std::string error;
    const std::string name = quoted(path);
    if (!reader.open(path, error)) return fail(2, "piece " + name + ": " + error);
    std::optional<PieceFacts> facts = facts_of(reader, name, error);
    if (!facts) return fail(2, error);
    // Comparing with the first piece is enough, since pieces that all match it describe the same
    // picture.
    if (!pieces.empty()) {
      if (const std::string different = difference(pieces.front(), *facts); !different.empty()) {
        return fail(2, name + " is a piece of another picture than " + pieces.front().name + ": it " + different);
      }
    }
    pieces.push_back(std::move(*facts));
  }
  // The first piece can speak for all, because difference() has compared their Size texts and
  // formats.
  const long width = pieces.front().width;
  const long height = pieces.front().height;
  const PixelFormat format = pieces.front().format;
  // Checked before write_png narrows both sides to int.
  if (width > kMaxSize || height > kMaxSize) {
    return fail(2, "the pieces make a " + std::to_string(width) + "x" + std::to_string(height) +
                       " picture, larger than the " + std::to_string(kMaxSize) + " pixels a side of a PNG file");
  }
  // Runs before the coverage check because it can name a missing tile by number. An empty answer
  // may also mean that it did not apply, so the rectangles are checked in either case.
  if (std::string problem = check_tiles(pieces); !problem.empty()) return fail(2, problem);
  {
    std::vector<Piece> rectangles;
    std::vector<std::string> names;
    for (const PieceFacts& piece : pieces) {
      rectangles.push_back(piece.piece);
      names.push_back(piece.name);
    }
    if (std::string problem = check_coverage(rectangles, names, width, height); !problem.empty()) {
      return fail(2, problem);
    }
  }

  // Rows from the top: the pieces that hold a row, left to right, are read side by side.
  std::vector<std::size_t> order(pieces.size());
  // Indices are sorted, not the pieces, because pieces[i] was read from request.pieces[i] and
  // write_png uses the same index for both.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Pieces with corners (0,50), (50,0) and (0,0) come out as (0,0), (50,0), (0,50).
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return pieces[a].piece.y != pieces[b].piece.y ? pieces[a].piece.y < pieces[b].piece.y
                                                  : pieces[a].piece.x < pieces[b].piece.x;
  });
  const JoinedPicture joined{request, pieces, order, width, height, format};

  StopSignals signals;
  std::string error;
  if (const std::optional<PosterFormat> poster = poster_format(request.path)) {
    Written written = write_poster(joined, *poster);
    // The stop is handled before the status is reported, so a stopped join does not go on to print
    // "stopped" as an ordinary failure first.
    if (StopSignals::flag().load()) signals.end_by_signal();
    return written.status == 0 ? 0 : fail(written.status, written.message);
  }
  OutputFile file;
  if (!file.open(request.path, request.force, error)) return fail(2, error);
  const Written written = write_png(joined, file.stream());
  if (StopSignals::flag().load()) {
    // `file` is still alive here, unlike the poster's output, which went with write_poster's
    // return; it is therefore discarded explicitly before the signal is dealt with.
    file.discard();
    signals.end_by_signal();
  }
  if (written.status != 0) return fail(written.status, written.message);
  if (!file.commit(error)) return fail(1, error);
  signals.keep();  // the file is in place: the join has succeeded
  return 0;
}

}  // namespace render

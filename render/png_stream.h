// A PNG written as its rows are finished, compressed on every core: each unit of rows
// is filtered and deflated on its own by the thread that computed it (UnitCompressor),
// ending on a byte boundary with no reference to earlier units, as parallel gzip
// tools do, so the units join into the one zlib stream of the IDAT chunks; PngStream
// writes them in order and combines their checksums. Memory stays that of the units
// in flight, whatever the picture's height. Two bits a pixel in the PC's four colours,
// or 8-bit RGB for supersampled pictures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files/png.h"

struct z_stream_s;

namespace render {

enum class PixelFormat { four_colours, rgb };

// The PNG filter of the rows of a unit. Four-colour rows are never filtered (as PNG
// advises for palette pictures). Supersampled pictures hold few distinct colours, and
// unfiltered RGB rows came out both smallest and fastest (build/bench/png_encoder_benchmark
// measures each). A unit's first row, whose row above was compressed elsewhere, takes
// sub in place of up and paeth.
enum class RowFilter { none = 0, sub = 1, up = 2, paeth = 4 };

// How units are compressed: zlib's level and strategy (Z_DEFAULT_STRATEGY, Z_FILTERED,
// Z_RLE...) and the filter of RGB rows.
struct DeflateSettings {
  int level;
  int strategy;
  RowFilter rgb_filter;
};
// The measured choice (build/bench/png_encoder_benchmark, one thread): four-colour
// rows, long runs of a colour, take run-length matches only, 6.8 times faster than
// zlib's default and 4 % smaller than libspng's files; RGB rows take zlib's default
// level and strategy unfiltered (run-length matches: 4 times faster but 12 % larger).
DeflateSettings measured_settings(PixelFormat format);

// A unit of rows: `count` rows from `first_row` (0 at the top).
struct RowUnit {
  int index;
  int first_row;
  int count;
  bool last;  // the picture's last rows
};

// How a picture of `height` rows of `samples_per_row` samples is cut into units, each
// computed by one thread and deflated on its own: about 256K samples each (at least
// 32K), enough that cheap formulas do not spend their time handing rows out and that
// a unit loses little to not seeing the others; towards the end a unit is at most a
// 32nd of what is left, so that the last ones end together on up to 16 threads and
// more. It depends on the picture alone, so a picture's file has the same bytes on
// any number of threads, and when joined from pieces.
std::vector<RowUnit> units_of_rows(int height, long samples_per_row);

// One unit of rows as a piece of the zlib stream: raw deflate blocks that end on a
// byte boundary (the picture's last unit ends the stream), and the Adler-32 checksum
// and length of the filtered rows they hold.
struct CompressedUnit {
  std::vector<std::uint8_t> deflated;
  std::uint32_t adler = 1;
  std::size_t filtered_length = 0;
};

// Filters and deflates units of rows; one for each thread, since it keeps zlib's state.
class UnitCompressor {
 public:
  UnitCompressor(PixelFormat format, std::size_t row_bytes)
      : UnitCompressor(format, row_bytes, measured_settings(format)) {}
  UnitCompressor(PixelFormat format, std::size_t row_bytes, const DeflateSettings& settings);
  ~UnitCompressor();
  UnitCompressor(const UnitCompressor&) = delete;
  UnitCompressor& operator=(const UnitCompressor&) = delete;

  // Compresses `count` rows of row_bytes each into `out`; `last`: the picture's last
  // rows, which end the stream. Throws std::runtime_error when zlib fails.
  void compress(const std::uint8_t* rows, int count, bool last, CompressedUnit& out);

 private:
  void filter_row(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out) const;
  void deflate_piece(const std::uint8_t* data, std::size_t length, int flush, CompressedUnit& out);

  PixelFormat m_format;
  std::size_t m_row_bytes;
  RowFilter m_rgb_filter;
  z_stream_s* m_stream;
  std::vector<std::uint8_t> m_filtered;  // one row
  std::vector<std::uint8_t> m_deflated;  // what zlib gives, before it joins the unit
};

class PngStream {
 public:
  PngStream() = default;
  PngStream(const PngStream&) = delete;
  PngStream& operator=(const PngStream&) = delete;

  // Writes the signature, the header and text chunks to `file` and prepares for the rows.
  bool start(std::FILE* file, int width, int height, PixelFormat format, const std::vector<files::PngText>& texts,
             std::string& error);
  // The bytes of one row: packed four pixels a byte from the high bits (four colours),
  // or three bytes a pixel (RGB).
  static std::size_t row_bytes(int width, PixelFormat format);
  // Writes the next unit, from the top; after the last one (`last`) the file is complete.
  bool write_unit(const CompressedUnit& unit, bool last, std::string& error);
  // Or row by row on this thread alone (for a writer that has its rows one at a time),
  // in the units of a picture of `samples_per_row` samples a row (the same file as a
  // render's): the next row, from the top; after the last one the file is complete.
  bool write_row(const std::uint8_t* row, long samples_per_row, std::string& error);

 private:
  bool write(const void* data, std::size_t length, std::string& error);
  bool write_chunk(const char* type, const std::uint8_t* data, std::size_t length, std::string& error);
  bool flush_idat(std::string& error);

  std::FILE* m_file = nullptr;
  std::vector<std::uint8_t> m_idat;  // the zlib stream's bytes not yet written as a chunk
  std::uint32_t m_adler = 1;
  // write_row's own: the rows gathered into a unit, and its compressor.
  PixelFormat m_format = PixelFormat::four_colours;
  std::size_t m_row_bytes = 0;
  int m_height = 0;
  int m_rows_written = 0;
  std::vector<RowUnit> m_units;
  std::size_t m_next_unit = 0;
  std::vector<std::uint8_t> m_rows;
  std::unique_ptr<UnitCompressor> m_compressor;
  CompressedUnit m_unit;
};

}  // namespace render

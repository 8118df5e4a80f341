/*
 * Writes a PNG as a stream, its image data deflated in separate units that are laid end to end as
 * one zlib stream. start() must come first: libspng writes the leading chunks, and the zlib header
 * is left waiting in m_idat. write_row then gathers rows until a unit from units_of_rows is full,
 * has UnitCompressor filter and deflate it, and passes the result to write_unit. That joins bytes
 * and checksums in picture order, cuts the stream into IDAT chunks and closes the file's data
 * after the last unit.
 */
#include "render/png_stream.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "pc/graphics_screen.h"

namespace render {
namespace {

// zlib's level for --render's files: its default.
constexpr int kLevel = 6;

// zlib's header: deflate with a 32K window, and the level the units are compressed at
// (for information only), with its check bits.
std::array<std::uint8_t, 2> zlib_header(int level) {
  const int flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  const int method_and_window = 0x78;
  int flags = flevel << 6;
  // The two bytes, read as one big-endian number, must be a multiple of 31. At level 6 the flags
  // start at 128: 30720 + 128 leaves 3, so 28 is added, giving 156. The outer remainder turns 31
  // into 0 when nothing needs adding.
  flags += (31 - (method_and_window * 256 + flags) % 31) % 31;
  return {static_cast<std::uint8_t>(method_and_window), static_cast<std::uint8_t>(flags)};
}
constexpr std::uint8_t kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
// IDAT chunks are written once this much of the stream has gathered.
constexpr std::size_t kIdatChunkBytes = 1 << 18;

void put_big_endian(std::uint32_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

// Picks the neighbour nearest to left + above - upper_left. For 10, 20 and 12 the estimate is 18,
// the distances are 8, 2 and 6, and 20 is chosen. Ties go to left, then above; a decoder repeats
// this choice, so the order cannot change.
std::uint8_t paeth(int left, int above, int upper_left) {
  const int estimate = left + above - upper_left;
  const int to_left = std::abs(estimate - left);
  const int to_above = std::abs(estimate - above);
  const int to_upper_left = std::abs(estimate - upper_left);
  if (to_left <= to_above && to_left <= to_upper_left) return static_cast<std::uint8_t>(left);
  return static_cast<std::uint8_t>(to_above <= to_upper_left ? above : upper_left);
}

// libspng writes the chunks before the image data through this.
struct HeaderWriter {
  std::FILE* file;
  int write_errno = 0;
  static int write(spng_ctx*, void* user, void* data, std::size_t length) {
    auto* self = static_cast<HeaderWriter*>(user);
    if (std::fwrite(data, 1, length, self->file) != length) {
      // libspng reports only its own error code, so the system's reason is kept here and start()
      // prefers it for the message.
      self->write_errno = errno != 0 ? errno : EIO;
      return SPNG_IO_ERROR;
    }
    return 0;
  }
};

}  // namespace

DeflateSettings measured_settings(PixelFormat format) {
  return {kLevel, format == PixelFormat::four_colours ? Z_RLE : Z_DEFAULT_STRATEGY, RowFilter::none};
}

UnitCompressor::UnitCompressor(PixelFormat format, std::size_t row_bytes, const DeflateSettings& settings)
    : m_format(format), m_row_bytes(row_bytes), m_rgb_filter(settings.rgb_filter), m_stream(new z_stream{}) {
  // Raw deflate: the zlib header and checksum are the writer's. zlib's full window
  // even for run-length matches, which reach one byte back: with a smaller one zlib
  // slides its window, and with it its whole hash table, far more often.
  if (deflateInit2(m_stream, settings.level, Z_DEFLATED, -15, 8, settings.strategy) != Z_OK) {
    // The destructor does not run when a constructor throws, so the stream is freed by hand.
    delete m_stream;
    throw std::runtime_error("cannot start zlib");
  }
}

UnitCompressor::~UnitCompressor() {
  deflateEnd(m_stream);
  delete m_stream;
}

// `out` must have room for m_row_bytes + 1 bytes: the filter type, then the filtered row.
// Four-colour rows are never filtered, which is why a fixed three bytes per pixel is enough below.
void UnitCompressor::filter_row(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out) const {
  RowFilter filter = m_format == PixelFormat::rgb ? m_rgb_filter : RowFilter::none;
  // Without a row above, up and paeth fall back to sub. PNG names the filter row by row, so a
  // picture may mix them.
  if (above == nullptr && (filter == RowFilter::up || filter == RowFilter::paeth)) filter = RowFilter::sub;
  // A decoder reads this byte to undo the filter, so RowFilter's values have to be PNG's own
  // filter numbers.
  out[0] = static_cast<std::uint8_t>(filter);
  std::uint8_t* filtered = out + 1;
  const std::size_t n = m_row_bytes;
  constexpr std::size_t kPixel = 3;
  switch (filter) {
    case RowFilter::none: std::memcpy(filtered, row, n); break;
    case RowFilter::sub:
      // Differences wrap modulo 256, as the decoder's additions do: 5 - 250 is stored as 11.
      for (std::size_t i = 0; i < n; ++i) filtered[i] = static_cast<std::uint8_t>(row[i] - (i >= kPixel ? row[i - kPixel] : 0));
      break;
    case RowFilter::up:
      for (std::size_t i = 0; i < n; ++i) filtered[i] = static_cast<std::uint8_t>(row[i] - above[i]);
      break;
    case RowFilter::paeth:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= kPixel ? row[i - kPixel] : 0;
        const int upper_left = i >= kPixel ? above[i - kPixel] : 0;
        filtered[i] = static_cast<std::uint8_t>(row[i] - paeth(left, above[i], upper_left));
      }
      break;
  }
}

void UnitCompressor::compress(const std::uint8_t* rows, int count, bool last, CompressedUnit& out) {
  out.deflated.clear();
  // With a null buffer adler32 returns its starting value, 1.
  out.adler = static_cast<std::uint32_t>(adler32(0, nullptr, 0));
  out.filtered_length = 0;
  // Each unit starts afresh, so that it needs nothing of the others; a sync flush
  // ends it on a byte boundary with an empty stored block.
  if (deflateReset(m_stream) != Z_OK) throw std::runtime_error("zlib failed");
  const std::size_t filtered_row = m_row_bytes + 1;
  m_filtered.resize(filtered_row);
  for (int r = 0; r < count; ++r) {
    const std::uint8_t* row = rows + static_cast<std::size_t>(r) * m_row_bytes;
    // The unit's first row gets no row above, even in the middle of the picture, so that filtering
    // does not tie it to the unit before.
    filter_row(row, r == 0 ? nullptr : row - m_row_bytes, m_filtered.data());
    deflate_piece(m_filtered.data(), filtered_row, Z_NO_FLUSH, out);
  }
  // Z_FINISH marks the final deflate block, where a decoder stops, so only the picture's last unit
  // may end with it.
  deflate_piece(nullptr, 0, last ? Z_FINISH : Z_SYNC_FLUSH, out);
}

// Deflates `length` bytes (the filtered row: its checksum is taken too) and appends
// what zlib gives, through a buffer of the compressor's own, so that a unit holds only
// its compressed bytes.
void UnitCompressor::deflate_piece(const std::uint8_t* data, std::size_t length, int flush, CompressedUnit& out) {
  if (length > 0) {
    out.adler = static_cast<std::uint32_t>(adler32(out.adler, data, static_cast<uInt>(length)));
    out.filtered_length += length;
  }
  m_deflated.resize(1 << 14);
  m_stream->next_in = const_cast<std::uint8_t*>(data);
  m_stream->avail_in = static_cast<uInt>(length);
  int result = Z_OK;
  do {
    m_stream->next_out = m_deflated.data();
    m_stream->avail_out = static_cast<uInt>(m_deflated.size());
    result = deflate(m_stream, flush);
    // Z_BUF_ERROR is no failure here: when the previous turn filled the buffer exactly, the next
    // call may have nothing left to give. A full buffer is the sign that more output may be
    // waiting, so the loop ends once room is left over.
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) throw std::runtime_error("zlib failed");
    out.deflated.insert(out.deflated.end(), m_deflated.data(), m_stream->next_out);
  } while (m_stream->avail_out == 0);
  if (flush == Z_FINISH && result != Z_STREAM_END) throw std::runtime_error("zlib failed to end the stream");
}

// Each unit takes about a 32nd of the rows still left, held between `least` and `full`, so units
// shrink down the picture. At 4096 samples a row the limits are 8 and 64 rows: a height of 1000
// begins with units of 32 and 31 rows, and ends with units of 8 and whatever remains. No rows give
// no units.
std::vector<RowUnit> units_of_rows(int height, long samples_per_row) {
  constexpr int kShares = 32;
  const long samples = std::max(samples_per_row, 1L);
  const int full = static_cast<int>(std::clamp(262144L / samples, 1L, 256L));
  const int least = static_cast<int>(std::clamp(32768L / samples, 1L, static_cast<long>(full)));
  std::vector<RowUnit> units;
  for (int row = 0; row < height;) {
    const int left = height - row;
    const int count = std::min(std::clamp((left + kShares - 1) / kShares, least, full), left);
    units.push_back({static_cast<int>(units.size()), row, count, row + count == height});
    row += count;
  }
  return units;
}

std::size_t PngStream::row_bytes(int width, PixelFormat format) {
  const auto pixels = static_cast<std::size_t>(width);
  // Four-colour pixels take two bits each and a row ends on a whole byte, so 5 pixels need 2
  // bytes.
  return format == PixelFormat::rgb ? pixels * 3 : (pixels + 3) / 4;
}

bool PngStream::start(std::FILE* file, int width, int height, PixelFormat format,
                      const std::vector<files::PngText>& texts, std::string& error) {
  m_file = file;
  // The Adler-32 of no bytes, from which write_unit's combining has to start.
  m_adler = 1;
  m_idat.clear();
  m_format = format;
  m_row_bytes = row_bytes(width, format);
  m_height = height;
  m_rows_written = 0;
  m_next_unit = 0;
  m_units.clear();
  m_rows.clear();
  const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (ctx == nullptr) {
    error = "cannot start the PNG encoder";
    return false;
  }
  HeaderWriter writer{file};
  spng_set_png_stream(ctx.get(), &HeaderWriter::write, &writer);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(width);
  ihdr.height = static_cast<std::uint32_t>(height);
  if (format == PixelFormat::rgb) {
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx.get(), &ihdr);
  } else {
    ihdr.bit_depth = 2;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(pc::kPaletteRgb.size());
    for (std::size_t i = 0; i < pc::kPaletteRgb.size(); ++i) {
      plte.entries[i].red = static_cast<std::uint8_t>(pc::kPaletteRgb[i] >> 16);
      plte.entries[i].green = static_cast<std::uint8_t>(pc::kPaletteRgb[i] >> 8);
      plte.entries[i].blue = static_cast<std::uint8_t>(pc::kPaletteRgb[i]);
    }
    spng_set_ihdr(ctx.get(), &ihdr);
    spng_set_plte(ctx.get(), &plte);
  }
  // These entries point into `texts` without copying, which holds because the context is freed
  // before this function returns.
  std::vector<spng_text> chunks(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::snprintf(chunks[i].keyword, sizeof chunks[i].keyword, "%s", texts[i].keyword.c_str());
    chunks[i].type = SPNG_TEXT;
    chunks[i].length = texts[i].text.size();
    chunks[i].text = const_cast<char*>(texts[i].text.c_str());
  }
  if (!chunks.empty()) spng_set_text(ctx.get(), chunks.data(), static_cast<std::uint32_t>(chunks.size()));
  // libspng writes and checks everything before the image data; the image data
  // itself is this stream's.
  const int result = spng_encode_chunks(ctx.get());
  if (result != 0) {
    error = writer.write_errno != 0 ? std::strerror(writer.write_errno) : std::string("PNG: ") + spng_strerror(result);
    return false;
  }
  const std::array<std::uint8_t, 2> header = zlib_header(kLevel);
  m_idat.assign(header.begin(), header.end());
  return true;
}

bool PngStream::write(const void* data, std::size_t length, std::string& error) {
  if (std::fwrite(data, 1, length, m_file) == length) return true;
  error = std::strerror(errno != 0 ? errno : EIO);
  return false;
}

bool PngStream::write_chunk(const char* type, const std::uint8_t* data, std::size_t length, std::string& error) {
  std::uint8_t head[8];
  put_big_endian(static_cast<std::uint32_t>(length), head);
  std::memcpy(head + 4, type, 4);
  // The checksum covers the type and the data but not the length before them.
  uLong crc = crc32(0, head + 4, 4);
  crc = crc32(crc, data, static_cast<uInt>(length));
  std::uint8_t tail[4];
  put_big_endian(static_cast<std::uint32_t>(crc), tail);
  return write(head, sizeof head, error) && write(data, length, error) && write(tail, sizeof tail, error);
}

bool PngStream::flush_idat(std::string& error) {
  // An empty buffer counts as success, so no empty IDAT chunk is written.
  const bool written = m_idat.empty() || write_chunk("IDAT", m_idat.data(), m_idat.size(), error);
  m_idat.clear();
  return written;
}

// Units must arrive in picture order, because both the joined bytes and the combined checksum
// depend on it. adler32_combine needs only the unit's checksum and its length before compression,
// so the rows are not read again.
bool PngStream::write_unit(const CompressedUnit& unit, bool last, std::string& error) {
  m_adler = static_cast<std::uint32_t>(adler32_combine(m_adler, unit.adler, static_cast<z_off_t>(unit.filtered_length)));
  m_idat.insert(m_idat.end(), unit.deflated.begin(), unit.deflated.end());
  if (last) {
    // A zlib stream ends with the big-endian checksum of the uncompressed data, here the filtered
    // rows, so it goes into the last IDAT chunk ahead of IEND.
    std::uint8_t checksum[4];
    put_big_endian(m_adler, checksum);
    m_idat.insert(m_idat.end(), checksum, checksum + 4);
    return flush_idat(error) && write(kIend, sizeof kIend, error);
  }
  // The buffer goes out whole once it reaches the mark, so chunks can exceed it: 200 KiB held plus
  // a unit of 100 KiB makes one chunk of 300 KiB.
  return m_idat.size() < kIdatChunkBytes || flush_idat(error);
}

bool PngStream::write_row(const std::uint8_t* row, long samples_per_row, std::string& error) {
  // The plan of units is made along with the compressor; once that exists, samples_per_row is no
  // longer read.
  if (m_compressor == nullptr) {
    m_compressor = std::make_unique<UnitCompressor>(m_format, m_row_bytes);
    m_units = units_of_rows(m_height, samples_per_row);
  }
  m_rows.insert(m_rows.end(), row, row + m_row_bytes);
  ++m_rows_written;
  if (m_next_unit >= m_units.size()) {
    error = "more rows than the picture has";
    return false;
  }
  const RowUnit* unit = &m_units[m_next_unit];
  // Rows only gather until the count reaches the unit's end. With units of 32 and 31 rows,
  // compression happens at rows 32 and 63, and m_rows then holds exactly that unit's rows.
  if (unit->first_row + unit->count != m_rows_written) return true;
  ++m_next_unit;
  try {
    m_compressor->compress(m_rows.data(), unit->count, unit->last, m_unit);
  } catch (const std::exception& failure) {
    // The compressor throws, while this class reports failure through `error` and false, so the
    // exception is turned into that here.
    error = failure.what();
    return false;
  }
  m_rows.clear();
  return write_unit(m_unit, unit->last, error);
}

}  // namespace render

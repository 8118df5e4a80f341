// A PNG written row by row as the rows are finished (libspng's progressive
// encoding), so that a picture of any height needs memory for one row only: two bits
// a pixel in the PC's four colours, or 8-bit RGB for supersampled pictures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files/png.h"

struct spng_ctx;

namespace render {

enum class PixelFormat { four_colours, rgb };

class PngStream {
 public:
  PngStream();
  ~PngStream();
  PngStream(const PngStream&) = delete;
  PngStream& operator=(const PngStream&) = delete;

  // Writes the header and text chunks to `file` and prepares for the rows.
  bool start(std::FILE* file, int width, int height, PixelFormat format, const std::vector<files::PngText>& texts,
             std::string& error);
  // The bytes of one row: packed four pixels a byte from the high bits (four colours),
  // or three bytes a pixel (RGB).
  static std::size_t row_bytes(int width, PixelFormat format);
  // Encodes the next row, from the top; after the last one the file is complete.
  bool write_row(const std::uint8_t* row, std::string& error);

 private:
  static int write_to_file(spng_ctx* ctx, void* user, void* data, std::size_t length);

  spng_ctx* m_ctx = nullptr;
  std::FILE* m_file = nullptr;
  std::size_t m_row_bytes = 0;
  int m_write_errno = 0;
};

}  // namespace render

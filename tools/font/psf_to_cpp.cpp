// Build-time tool: assembles the 8 x 8 code page 437 font of the graphics screen.
// It takes each glyph, by its Unicode character, from the first of the given Linux
// console fonts (PSF1 or PSF2, gzip-compressed, with a Unicode table) that has it,
// and the few that none of them has from a text file of hand-drawn glyphs, then
// writes the whole font as a C++ source file. Usage:
//   psf_to_cpp OUTPUT.cpp EXTRA_GLYPHS.txt FONT.psf.gz [FONT.psf.gz ...]
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/code_page_437.h"

namespace {

using Glyph = std::array<std::uint8_t, 8>;

struct ConsoleFont {
  std::string path;
  std::map<char32_t, Glyph> by_character;
};

std::vector<std::uint8_t> read_gzip(const std::string& path) {
  std::vector<std::uint8_t> data;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return data;
  std::array<std::uint8_t, 4096> chunk{};
  int got = 0;
  while ((got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
    data.insert(data.end(), chunk.begin(), chunk.begin() + got);
  }
  gzclose(file);
  return data;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
         (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 character at d[p], advancing p; returns 0 on a malformed byte.
char32_t decode_utf8(const std::vector<std::uint8_t>& d, std::size_t& p) {
  std::uint8_t b = d[p++];
  int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
  char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 0; k < extra; ++k) {
    if (p >= d.size()) return 0;
    c = (c << 6) | (d[p++] & 0x3F);
  }
  return c;
}

bool load_font(const std::string& path, ConsoleFont& font) {
  std::vector<std::uint8_t> d = read_gzip(path);
  font.path = path;
  std::size_t glyph_count = 0, glyph_bytes = 0, header = 0;
  bool psf2 = false, has_table = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    glyph_count = (d[2] & 1) ? 512 : 256;
    glyph_bytes = d[3];
    header = 4;
    has_table = (d[2] & 2) != 0;
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    header = le32(d, 8);
    has_table = (le32(d, 12) & 1) != 0;
    glyph_count = le32(d, 16);
    glyph_bytes = le32(d, 20);
    if (le32(d, 24) != 8 || le32(d, 28) != 8) return false;
  } else {
    return false;
  }
  if (glyph_bytes != 8 || !has_table || d.size() < header + glyph_count * 8) return false;
  std::size_t p = header + glyph_count * 8;
  std::size_t glyph = 0;
  while (p < d.size() && glyph < glyph_count) {
    char32_t c = 0;
    if (psf2) {
      if (d[p] == 0xFF) { ++glyph; ++p; continue; }
      if (d[p] == 0xFE) { ++p; continue; }
      c = decode_utf8(d, p);
    } else {
      if (p + 1 >= d.size()) break;
      c = static_cast<char32_t>(d[p] | (d[p + 1] << 8));
      p += 2;
      if (c == 0xFFFF) { ++glyph; continue; }
      if (c == 0xFFFE) continue;
    }
    Glyph g{};
    for (std::size_t row = 0; row < 8; ++row) g[row] = d[header + glyph * 8 + row];
    font.by_character.emplace(c, g);
  }
  return true;
}

// The extra glyph file: a line "0xNN" then eight lines of '#' and '.', for each glyph.
bool load_extra(const std::string& path, std::map<int, Glyph>& extra) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("0x", 0) != 0) continue;
    int code = std::stoi(line.substr(0, 4), nullptr, 16);
    Glyph g{};
    for (int row = 0; row < 8; ++row) {
      if (!std::getline(in, line) || line.size() < 8) return false;
      for (int col = 0; col < 8; ++col) {
        if (line[static_cast<std::size_t>(col)] == '#') g[static_cast<std::size_t>(row)] |= static_cast<std::uint8_t>(0x80 >> col);
      }
    }
    extra[code] = g;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: psf_to_cpp OUTPUT.cpp EXTRA_GLYPHS.txt FONT.psf.gz...\n";
    return 2;
  }
  std::map<int, Glyph> extra;
  if (!load_extra(argv[2], extra)) {
    std::cerr << "psf_to_cpp: cannot read " << argv[2] << "\n";
    return 1;
  }
  std::vector<ConsoleFont> fonts;
  for (int a = 3; a < argc; ++a) {
    ConsoleFont font;
    if (!load_font(argv[a], font)) {
      std::cerr << "psf_to_cpp: " << argv[a] << " is not a readable 8 x 8 console font with a Unicode table\n";
      return 1;
    }
    fonts.push_back(std::move(font));
  }
  std::ostringstream out;
  out << "// Generated at build time by tools/font/psf_to_cpp from the public-domain Linux console\n"
         "// fonts of console-setup (the VGA8 set) and tools/font/extra_glyphs.txt. Do not edit.\n"
         "#include \"pc/font.h\"\n\nnamespace pc {\n\nconst std::array<Glyph8x8, 256> kFont8x8 = {{\n";
  for (int code = 0; code < 256; ++code) {
    Glyph g{};
    bool found = false;
    if (auto e = extra.find(code); e != extra.end()) {
      g = e->second;
      found = true;
    } else if (code == 0x00 || code == 0x20 || code == 0xFF) {
      found = true;  // blanks
    } else {
      char32_t c = pc::cp437_to_unicode(static_cast<std::uint8_t>(code));
      for (const ConsoleFont& font : fonts) {
        if (auto it = font.by_character.find(c); it != font.by_character.end()) {
          g = it->second;
          found = true;
          break;
        }
      }
    }
    if (!found) {
      std::cerr << "psf_to_cpp: no glyph for code page 437 byte " << code << "\n";
      return 1;
    }
    out << "    {{";
    for (int row = 0; row < 8; ++row) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", g[static_cast<std::size_t>(row)]);
      out << hex << (row < 7 ? ", " : "");
    }
    out << "}},  // 0x" << std::hex << code << std::dec << "\n";
  }
  out << "}};\n\n}  // namespace pc\n";
  std::ofstream file(argv[1]);
  file << out.str();
  return file ? 0 : 1;
}

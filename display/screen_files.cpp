#include "display/screen_files.h"

#include <cstdio>
#include <fstream>

#include "display/png.h"
#include "pc/code_page_437.h"

namespace display {
namespace {

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string format_number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::string grid_text(const pc::CellGrid& grid) {
  std::string out;
  for (int row = 1; row <= grid.rows(); ++row) {
    for (int column = 1; column <= grid.columns(); ++column) pc::append_cp437_as_utf8(out, grid.at(column, row));
    out.push_back('\n');
  }
  out += "cursor " + std::to_string(grid.cursor_column()) + " " + std::to_string(grid.cursor_row()) + "\n";
  return out;
}

bool is_valid_snapshot_name(const std::string& name) {
  if (name.empty() || name.front() == '.' || name.size() > 200) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool write_snapshot(const pc::Machine& machine, const std::string& folder, const std::string& name,
                    std::string& error) {
  const std::string text = grid_text(machine.active_grid());
  const std::string text_path = join(folder, name + ".txt");
  {
    std::ofstream out(text_path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      error = text_path + ": cannot write the file";
      return false;
    }
  }
  const IndexedImage image = machine.mode() == pc::VideoMode::graphics ? graphics_image(machine.graphics_screen())
                                                                       : text_image(machine.text_screen());
  const std::vector<std::uint8_t> png = encode_png(image, {}, error);
  return !png.empty() && write_file(join(folder, name + ".png"), png, false, error);
}

std::vector<std::uint8_t> encode_picture(const pc::GraphicsScreen& screen, const pc::PictureInfo& info,
                                         std::string& error) {
  const std::vector<PngText> texts = {
      {"Software", info.program},
      {"Title", info.program + ": " + info.method},
      {"Method", info.method},
      {"Origin", format_number(info.origin_x) + " " + format_number(info.origin_y)},
      {"Side", format_number(info.side)},
  };
  return encode_png(graphics_image(screen), texts, error);
}

std::string PictureSaver::save(const pc::GraphicsScreen& screen, const pc::PictureInfo& info, std::string& error) {
  const std::vector<std::uint8_t> png = encode_picture(screen, info, error);
  if (png.empty()) return {};
  for (;; ++m_next_number) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%04d.png", info.program.c_str(), m_next_number);
    const std::string path = join(m_folder, name);
    std::string write_error;
    bool existed = false;
    if (write_file(path, png, true, write_error, &existed)) {
      ++m_next_number;
      return path;
    }
    if (!existed) {
      error = write_error;
      return {};
    }
  }
}

}  // namespace display

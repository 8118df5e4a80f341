// Golden files: a picture or a text that a test's result must equal. When the golden
// file is missing or differs, the actual result is written into the build tree
// (BIOMORPH_TEST_OUTPUT/golden-mismatches/NAME.actual.EXT), never into the source tree,
// and the first difference is reported, so that a person can look at both. How each
// golden was made, and why a new one needs an independent check: tests/golden/README.md.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "display/screen_images.h"
#include "files/file_writing.h"
#include "files/png.h"
#include "png_reading.h"

namespace testing_support {

inline std::filesystem::path golden_path(const std::string& name) {
  return std::filesystem::path(BIOMORPH_TEST_DATA) / "golden" / name;
}

// Where the actual result of a mismatch goes: NAME.actual.EXT in the build tree.
inline std::filesystem::path actual_path_for(const std::filesystem::path& golden) {
  const std::filesystem::path folder = std::filesystem::path(BIOMORPH_TEST_OUTPUT) / "golden-mismatches";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::filesystem::path actual = folder / golden.filename();
  actual.replace_extension(".actual" + golden.extension().string());
  return actual;
}

inline void expect_image_matches_golden(const display::IndexedImage& image, const std::string& name) {
  const std::filesystem::path golden = golden_path(name);
  const auto expected = read_png(golden.string());
  std::string difference;
  if (!expected) {
    difference = "the golden picture is missing";
  } else if (expected->width != image.width || expected->height != image.height) {
    difference = "the size differs";
  } else {
    for (int y = 0; y < image.height && difference.empty(); ++y) {
      for (int x = 0; x < image.width; ++x) {
        const std::size_t at = static_cast<std::size_t>(y * image.width + x);
        const std::uint32_t actual_rgb = image.palette_rgb[image.indices[at]];
        if (expected->pixels[at] != actual_rgb) {
          std::ostringstream out;
          out << "first difference at pixel (" << x << ", " << y << "): expected " << std::hex
              << expected->pixels[at] << ", got " << actual_rgb;
          difference = out.str();
          break;
        }
      }
    }
  }
  if (difference.empty()) return;
  std::string error;
  const std::filesystem::path actual = actual_path_for(golden);
  const std::vector<std::uint8_t> png = files::encode_png(image, {}, error);
  files::write_file_replacing(actual.string(), std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                              error);
  ADD_FAILURE() << golden << ": " << difference << "; the actual picture is " << actual;
}

inline void expect_text_matches_golden(const std::string& text, const std::string& name) {
  const std::filesystem::path golden = golden_path(name);
  std::ifstream in(golden, std::ios::binary);
  std::stringstream expected;
  expected << in.rdbuf();
  if (in && expected.str() == text) return;
  const std::filesystem::path actual = actual_path_for(golden);
  std::string error;
  files::write_file_replacing(actual.string(), text, error);
  std::string difference = "the golden text is missing";
  if (in) {
    std::istringstream a(expected.str()), b(text);
    std::string la, lb;
    int line = 1;
    while (true) {
      const bool more_a = static_cast<bool>(std::getline(a, la));
      const bool more_b = static_cast<bool>(std::getline(b, lb));
      if (!more_a && !more_b) break;
      if (la != lb || more_a != more_b) {
        difference = "line " + std::to_string(line) + " differs:\n  expected: " + la + "\n  actual:   " + lb;
        break;
      }
      ++line;
    }
  }
  ADD_FAILURE() << golden << ": " << difference << "\nthe actual text is " << actual;
}

}  // namespace testing_support

// The files --render writes, read back by three decoders: their pixels are those of
// the reference files (a hash of the decoded colours for every formula and method,
// both arithmetics, several sizes, thread counts and supersampling), libspng and
// Python's zlib decode them, and pngcheck finds nothing wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "png_reading.h"
#include "harness.h"
#include "render_run.h"
#include "render/fast_kernel.h"

namespace {

using render_testing::Ended;
using render_testing::run;
using testing_support::temp_folder;

std::uint64_t pixel_hash(const testing_support::RgbImage& image) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const std::uint32_t pixel : image.pixels) {
    for (int shift = 16; shift >= 0; shift -= 8) {
      hash = (hash ^ ((pixel >> shift) & 0xFF)) * 1099511628211ULL;
    }
  }
  return hash;
}

// The exit status of a shell command, with its output left in `output`.
int shell(const std::string& command, std::string& output) {
  output.clear();
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  return ::pclose(pipe);
}

// Inflates the IDAT chunks with Python's zlib and checks the length of the filtered
// rows: a stream that is not one valid zlib stream, or ends early or late, fails.
const char kPythonInflate[] = R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, width, height, depth, colour = 8, b'', 0, 0, 0, 0
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    assert zlib.crc32(kind + body) == struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])[0]
    if kind == b'IHDR':
        width, height, depth, colour = struct.unpack('>IIBB', body[:10])
    if kind == b'IDAT':
        idat += body
    pos += 12 + length
inflater = zlib.decompressobj()
raw = inflater.decompress(idat) + inflater.flush()
assert inflater.eof and not inflater.unused_data
channels = 3 if colour == 2 else 1
row = (width * channels * depth + 7) // 8
assert len(raw) == height * (row + 1), (len(raw), height, row)
print('ok')
)";

struct Case {
  const char* binary;
  const char* option;  // --formula or --method
  int choice;
  bool exact;
  const char* size;
  int supersample;
  int threads;  // 0: the default
  std::uint64_t hash;
};

// The regions: formula 1 and radiolar's figure whole, the others where their edges show.
struct Region {
  const char* origin;
  const char* side;
};
Region region_of(const Case& c) {
  if (std::string(c.option) == "--method") return {"-1.6,-1.4", "3.1"};
  static const Region kFormulaRegions[5] = {
      {"-2,-2", "4"}, {"-1.3,-0.7", "2.9"}, {"-3.1,-2.05", "5.3"}, {"-2,-2", "4"}, {"-4,-3", "6.1"}};
  return kFormulaRegions[c.choice - 1];
}

const Case kCases[] = {
    {BIOMORPH_BIN, "--formula", 1, false, "301x207", 1, 0, 0xc529483ea19362c8},
    {BIOMORPH_BIN, "--formula", 2, false, "301x207", 1, 0, 0xd9211f125fcdba85},
    {BIOMORPH_BIN, "--formula", 3, false, "301x207", 1, 0, 0x92d852427ba644e3},
    {BIOMORPH_BIN, "--formula", 4, false, "301x207", 1, 0, 0x1a3e5b676bb91704},
    {BIOMORPH_BIN, "--formula", 5, false, "301x207", 1, 0, 0xace79d0d380f616e},
    {RADIOLAR_BIN, "--method", 1, false, "301x207", 1, 0, 0xbf880fd31e8b7613},
    {RADIOLAR_BIN, "--method", 2, false, "301x207", 1, 0, 0x301469b729db9304},
    {RADIOLAR_BIN, "--method", 3, false, "301x207", 1, 0, 0xc1f0dbf42b2f798b},
    {BIOMORPH_BIN, "--formula", 1, true, "203x150", 1, 0, 0x46cbb095c20c5000},
    {BIOMORPH_BIN, "--formula", 2, true, "203x150", 1, 0, 0x88e75bfbd0296881},
    {BIOMORPH_BIN, "--formula", 3, true, "203x150", 1, 0, 0xaeb898e86b3c233},
    {BIOMORPH_BIN, "--formula", 4, true, "203x150", 1, 0, 0x4565d3fbe7131dda},
    {BIOMORPH_BIN, "--formula", 5, true, "203x150", 1, 0, 0x831f4cb96adbc5b6},
    {RADIOLAR_BIN, "--method", 1, true, "203x150", 1, 0, 0xc52696605d15c1f5},
    {RADIOLAR_BIN, "--method", 2, true, "203x150", 1, 0, 0xd6cadf21e8104eaf},
    {RADIOLAR_BIN, "--method", 3, true, "203x150", 1, 0, 0x4e54b19064d48473},
    // Many units of rows, one row a unit, a single pixel, odd widths and thread counts.
    {BIOMORPH_BIN, "--formula", 1, false, "2048x1500", 1, 0, 0x8a6fbb2c36ba4c44},
    {BIOMORPH_BIN, "--formula", 1, false, "2048x1500", 1, 3, 0x8a6fbb2c36ba4c44},
    {BIOMORPH_BIN, "--formula", 4, false, "65535x3", 1, 0, 0xe2fed2d730ceb5eb},
    {BIOMORPH_BIN, "--formula", 4, false, "5x3001", 1, 2, 0xe6c9be470618c22f},
    {BIOMORPH_BIN, "--formula", 2, false, "1", 1, 0, 0xf998341be47bae14},
    {RADIOLAR_BIN, "--method", 3, true, "1001x700", 1, 0, 0x6f9cb29b3583fcef},
    {RADIOLAR_BIN, "--method", 2, true, "999x601", 1, 1, 0x1e2fac53d68430ba},
    // Supersampled: 8-bit RGB.
    {BIOMORPH_BIN, "--formula", 2, false, "211x150", 3, 0, 0x7ccfad4891e2f8eb},
    {BIOMORPH_BIN, "--formula", 1, false, "1000x999", 2, 0, 0xbe8e720f1993b4f6},
    {RADIOLAR_BIN, "--method", 2, true, "150x97", 4, 2, 0xc6d79ace9897b8a8},
};

std::string label_of(const Case& c) {
  return std::string(c.binary) + " " + c.option + " " + std::to_string(c.choice) + (c.exact ? " exact " : " fast ") +
         c.size + " x" + std::to_string(c.supersample) + " threads " + std::to_string(c.threads);
}

// Renders the case into `file`: how the program ended, and the hash of the pixels when
// libspng decodes the file (a failure is added when it does not).
std::optional<std::uint64_t> render_case(const Case& c, const std::string& file, const std::filesystem::path& logs,
                                         Ended& ended) {
  const Region region = region_of(c);
  std::vector<std::string> arguments = {"--render", file,          "--force", c.option,        std::to_string(c.choice),
                                        "--origin", region.origin, "--side",  region.side,     "--size",
                                        c.size,     "--supersample", std::to_string(c.supersample)};
  if (c.exact) arguments.push_back("--exact");
  if (c.threads > 0) arguments.insert(arguments.end(), {"--threads", std::to_string(c.threads)});
  ended = run(c.binary, arguments, logs);
  EXPECT_EQ(ended.exit_status, 0) << ended.standard_error;
  const auto image = testing_support::read_png(file);
  EXPECT_TRUE(image) << "libspng cannot decode it";
  if (!image) return std::nullopt;
  return pixel_hash(*image);
}

TEST(RenderFiles, PixelsAreThoseOfTheReferenceFilesAndEveryDecoderReadsThem) {
  const auto folder = temp_folder("files");
  const auto logs = temp_folder("logs");
  const std::string inflate_script = (logs / "inflate.py").string();
  {
    std::FILE* script = std::fopen(inflate_script.c_str(), "w");
    ASSERT_NE(script, nullptr);
    std::fputs(kPythonInflate, script);
    std::fclose(script);
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(label_of(c));
    const std::string file = (folder / "picture.png").string();
    Ended ended;
    const auto hash = render_case(c, file, logs, ended);
    if (!hash) continue;
    EXPECT_EQ(*hash, c.hash) << std::hex << "0x" << *hash;
    std::string output;
    EXPECT_EQ(shell("pngcheck -q '" + file + "'", output), 0) << output;
    EXPECT_EQ(shell("python3 '" + inflate_script + "' '" + file + "'", output), 0) << output;
  }
}

// BIOMORPH_FAST_TARGET for the programs this test starts, restored as it was at the end.
class FastTarget {
 public:
  FastTarget() {
    if (const char* before = std::getenv(kName)) m_before = before;
  }
  ~FastTarget() {
    if (m_before) {
      ::setenv(kName, m_before->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }
  void set(const char* value) { ::setenv(kName, value, 1); }

 private:
  static constexpr const char* kName = "BIOMORPH_FAST_TARGET";
  std::optional<std::string> m_before;
};

// Each version of the fast arithmetic that this processor runs (the programs use the
// best; BIOMORPH_FAST_TARGET names another) draws the reference files' pixels, silently;
// a name that is none of them is said on standard error, and the best one draws.
TEST(RenderFiles, EveryVersionOfTheFastArithmeticDrawsTheReferencePixels) {
  const auto folder = temp_folder("versions");
  const auto logs = temp_folder("logs");
  const std::string file = (folder / "picture.png").string();
  FastTarget target;
  std::string best;
  for (const render::FastRowTarget version : render::kFastRowTargets) {
    if (!render::processor_runs(version)) continue;
    if (best.empty()) best = render::target_name(version);
    target.set(render::target_name(version));
    for (const Case& c : kCases) {
      if (c.exact) continue;
      SCOPED_TRACE(std::string(render::target_name(version)) + ": " + label_of(c));
      Ended ended;
      const auto hash = render_case(c, file, logs, ended);
      if (hash) {
        EXPECT_EQ(*hash, c.hash) << std::hex << "0x" << *hash;
      }
      EXPECT_EQ(ended.standard_error, "");
    }
  }
  target.set("AVX-9000\x1b[2J");
  Ended ended;
  const auto hash = render_case(kCases[2], file, logs, ended);
  if (hash) {
    EXPECT_EQ(*hash, kCases[2].hash) << std::hex << "0x" << *hash;
  }
  EXPECT_NE(ended.standard_error.find("biomorph: BIOMORPH_FAST_TARGET='AVX-9000\\x1b[2J' is not a version this "
                                      "processor runs (" + best),
            std::string::npos)
      << ended.standard_error;
  EXPECT_NE(ended.standard_error.find("; using " + best + "\n"), std::string::npos) << ended.standard_error;
}

}  // namespace


namespace {

std::string file_bytes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::string bytes;
  if (file == nullptr) return bytes;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

// The units a picture is cut into depend on the picture alone: its file has the same
// bytes whatever the number of threads.
TEST(RenderFiles, TheSameBytesOnAnyNumberOfThreads) {
  const auto folder = temp_folder("threads");
  const auto logs = temp_folder("logs");
  std::string first;
  for (const char* threads : {"1", "2", "7", "16"}) {
    SCOPED_TRACE(std::string("--threads ") + threads);
    const std::string file = (folder / (std::string(threads) + ".png")).string();
    const Ended ended = run(BIOMORPH_BIN, {"--render", file, "--formula", "3", "--origin", "-3.1,-2.05", "--side", "5.3",
                                           "--size", "1200x900", "--threads", threads}, logs);
    ASSERT_EQ(ended.exit_status, 0) << ended.standard_error;
    const std::string bytes = file_bytes(file);
    ASSERT_FALSE(bytes.empty());
    if (first.empty()) first = bytes;
    EXPECT_TRUE(bytes == first) << "the file differs from the one of --threads 1";
  }
}

}  // namespace

/*
 * Writes and reads the manifest line by line and hashes files with Nettle. The writer and the
 * parser share the same separators and frame_file_name, so what manifest_text writes,
 * parse_manifest splits at the same places. Frame lines must follow the command line and count up
 * from 1 without gaps, and one bad line rejects the whole text.
 */
#include "film/manifest.h"

#include <nettle/sha2.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "render/fingerprint.h"

namespace film {
namespace {

constexpr std::string_view kHeading =
    "# A film's frames: each frame's file, its view as --render takes it, and the SHA-256 of the file once written";
constexpr std::string_view kCommand = "command ";
constexpr std::string_view kFilmOption = " --film ";
constexpr std::string_view kHash = " sha256 ";

// Lowercase digits only: a hash in capitals makes parse_manifest reject the manifest.
bool is_hash(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string frame_file_name(long number) {
  // The number is padded to six digits but not cut: 1234567 gives frame-1234567.png. The longest
  // 64-bit long still fits the 32 bytes.
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06ld.png", number);
  return name;
}

std::string manifest_text(const Manifest& manifest) {
  std::string text(kHeading);
  text += "\n";
  text += std::string(kCommand) + manifest.film + std::string(kFilmOption) + manifest.out + "\n";
  for (std::size_t i = 0; i < manifest.views.size(); ++i) {
    // Read without a bounds check: hashes needs an entry, even an empty one, for each view.
    const std::string& hash = manifest.hashes[i];
    text += frame_file_name(static_cast<long>(i) + 1) + " " + manifest.views[i] + std::string(kHash) +
            (hash.empty() ? "-" : hash) + "\n";
  }
  return text;
}

std::optional<Manifest> parse_manifest(std::string_view text) {
  Manifest manifest;
  bool has_command = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (!has_command) {
      const std::size_t film_option = line.find(kFilmOption);
      if (line.substr(0, kCommand.size()) != kCommand || film_option == std::string_view::npos) return std::nullopt;
      manifest.film = line.substr(kCommand.size(), film_option - kCommand.size());
      manifest.out = line.substr(film_option + kFilmOption.size());
      has_command = true;
      continue;
    }
    const std::string name = frame_file_name(static_cast<long>(manifest.views.size()) + 1);
    // In "frame-000001.png" the name takes 16 characters, so the view starts at 17. A hash mark at
    // 16 means there is no view, and is refused because the view's length below would wrap around.
    const std::size_t hash_at = line.rfind(kHash);
    if (line.substr(0, name.size() + 1) != name + " " || hash_at == std::string_view::npos || hash_at <= name.size()) {
      return std::nullopt;
    }
    const std::string_view hash = line.substr(hash_at + kHash.size());
    if (hash != "-" && !is_hash(hash)) return std::nullopt;
    manifest.views.emplace_back(line.substr(name.size() + 1, hash_at - name.size() - 1));
    manifest.hashes.emplace_back(hash == "-" ? std::string_view() : hash);
  }
  if (!has_command) return std::nullopt;
  return manifest;
}

std::string file_sha256(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  sha256_ctx hash;
  sha256_init(&hash);
  std::vector<std::uint8_t> buffer(1 << 16);
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) sha256_update(&hash, got, buffer.data());
  // fread gives 0 both at the end and on an error; without this test the hash of a partly read
  // file would pass for the whole.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return {};
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&hash, sizeof digest, digest);
  return render::hex_text(digest, sizeof digest);
}

}  // namespace film

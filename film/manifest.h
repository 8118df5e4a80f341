// film.txt, the manifest of a film's frames in a folder: the command that makes the
// film, then one line a frame with the frame's file, its view as --render takes it,
// and the SHA-256 of the file once it is written ("-" before). A film that stops goes
// on where it stopped: the frames whose line and hash match are not made again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace film {

struct Manifest {
  std::string film;                 // the command up to --film: what the frames are, wherever they are written
  std::string out;                  // the --film part of the command
  std::vector<std::string> views;   // by frame: "--origin RE,IM --side S"
  std::vector<std::string> hashes;  // by frame: 64 hexadecimal digits, or empty while not written

  bool same_film(const Manifest& other) const { return film == other.film && views == other.views; }
};

inline constexpr const char* kManifestName = "film.txt";

// The file name of frame `number` (from 1): frame-000001.png.
std::string frame_file_name(long number);

std::string manifest_text(const Manifest& manifest);
// Nothing when the text is not a manifest.
std::optional<Manifest> parse_manifest(std::string_view text);

// The SHA-256 of the file at `path` in hexadecimal, or an empty string when it
// cannot be read.
std::string file_sha256(const std::string& path);

}  // namespace film

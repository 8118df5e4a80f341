// The fingerprint of a build: one hash of a fixed set of small pictures of every
// formula or method, in both arithmetics. Two machines that print the same hash draw
// the same pixels, so an operator checks every node of a cluster before a long job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "render/render.h"

namespace render {

// The hash in hexadecimal, or an empty string with `error` set.
std::string fingerprint(const Plotter& plotter, std::string& error);

// `count` bytes (a digest) in lower-case hexadecimal, two digits a byte.
std::string hex_text(const std::uint8_t* bytes, std::size_t count);

}  // namespace render

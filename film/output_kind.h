// What a film is written as, and its default pace: shared by the programs and the
// video writer module.
#pragma once

namespace film {

enum class Output { folder, mp4, webm, mkv };

inline constexpr double kDefaultFps = 30.0;

}  // namespace film

// Builds a start-up banner: a line end, then a double-line box of code page 437
// characters, 61 columns wide, around the given lines (each padded with blanks to the
// 59 columns inside), with no line end after the bottom border.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

inline std::string make_banner(std::initializer_list<std::string_view> inside_lines) {
  constexpr std::size_t kInside = 59;
  constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC';
  constexpr char kHorizontal = '\xCD', kVertical = '\xBA';
  auto border = [&](char left, char fill, char right) {
    std::string line(1, left);
    line.append(kInside, fill);
    line.push_back(right);
    return line;
  };
  std::string banner(1, '\n');
  banner += border(kTopLeft, kHorizontal, kTopRight);
  for (std::string_view line : inside_lines) {
    banner.push_back('\n');
    banner.push_back(kVertical);
    banner.append(line.substr(0, kInside));
    banner.append(kInside - std::min(line.size(), kInside), ' ');
    banner.push_back(kVertical);
  }
  banner.push_back('\n');
  banner += border(kBottomLeft, kHorizontal, kBottomRight);
  return banner;
}

// The maker's lines that both banners share.
inline constexpr std::string_view kBannerMakerLine = " serious software from";
inline constexpr std::string_view kBannerMakerName = "         T A L V E R I M O N   S O F T W A R E";
inline constexpr std::string_view kBannerStreet = "             14 Imaginary Lane";
inline constexpr std::string_view kBannerTown = "            Fractal Falls, Nowhere 00000";
inline constexpr std::string_view kBannerMotto = "             you know its serious ....  when its talverimon";

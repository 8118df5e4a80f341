// The film's own options as typed (--film, --from, --to, --frames, --fps, --list),
// turned into a film with the picture options that --render shares.
#pragma once

#include <optional>
#include <string>

#include "film/film.h"

namespace film {

struct FilmTexts {
  std::string out, from, to, frames, fps;
  bool list = false;
};

// The film, checked; nothing with `error` set (a message for the user).
std::optional<Request> film_request(const FilmTexts& texts, const render::Request& picture,
                                    const render::Plotter& plotter, std::string& error);

}  // namespace film

/*
 * Parses the text of a film's options into a Request and hands that to check_film. Small parsers
 * turn each text into numbers and return nothing, or false, when its form is wrong. They judge
 * form only: whether the values make a possible film is left to check_film, which runs last, on
 * the filled Request. The first failure ends the work with its message in `error`.
 */
#include "film/film_options.h"

#include <cctype>
#include <cstdlib>

#include "files/quoted.h"

namespace film {
namespace {

using files::quoted;

// A decimal number that fills the whole text.
std::optional<double> number_in(const std::string& text) {
  // strtod skips leading white space by itself, so " 4" has to be refused here; the end check
  // below catches only what follows the number.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

// Decimal digits only, at most 9 of them.
std::optional<long> count_in(const std::string& text) {
  // Nine digits make at most 999999999, which fits even a 32-bit long, so strtol cannot overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::strtol(text.c_str(), nullptr, 10);
}

// "RE,IM,SIDE".
std::optional<View> view_in(const std::string& text) {
  const std::size_t first = text.find(',');
  // Without a first comma `second` is npos too, so one test covers both.
  const std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const std::optional<double> re = number_in(text.substr(0, first));
  const std::optional<double> im = number_in(text.substr(first + 1, second - first - 1));
  // A third comma stays in this last part, where number_in refuses it.
  const std::optional<double> side = number_in(text.substr(second + 1));
  if (!re || !im || !side) return std::nullopt;
  return View{*re, *im, *side};
}

// "N", or "A-B/N": frames A to B of N.
bool frames_in(const std::string& text, Request& film) {
  const std::size_t dash = text.find('-');
  const std::size_t slash = text.find('/');
  if (dash == std::string::npos && slash == std::string::npos) {
    const std::optional<long> count = count_in(text);
    if (!count) return false;
    film.frames = *count;
    film.first = 1;
    film.last = *count;
    return true;
  }
  // "10-20/100" has its dash at 2 and its slash at 5, so B is the 2 characters from 3. With the
  // slash first, as in "5/1-3", that unsigned length would wrap around.
  if (dash == std::string::npos || slash == std::string::npos || slash < dash) return false;
  const std::optional<long> first = count_in(text.substr(0, dash));
  const std::optional<long> last = count_in(text.substr(dash + 1, slash - dash - 1));
  const std::optional<long> count = count_in(text.substr(slash + 1));
  if (!first || !last || !count) return false;
  film.first = *first;
  film.last = *last;
  film.frames = *count;
  return true;
}

}  // namespace

std::optional<Request> film_request(const FilmTexts& texts, const render::Request& picture,
                                    const render::Plotter& plotter, std::string& error) {
  if (texts.from.empty() || texts.to.empty() || texts.frames.empty()) {
    error = std::string("--film needs --") + plotter.method_option + ", --from, --to and --frames";
    return std::nullopt;
  }
  Request film;
  film.out = texts.out;
  film.picture = picture;
  film.list = texts.list;
  const std::optional<View> from = view_in(texts.from);
  const std::optional<View> to = view_in(texts.to);
  if (!from || !to) {
    // When both views are malformed, only --from is reported.
    error = (!from ? "--from " + quoted(texts.from) : "--to " + quoted(texts.to)) +
            " is not RE,IM,SIDE (three numbers, e.g. -2,-2,4)";
    return std::nullopt;
  }
  film.from = *from;
  film.to = *to;
  if (!frames_in(texts.frames, film)) {
    error = "--frames " + quoted(texts.frames) + " is not N or A-B/N (frames A to B of N)";
    return std::nullopt;
  }
  // Without --fps the film keeps kDefaultFps.
  if (!texts.fps.empty()) {
    const std::optional<double> fps = number_in(texts.fps);
    if (!fps) {
      error = "--fps " + quoted(texts.fps) + " is not a number";
      return std::nullopt;
    }
    film.fps = *fps;
  }
  error = check_film(film, plotter);
  if (!error.empty()) return std::nullopt;
  return film;
}

}  // namespace film

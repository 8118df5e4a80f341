// A film into one video file (MP4, WebM or Matroska), written under a temporary name
// and moved into place only when it is complete.
#pragma once

#include "film/film.h"
#include "render/stop_signals.h"

namespace film {

int make_video_film(const Request& film, Output kind, const render::Plotter& plotter, render::StopSignals& signals);

}  // namespace film

// A film into a folder: numbered PNG frames, each with --render's text chunks and its
// Frame and Of, and film.txt, the manifest that lets a stopped film go on where it
// stopped and several processes share the frames of one film.
#pragma once

#include <string>

#include "film/film.h"
#include "render/stop_signals.h"

namespace film {

// Whether `path` is a folder (a symbolic link to one counts).
bool folder_is_there(const std::string& path);

int make_folder_film(const Request& film, const render::Plotter& plotter, render::StopSignals& signals);

}  // namespace film

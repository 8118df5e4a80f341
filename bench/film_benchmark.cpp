// How fast --film makes a film: frames a second for a 1280 x 720 zoom of formula 1 and
// of formula 5, fast and exact, made as one film into a folder of PNG frames and into
// an MP4, against --render of the same frames (the views --list gives) one by one in
// separate processes, as a script would make them. Every case runs the real binary.
// At the end a table gives the figures and how the film compares.
// Run: build/bench/film_benchmark
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run_process.h"

namespace {

namespace fs = std::filesystem;
using bench::run_process;

struct Film {
  int formula;
  bool exact;
  int frames;  // enough for a few seconds a case
};

const Film kFilms[] = {{1, false, 120}, {1, true, 24}, {5, false, 24}, {5, true, 4}};
const char* const kColumns[] = {"film into a folder", "film into an MP4", "--render one by one"};

// The options that make each frame's picture: --render's as well as --film's.
std::vector<std::string> picture_arguments(const Film& film) {
  std::vector<std::string> arguments = {"--formula", std::to_string(film.formula), "--size", "1280x720", "--quiet"};
  if (film.exact) arguments.push_back("--exact");
  return arguments;
}

// The film's own: its path through the plane and its frames.
std::vector<std::string> path_arguments(const Film& film) {
  if (film.formula == 1) {
    return {"--from", "-2.6,-1.5,5.3", "--to", "-0.7,0.1,0.02", "--frames", std::to_string(film.frames)};
  }
  return {"--from", "-4,-3,6.1", "--to", "-1.5,-0.6,0.3", "--frames", std::to_string(film.frames)};
}

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Frames a second by film and column: the table at the end.
std::map<std::pair<int, int>, double> g_rates;

void BM_Film(benchmark::State& state) {
  const Film& film = kFilms[state.range(0)];
  const int column = static_cast<int>(state.range(1));
  const fs::path work = fs::temp_directory_path() / ("film_benchmark_" + std::to_string(getpid()));
  const std::vector<std::string> base = with(picture_arguments(film), path_arguments(film));
  double seconds = 0;
  for (auto _ : state) {
    fs::remove_all(work);
    fs::create_directories(work);
    if (column == 0) {
      seconds = run_process(with({BIOMORPH_BIN, "--film", (work / "frames").string() + "/"}, base));
    } else if (column == 1) {
      seconds = run_process(with({BIOMORPH_BIN, "--film", (work / "film.mp4").string()}, base));
    } else {
      // The views, listed first (not timed), then one process a frame.
      const fs::path list = work / "views.txt";
      run_process(with({BIOMORPH_BIN, "--film", (work / "frames").string() + "/", "--list"}, base), "/dev/null",
                  list.c_str());
      std::ifstream in(list);
      std::vector<std::vector<std::string>> renders;
      for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name, origin_option, origin, side_option, side;
        words >> name >> origin_option >> origin >> side_option >> side;
        renders.push_back(
            with({BIOMORPH_BIN, "--render", (work / name).string(), origin_option, origin, side_option, side},
                 picture_arguments(film)));
      }
      seconds = 0;
      for (const auto& render : renders) seconds += run_process(render);
    }
    state.SetIterationTime(seconds);
  }
  fs::remove_all(work);
  const double rate = film.frames / seconds;
  state.counters["frames_per_s"] = rate;
  g_rates[{static_cast<int>(state.range(0)), column}] = rate;
}

void print_table() {
  std::printf("\nframes a second at 1280 x 720 (%s)\n", BIOMORPH_BIN);
  std::printf("| formula, arithmetic | %s | %s | %s | folder / one by one |\n", kColumns[0], kColumns[1], kColumns[2]);
  std::printf("|---|---:|---:|---:|---:|\n");
  for (int f = 0; f < static_cast<int>(std::size(kFilms)); ++f) {
    const double folder = g_rates[{f, 0}], video = g_rates[{f, 1}], alone = g_rates[{f, 2}];
    std::printf("| %d, %s | %.3g | %.3g | %.3g | %.2f |\n", kFilms[f].formula, kFilms[f].exact ? "exact" : "fast",
                folder, video, alone, alone > 0 ? folder / alone : 0.0);
  }
}

}  // namespace

BENCHMARK(BM_Film)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  print_table();
  benchmark::Shutdown();
  return 0;
}

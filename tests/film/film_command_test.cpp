// The real binaries' --film, end to end: every frame is --render of its listed view,
// a stopped film goes on where it stopped, pieces of one film make the whole film's
// manifest, videos that ffprobe reads as asked and whose FFV1 frames are the PNG
// frames' pixels, and bad input refused with nothing written.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../render/render_run.h"
#include "harness.h"
#include "png_reading.h"

namespace {

namespace fs = std::filesystem;
using render_testing::Ended;
using render_testing::files_in;
using render_testing::run;
using testing_support::temp_folder;
using testing_support::file_text;

// Film keeps pointers to these two strings, so they are named objects that live as long as the
// program.
const std::string kBiomorph = BIOMORPH_BIN;
const std::string kRadiolar = RADIOLAR_BIN;


// A newline at the very end gives no extra empty line, while an empty line in the middle is kept.
// Tests count on this when they take the number of lines as the number of views.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits at any run of spaces or tabs, so columns padded for alignment give the same words.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Gives the first chunk with this keyword. A missing one comes back as a text of its own, so a
// comparison with an expected value fails with something readable.
std::string text_chunk(const std::string& png, const std::string& keyword) {
  for (const auto& text : testing_support::read_png_texts(png)) {
    if (text.keyword == keyword) return text.text;
  }
  return "(none)";
}

// A film's manifest with the --film path taken out, to compare films made into
// different folders.
std::string manifest_without_path(const fs::path& folder) {
  std::string text = file_text(folder / "film.txt");
  const std::size_t film = text.find(" --film ");
  // If there is no --film, the search starts at npos and finds nothing, and the test below then
  // leaves the text whole.
  const std::size_t end = text.find('\n', film);
  // Cuts up to the newline but not the newline itself, so the lines after it stay lines. This
  // relies on the path being the last thing on its line. Since the whole path goes, it makes no
  // difference whether a run was given the folder with or without a slash at its end.
  if (film != std::string::npos) text.erase(film, end - film);
  return text;
}

// The frames' hashes by file, from the manifest ("-" for frames not written).
std::map<std::string, std::string> manifest_hashes(const fs::path& folder) {
  std::map<std::string, std::string> hashes;
  for (const std::string& line : lines_of(file_text(folder / "film.txt"))) {
    const std::vector<std::string> words = words_of(line);
    // A frame's line starts with its file name and ends with its hash; the columns between are
    // passed over. Lines that do not begin with "frame-" are skipped.
    if (!words.empty() && words.front().rfind("frame-", 0) == 0) hashes[words.front()] = words.back();
  }
  return hashes;
}

// sha256sum prints 64 hex digits and then the file's name, so the first 64 characters are the
// hash. It writes them to standard output, which run hands back in standard_error as well; the
// listed views and ffprobe's answers are read from the same field.
std::string sha256_of(const fs::path& file, const fs::path& logs) {
  const Ended ended = run("/usr/bin/sha256sum", {file.string()}, logs);
  return ended.standard_error.substr(0, 64);
}

// The output is left out of the arguments, so one film can be made, listed and rendered with
// different places to write to.
struct Film {
  const std::string* binary;
  std::vector<std::string> arguments;  // all but --film OUT
};

// A zoom of each program, one fast and one exact, 12 frames.
const Film kFilms[] = {
    {&kBiomorph, {"--formula", "2", "--from", "-2,-2,4", "--to", "-0.4,0.3,0.05", "--frames", "12", "--size", "72x40"}},
    {&kRadiolar,
     {"--method", "3", "--from", "-1.6,-1.4,3.1", "--to", "-0.4,-0.2,0.3", "--frames", "12", "--size", "48x36",
      "--exact"}},
};

// Takes the first list by value and adds to that copy, so the shared lists of the tests never
// change.
std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Makes the film, asks for its list of views, then gives each listed view to --render and compares
// pixels, text chunks and the manifest's hash. The frames, the list and the manifest must
// therefore all agree on the same view.
TEST(FilmCommand, EachFrameIsTheRenderOfItsListedView) {
  for (const Film& film : kFilms) {
    SCOPED_TRACE(*film.binary);
    const auto folder = temp_folder("film");
    const auto logs = temp_folder("logs");
    const Ended made = run(*film.binary, with({"--film", folder.string() + "/"}, film.arguments), logs);
    ASSERT_EQ(made.exit_status, 0) << made.standard_error;
    EXPECT_EQ(made.standard_error, "");
    // Run with the film already in the folder. The count of files is taken after this, so it also
    // shows that --list adds nothing there.
    const Ended listed = run(*film.binary, with({"--film", folder.string() + "/", "--list"}, film.arguments), logs);
    ASSERT_EQ(listed.exit_status, 0) << listed.standard_error;
    const std::vector<std::string> views = lines_of(listed.standard_error);
    ASSERT_EQ(views.size(), 12u);
    EXPECT_EQ(files_in(folder).size(), 13u);  // the frames and film.txt, nothing else
    const std::map<std::string, std::string> hashes = manifest_hashes(folder);

    // The method and size of the film, for --render.
    std::vector<std::string> picture;
    // Keeps only what --render takes as well; --from, --to and --frames would be refused there.
    // The options looked for have a value after them in kFilms, so i + 1 stays inside the list.
    for (std::size_t i = 0; i < film.arguments.size(); ++i) {
      const std::string& a = film.arguments[i];
      if (a == "--formula" || a == "--method" || a == "--size")
        picture.insert(picture.end(), {a, film.arguments[i + 1]});
      if (a == "--exact") picture.push_back(a);
    }
    for (int k = 1; k <= 12; ++k) {
      // "frame-000001.png --origin RE,IM --side S"
      const std::vector<std::string> words = words_of(views[static_cast<std::size_t>(k - 1)]);
      // The name, --origin with its value and --side with its value. The last four go to --render
      // word for word, so the numbers must be listed with enough digits to give the very same view
      // when read back.
      ASSERT_EQ(words.size(), 5u);
      const fs::path frame = folder / words[0];
      const fs::path rendered = logs / ("render-" + std::to_string(k) + ".png");
      const Ended render = run(
          *film.binary, with({"--render", rendered.string(), words[1], words[2], words[3], words[4]}, picture), logs);
      ASSERT_EQ(render.exit_status, 0) << render.standard_error;
      const auto a = testing_support::read_png(frame.string());
      const auto b = testing_support::read_png(rendered.string());
      ASSERT_TRUE(a && b) << frame;
      EXPECT_EQ(a->width, b->width);
      EXPECT_EQ(a->height, b->height);
      // Compared as one truth value, so a mismatch names the frame and its view instead of
      // printing thousands of pixels.
      EXPECT_TRUE(a->pixels == b->pixels) << "frame " << k << " differs from --render of " << views[k - 1];
      EXPECT_EQ(text_chunk(frame.string(), "Frame"), std::to_string(k));
      EXPECT_EQ(text_chunk(frame.string(), "Of"), "12");
      // The side is compared as text with the one that --render wrote, so both ways of making the
      // picture must also print the number alike.
      EXPECT_EQ(text_chunk(frame.string(), "Side"), text_chunk(rendered.string(), "Side"));
      // The manifest's hash covers the PNG file with its text chunks, not just the pixels. at()
      // throws if the frame has no line in the manifest, which fails the test.
      EXPECT_EQ(hashes.at(words[0]), sha256_of(frame, logs));
    }
  }
}

struct StoppedFilm {
  const char* threads;  // 1: frames encoded on the calling thread; 8: on two encoder threads
  long frames;          // enough that the signal comes while the film runs
  const char* size;
};

// Makes the film once without a break, starts the same film in another folder, interrupts it, and
// runs the same command again. In the end the two manifests must be equal, and the frames made
// before the signal must not have been touched.
TEST(FilmCommand, AStoppedFilmGoesOnWithTheFramesItLacks) {
  for (const StoppedFilm& stop : {StoppedFilm{"1", 40, "120x90"}, StoppedFilm{"8", 200, "160x120"}}) {
    SCOPED_TRACE(std::string("--threads ") + stop.threads);
    const std::vector<std::string> film = {"--formula", "5",
                                           "--from",    "-4,-3,6.1",
                                           "--to",      "-1.2,-0.4,0.2",
                                           "--frames",  std::to_string(stop.frames),
                                           "--size",    stop.size,
                                           "--exact",   "--threads",
                                           stop.threads};
    const auto whole = temp_folder(std::string("whole-") + stop.threads);
    const auto stopped = temp_folder(std::string("stopped-") + stop.threads);
    const auto logs = temp_folder(std::string("logs-") + stop.threads);
    const Ended uninterrupted = run(kBiomorph, with({"--film", whole.string() + "/"}, film), logs);
    ASSERT_EQ(uninterrupted.exit_status, 0) << uninterrupted.standard_error;

    const auto error_file = logs / "stopped.log";
    // Comes back while the program is still running, unlike run, so that the test can watch the
    // folder and send the signal. finish collects the child later.
    const pid_t child = render_testing::start(kBiomorph, with({"--film", stopped.string() + "/"}, film), error_file);
    // Stopped once the manifest has a few frames.
    const auto written = [&] {
      int count = 0;
      for (const auto& [name, hash] : manifest_hashes(stopped)) count += hash != "-";
      return count;
    };
    // The result is not looked at here: if the time runs out, the check below for at least 3
    // frames fails instead.
    render_testing::wait_until([&] { return written() >= 3; }, std::chrono::seconds(60));
    kill(child, SIGINT);
    const Ended ended = render_testing::finish(child, error_file, std::chrono::seconds(30));
    // The child must have died of the signal, not have exited with a status, so that a shell or
    // script that started it can tell an interruption from a failure.
    EXPECT_EQ(ended.signal, SIGINT) << ended.standard_error;
    // No partial frame: the frames there are those the manifest has a hash for.
    std::map<std::string, std::string> hashes = manifest_hashes(stopped);
    std::map<std::string, timespec> before;
    for (const std::string& name : files_in(stopped)) {
      if (name == "film.txt") continue;
      ASSERT_NE(hashes[name], "-") << name << " is there without its hash";
      struct stat info {};
      ASSERT_EQ(stat((stopped / name).c_str(), &info), 0);
      // The time of the last change, down to the nanosecond, is what later tells a kept frame from
      // one that was made again with the same content.
      before[name] = info.st_mtim;
    }
    ASSERT_GE(before.size(), 3u);
    // With all frames already there, the second run would have nothing to go on with and the test
    // would prove nothing. If this fails on a faster machine, the film needs more frames or larger
    // ones.
    ASSERT_LT(before.size(), static_cast<std::size_t>(stop.frames)) << "the film ended before the signal came";

    // The folder is named by a detour through its neighbour. The program must see that this is the
    // same place, keep the frames, and write the plain path into the manifest, as the last check
    // of this loop asks.
    const Ended resumed =
        run(kBiomorph, with({"--film", whole.string() + "/../" + stopped.filename().string() + "/"}, film), logs);
    ASSERT_EQ(resumed.exit_status, 0) << resumed.standard_error;
    // The frames made before were kept as they were.
    for (const auto& [name, time] : before) {
      struct stat info {};
      ASSERT_EQ(stat((stopped / name).c_str(), &info), 0);
      EXPECT_TRUE(info.st_mtim.tv_sec == time.tv_sec && info.st_mtim.tv_nsec == time.tv_nsec)
          << name << " was made again";
    }
    // The frames and film.txt, so nothing that the interrupted run left behind may remain.
    EXPECT_EQ(files_in(stopped).size(), static_cast<std::size_t>(stop.frames) + 1);
    // The same manifest as the film made at one go, its own --film path included.
    EXPECT_EQ(manifest_without_path(stopped), manifest_without_path(whole));
    EXPECT_NE(file_text(stopped / "film.txt").find(" --film " + stopped.string() + "/\n"), std::string::npos);
  }
}

// The second half is made first, to show that pieces may come in any order. Both go into one
// folder, whose manifest must end up equal to that of a film made at one go.
TEST(FilmCommand, PiecesOfAFilmMakeTheWholeFilm) {
  // --frames is left out because it is what differs between the three runs: 8, then 5-8/8, then
  // 1-4/8.
  const std::vector<std::string> film = {"--formula",     "1",      "--from", "-2,-2,4", "--to",
                                         "-0.6,0.2,0.01", "--size", "40x30"};
  const auto whole = temp_folder("whole");
  const auto pieces = temp_folder("pieces");
  const auto logs = temp_folder("logs");
  ASSERT_EQ(run(kBiomorph, with({"--film", whole.string() + "/", "--frames", "8"}, film), logs).exit_status, 0);
  const Ended first = run(kBiomorph, with({"--film", pieces.string(), "--frames", "5-8/8"}, film), logs);
  ASSERT_EQ(first.exit_status, 0) << first.standard_error;
  EXPECT_EQ(files_in(pieces).size(), 5u);  // frames 5 to 8 and the manifest of all 8
  const std::map<std::string, std::string> hashes = manifest_hashes(pieces);
  // The manifest lists the whole film from the first piece on. Frames 1 to 4 are there with "-"
  // until their own run fills them in.
  ASSERT_EQ(hashes.size(), 8u);
  EXPECT_EQ(hashes.at("frame-000004.png"), "-");
  EXPECT_NE(hashes.at("frame-000005.png"), "-");
  // Another range of the same film must not count as another film, or this run would be refused
  // without --force.
  ASSERT_EQ(run(kBiomorph, with({"--film", pieces.string(), "--frames", "1-4/8"}, film), logs).exit_status, 0);
  EXPECT_EQ(files_in(pieces).size(), 9u);
  // Equal manifests also mean that the range asked for leaves no trace in them.
  EXPECT_EQ(manifest_without_path(pieces), manifest_without_path(whole));
}

// "width=96\nheight=64\n..." as ffprobe prints it.
std::map<std::string, std::string> probe(const fs::path& video, const fs::path& logs) {
  // With -count_frames ffprobe decodes the stream and counts what comes out, so nb_read_frames
  // does not rest on what the file's header claims. The output format leaves out the section marks
  // and gives one key=value pair a line.
  const Ended ended = run("/usr/bin/ffprobe",
                          {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                           "stream=codec_name,width,height,pix_fmt,nb_read_frames,r_frame_rate", "-of",
                           "default=noprint_wrappers=1", video.string()},
                          logs);
  std::map<std::string, std::string> values;
  for (const std::string& line : lines_of(ended.standard_error)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

TEST(FilmCommand, VideosHaveTheSizeFramesAndRateAskedAndFfv1KeepsThePixels) {
  // Width and height differ and the rate is given, so swapped sizes or a rate left at its default
  // would show.
  const std::vector<std::string> film = {"--formula", "3",  "--from", "-3.1,-2.05,5.3", "--to",  "-1,-0.5,0.4",
                                         "--frames",  "12", "--size", "96x64",          "--fps", "24"};
  const auto folder = temp_folder("out");
  const auto logs = temp_folder("logs");
  // A file name, whose extension chooses the format, with the codec and pixel format that ffprobe
  // must report. The two yuv444p videos keep colour at full resolution; bgr0 stores red, green and
  // blue directly, which lets the FFV1 file hold the pixels without any conversion.
  struct Case {
    const char* name;
    const char* codec;
    const char* pixels;
  };
  for (const Case& video :
       {Case{"film.mp4", "h264", "yuv444p"}, Case{"film.webm", "vp9", "yuv444p"}, Case{"film.mkv", "ffv1", "bgr0"}}) {
    SCOPED_TRACE(video.name);
    const Ended made = run(kBiomorph, with({"--film", (folder / video.name).string()}, film), logs);
    ASSERT_EQ(made.exit_status, 0) << made.standard_error;
    EXPECT_EQ(made.standard_error, "");
    const auto values = probe(folder / video.name, logs);
    // A value that ffprobe did not print becomes an empty text here, so the check fails with a
    // message and the other checks still run, where at() alone would throw.
    EXPECT_EQ(values.count("codec_name") ? values.at("codec_name") : "", video.codec);
    EXPECT_EQ(values.count("pix_fmt") ? values.at("pix_fmt") : "", video.pixels);
    EXPECT_EQ(values.count("width") ? values.at("width") : "", "96");
    EXPECT_EQ(values.count("height") ? values.at("height") : "", "64");
    EXPECT_EQ(values.count("nb_read_frames") ? values.at("nb_read_frames") : "", "12");
    // ffprobe gives the rate as a fraction, so 24 frames a second reads 24/1.
    EXPECT_EQ(values.count("r_frame_rate") ? values.at("r_frame_rate") : "", "24/1");
  }
  EXPECT_EQ(files_in(folder).size(), 3u);  // no temporary file left

  // The lossless master decodes to the PNG frames' pixels exactly.
  const auto frames = temp_folder("frames");
  // The same film as PNG files is the reference for the decoded video.
  ASSERT_EQ(run(kBiomorph, with({"--film", frames.string() + "/"}, film), logs).exit_status, 0);
  const fs::path raw = logs / "frames.rgb";
  // Raw video has no header and no padding: three bytes for each pixel, row after row, frame after
  // frame.
  const Ended decoded = run(
      "/usr/bin/ffmpeg",
      {"-v", "error", "-i", (folder / "film.mkv").string(), "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string()}, logs);
  ASSERT_EQ(decoded.exit_status, 0) << decoded.standard_error;
  const std::string bytes = file_text(raw);
  // 96 x 64 x 3 is 18432 bytes a frame, 221184 for all 12. The test must stop if this is wrong,
  // because the loop below indexes the bytes without a check of its own.
  ASSERT_EQ(bytes.size(), 12u * 96 * 64 * 3);
  for (int k = 1; k <= 12; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", k);
    const auto png = testing_support::read_png((frames / name).string());
    ASSERT_TRUE(png);
    int differing = 0;
    for (std::size_t i = 0; i < png->pixels.size(); ++i) {
      // The pixels of the frames before this one, plus this pixel, times three bytes. With 6144
      // pixels a frame, frame 2 starts at byte 18432.
      const std::size_t at = (static_cast<std::size_t>(k - 1) * png->pixels.size() + i) * 3;
      // Packs the three bytes as 0xRRGGBB, the form in which read_png gives its pixels. The step
      // through unsigned char is needed because char may be signed: a byte of 0xff would turn into
      // -1 and set all the higher bits.
      const std::uint32_t rgb = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                                static_cast<unsigned char>(bytes[at + 2]);
      // Counts the differences, so a bad frame gives one failure with a number and not one for
      // each pixel.
      differing += rgb != png->pixels[i];
    }
    EXPECT_EQ(differing, 0) << "frame " << k;
  }
}

TEST(FilmCommand, BadInputIsRefusedWithStatus2AndNothingWritten) {
  const auto folder = temp_folder("out");
  const auto logs = temp_folder("logs");
  // A file where a folder would be needed: one of the cases asks for a film below it, which the
  // system cannot make. The stream is a temporary, so the text is written and the file closed by
  // the end of the statement.
  std::ofstream(folder / "plain-file") << "x";
  std::ofstream(folder / "old.mp4") << "an earlier video";
  const std::string out = (folder / "film").string() + "/";
  // The message is only a part of what must be printed; it is searched for in the output, not
  // compared with the whole.
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // A right pair of views without --film and --frames, so that each case can add its own.
  const std::vector<std::string> zoom = {"--formula", "1", "--from", "-2,-2,4", "--to", "-1,-1,1"};
  // Two cases fail for depth. Near 0.3 neighbouring doubles are about 5.6e-17 apart, while a side
  // of 1e-16 over 64 pixels needs steps of about 1.6e-18, so whole groups of pixels would fall on
  // one number. The case with 1e-14 shows that --exact does not lift the limit. The ranges 5-3/10
  // and 3-12/10 break the order 1 <= A <= B <= N at its two ends.
  const std::vector<Case> cases = {
      {with(zoom, {"--film", out, "--frames", "0"}), "--frames must be 1 to 1000000"},
      {with(zoom, {"--film", out, "--frames", "1000001"}), "--frames must be 1 to 1000000"},
      {with(zoom, {"--film", out, "--frames", "5-3/10"}), "--frames A-B/N needs 1 <= A <= B <= N"},
      {with(zoom, {"--film", out, "--frames", "3-12/10"}), "--frames A-B/N needs 1 <= A <= B <= N"},
      {with(zoom, {"--film", out, "--frames", "ten"}), "is not N or A-B/N"},
      {with(zoom, {"--film", out, "--frames", "10", "--fps", "0"}), "--fps must be a number above 0"},
      {with(zoom, {"--film", out, "--frames", "10", "--fps", "fast"}), "--fps 'fast' is not a number"},
      {with(zoom, {"--film", (folder / "film.avi").string(), "--frames", "10"}), "unknown extension"},
      {with(zoom, {"--film", (folder / "plain-file" / "film").string() + "/", "--frames", "2"}),
       "cannot make the folder"},
      {with(zoom, {"--film", (folder / "old.mp4").string(), "--frames", "2"}),
       "is already there (--force replaces it)"},
      {{"--formula", "1", "--from", "-2,-2", "--to", "-1,-1,1", "--film", out, "--frames", "2"}, "is not RE,IM,SIDE"},
      {{"--formula", "1", "--from", "-2,-2,4", "--to", "-1,-1,0", "--film", out, "--frames", "2"}, "a side above 0"},
      // A zoom deeper than double precision tells pixels apart in its last frame.
      {{"--formula", "1", "--from", "-2,-2,4", "--to", "0.3,0.3,1e-16", "--film", out, "--frames", "40", "--size",
        "64"},
       "the smallest side it can reach there is about"},
      {{"--formula", "1", "--from", "-2,-2,4", "--to", "0.3,0.3,1e-14", "--film", out, "--frames", "40", "--exact"},
       "the smallest side it can reach there is about"},
      {with(zoom, {"--film", out, "--frames", "2", "--origin", "0,0"}), "--origin is for --render"},
      {{"--formula", "1", "--from", "-2,-2,4", "--frames", "2", "--film", out}, "--film needs --formula, --from, --to"},
  };
  for (const Case& bad : cases) {
    std::string line;
    for (const std::string& a : bad.arguments) line += a + " ";
    SCOPED_TRACE(line);
    const Ended ended = run(kBiomorph, bad.arguments, logs);
    EXPECT_EQ(ended.exit_status, 2);
    EXPECT_NE(ended.standard_error.find(bad.message), std::string::npos) << ended.standard_error;
    // Checked after each case: just the two files made above may be there, so a refusal must come
    // before the first write.
    EXPECT_EQ(files_in(folder).size(), 2u);
    EXPECT_EQ(file_text(folder / "old.mp4"), "an earlier video");
  }
  // A folder that holds another film is kept unless --force is given.
  const std::vector<std::string> small = {"--formula", "1",    "--film",  out,        "--size",
                                          "16",        "--to", "-1,-1,1", "--frames", "2"};
  ASSERT_EQ(run(kBiomorph, with(small, {"--from", "-2,-2,4"}), logs).exit_status, 0);
  // Kept to show that the refused run below leaves the earlier film's manifest as it was, byte for
  // byte.
  const std::string manifest = file_text(folder / "film" / "film.txt");
  // Only --from differs from the run before, and that alone makes it another film for this folder.
  const Ended other = run(kBiomorph, with(small, {"--from", "-3,-3,4"}), logs);
  EXPECT_EQ(other.exit_status, 2);
  EXPECT_NE(other.standard_error.find("holds another film"), std::string::npos) << other.standard_error;
  EXPECT_EQ(file_text(folder / "film" / "film.txt"), manifest);
  EXPECT_EQ(run(kBiomorph, with(small, {"--from", "-3,-3,4", "--force"}), logs).exit_status, 0);
  EXPECT_NE(file_text(folder / "film" / "film.txt"), manifest);
}

// With equal ends there is no change of place or side to spread over the frames. The film must
// still be made, and each later frame must have the pixels of the first.
TEST(FilmCommand, EqualViewsMakeAStillFilm) {
  const auto folder = temp_folder("still");
  const auto logs = temp_folder("logs");
  const Ended made = run(kBiomorph,
                         {"--film", folder.string() + "/", "--formula", "4", "--from", "-1.5,-1.2,2.7", "--to",
                          "-1.5,-1.2,2.7", "--frames", "3", "--size", "48"},
                         logs);
  ASSERT_EQ(made.exit_status, 0) << made.standard_error;
  const auto first = testing_support::read_png((folder / "frame-000001.png").string());
  ASSERT_TRUE(first);
  for (const char* name : {"frame-000002.png", "frame-000003.png"}) {
    const auto frame = testing_support::read_png((folder / name).string());
    ASSERT_TRUE(frame) << name;
    EXPECT_TRUE(frame->pixels == first->pixels) << name;
  }
}

// A video is one file that is of no use half done, so an interrupted run must leave the folder
// empty, unlike a film of PNG frames, which keeps what it has. The log goes to another folder so
// that it does not count.
TEST(FilmCommand, CtrlCLeavesNoVideo) {
  const auto folder = temp_folder("out");
  const auto logs = temp_folder("logs");
  const auto error_file = logs / "stderr.log";
  const pid_t child =
      render_testing::start(kBiomorph,
                            {"--film", (folder / "film.mp4").string(), "--formula", "5", "--from", "-4,-3,6.1", "--to",
                             "-1,-1,1", "--frames", "400", "--size", "320x240", "--exact", "--threads", "2"},
                            error_file);
  // The temporary file shows that the film has begun.
  ASSERT_TRUE(render_testing::wait_until([&] { return !files_in(folder).empty(); }));
  // A little more time, so that the signal comes while frames are being made and not just as the
  // file is opened.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(child, SIGINT);
  const Ended ended = render_testing::finish(child, error_file, std::chrono::seconds(30));
  EXPECT_EQ(ended.signal, SIGINT) << ended.standard_error;
  // Neither the temporary file nor film.mp4 may be there once the program has ended.
  EXPECT_TRUE(files_in(folder).empty());
}

// Runs the program on a terminal of its own, since what it shows there is what this test is about,
// and reads back all that it prints.
TEST(FilmCommand, TheProgressBarCountsFramesOnATerminal) {
  const auto folder = temp_folder("out");
  int terminal = -1;
  // Forks with a new pseudo-terminal as the child's input, output and error. The parent gets the
  // other end in terminal.
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    std::vector<std::string> args = {kBiomorph,   "--film",    folder.string() + "/",
                                     "--formula", "1",         "--from",
                                     "-2,-2,4",   "--to",      "-1,-1,1",
                                     "--frames",  "40",        "--size",
                                     "64",        "--threads", "1"};
    std::vector<char*> argv;
    // By reference, so that the pointers lead into args itself and not into a copy that ends with
    // each pass. execv also needs the null pointer put at the end below.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit ends the child at once, so it cannot go on as a second
    // copy of the test program; the status 121 then fails the check for 0 in the parent.
    _exit(121);
  }
  // Also catches a failed fork, which gives -1.
  ASSERT_GT(child, 0);
  // Must come before finish: a terminal holds only so much unread output, and a child that fills
  // it would wait and never end.
  const std::string shown = render_testing::read_terminal(terminal);
  // The path stands for a log that is not there, since the output went to the terminal and is
  // already in shown.
  const Ended ended = render_testing::finish(child, folder / "none", std::chrono::seconds(60));
  EXPECT_EQ(ended.exit_status, 0);
  EXPECT_NE(shown.find("/40 frames"), std::string::npos) << shown;
  EXPECT_NE(shown.find("left"), std::string::npos) << shown;
}

}  // namespace

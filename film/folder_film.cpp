#include "film/folder_film.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "files/file_writing.h"
#include "files/output_file.h"
#include "files/quoted.h"
#include "film/frame_stream.h"
#include "film/manifest.h"
#include "film/progress_sink.h"
#include "render/png_stream.h"
#include "render/row_pipeline.h"
#include "render/stop_signals.h"
#include "render/worker_threads.h"

namespace film {
namespace {

using files::quoted;
using Clock = std::chrono::steady_clock;

constexpr auto kLockDeadline = std::chrono::seconds(30);

std::string folder_path(const std::string& out) {
  std::string folder = out;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The path as a shell takes it: bare when it is plain, in single quotes otherwise.
std::string shell_word(const std::string& text) {
  bool plain = !text.empty();
  for (const char c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::strchr("_./,:+=@%-", c) != nullptr;
    plain = plain && safe;
  }
  if (plain) return text;
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      // A line of the manifest is one line: control characters are written as ?.
      word += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
  }
  return word + "'";
}

// The whole of a file, or nothing when it is not there or cannot be read.
std::optional<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return all.str();
}

// Whether the folder holds any frame-NNNNNN.png.
bool holds_frames(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind("frame-", 0) == 0 && name.size() > 10 && name.compare(name.size() - 4, 4, ".png") == 0) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// The folder's lock, held while the manifest is read and written, so that processes
// making the frames of one film into one folder take turns at it.
class FolderLock {
 public:
  ~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool take(const std::string& folder, std::string& error) {
    m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    const auto deadline = Clock::now() + kLockDeadline;
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() > deadline) {
        error = errno == EWOULDBLOCK ? "another process held the folder's lock for 30 seconds" : std::strerror(errno);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  int m_fd = -1;
};

// The manifest as this process knows it. Saving merges in the hashes that other
// processes wrote meanwhile for the frames this one does not make.
class ManifestKeeper {
 public:
  ManifestKeeper(std::string folder, Manifest manifest)
      : m_folder(std::move(folder)),
        m_path(files::join_path(m_folder, kManifestName)),
        m_manifest(std::move(manifest)),
        m_mine(m_manifest.views.size(), false) {}

  const Manifest& manifest() const { return m_manifest; }
  void make(long number) {
    m_mine[static_cast<std::size_t>(number - 1)] = true;
    m_manifest.hashes[static_cast<std::size_t>(number - 1)].clear();
  }
  void written(long number, std::string hash) {
    m_manifest.hashes[static_cast<std::size_t>(number - 1)] = std::move(hash);
  }

  bool save(std::string& error) {
    const Clock::time_point start = Clock::now();
    FolderLock lock;
    if (!lock.take(m_folder, error)) {
      error = "cannot write " + quoted(m_path) + ": " + error;
      return false;
    }
    if (const std::optional<std::string> text = read_whole(m_path)) {
      const std::optional<Manifest> there = parse_manifest(*text);
      if (there && there->same_film(m_manifest)) {
        for (std::size_t i = 0; i < m_mine.size(); ++i) {
          if (!m_mine[i]) m_manifest.hashes[i] = there->hashes[i];
        }
      }
    }
    if (!files::write_file_replacing(m_path, manifest_text(m_manifest), error)) return false;
    m_saved = Clock::now();
    // A long manifest (a film of many frames) is saved less often.
    m_interval = std::max<Clock::duration>(std::chrono::milliseconds(500), (m_saved - start) * 20);
    return true;
  }
  bool save_now_and_then(std::string& error) { return Clock::now() - m_saved < m_interval || save(error); }

 private:
  std::string m_folder;
  std::string m_path;
  Manifest m_manifest;
  std::vector<bool> m_mine;
  Clock::time_point m_saved{};
  Clock::duration m_interval{};
};

// Writes one frame's PNG file from its rows, under a temporary name until complete,
// and gives its hash.
class FrameWriter {
 public:
  FrameWriter(const Request& film, const render::Plotter& plotter, const std::string& folder)
      : m_film(film), m_plotter(plotter), m_folder(folder) {}

  bool begin(long number, std::string& error) {
    const render::Request picture = frame_request(m_film, number);
    m_path = files::join_path(m_folder, frame_file_name(number));
    if (!m_file.open(m_path, true, error)) return false;
    std::vector<files::PngText> texts = render::text_chunks(picture, m_plotter);
    texts.push_back({"Frame", std::to_string(number)});
    texts.push_back({"Of", std::to_string(m_film.frames)});
    m_png = std::make_unique<render::PngStream>();
    m_samples_per_row = static_cast<long>(picture.width) * picture.supersample * picture.supersample;
    if (m_png->start(m_file.stream(), picture.width, picture.height, render::pixel_format(picture), texts, error)) {
      return true;
    }
    error = "cannot write " + quoted(m_path) + ": " + error;
    return false;
  }
  bool write_row(const std::uint8_t* row, std::string& error) {
    if (m_png->write_row(row, m_samples_per_row, error)) return true;
    error = "cannot write " + quoted(m_path) + ": " + error;
    return false;
  }
  // The file's hash once it is in place; empty with `error` set when it could not be.
  std::string end(std::string& error) {
    m_png.reset();
    if (!m_file.commit(error)) return {};
    std::string hash = file_sha256(m_path);
    if (hash.empty()) error = "cannot read " + quoted(m_path) + " back";
    return hash;
  }
  // Removes the frame not yet complete.
  void discard() {
    m_png.reset();
    m_file.discard();
  }

 private:
  const Request& m_film;
  const render::Plotter& m_plotter;
  const std::string& m_folder;
  std::string m_path;
  files::OutputFile m_file;
  std::unique_ptr<render::PngStream> m_png;
  long m_samples_per_row = 0;
};

// Whole frames encoded on threads of their own, so that quick formulas are not held to
// the pace of one PNG encoder: the calling thread copies each frame's rows into a free
// buffer and hands it on. A few frames are held at a time.
class FrameEncoders {
 public:
  using Written = std::function<void(long number, std::string hash)>;

  FrameEncoders(int encoders, std::size_t frame_bytes, std::size_t row_bytes, const Request& film,
                const render::Plotter& plotter, const std::string& folder, Written written)
      : m_row_bytes(row_bytes), m_buffers(static_cast<std::size_t>(encoders) * 2), m_written(std::move(written)) {
    for (Buffer& buffer : m_buffers) buffer.bytes.resize(frame_bytes);
    std::string reason;
    m_threads = render::start_threads(
        encoders, [this, &film, &plotter, &folder] { encode_frames(FrameWriter(film, plotter, folder)); }, reason);
  }
  ~FrameEncoders() { stop(); }

  // Whether any encoder thread could start (the system may refuse them).
  bool started() const { return !m_threads.empty(); }

  // The buffer for the next frame, once one is free; null with `error` set when an
  // encoder failed or the work is to stop.
  std::uint8_t* next_buffer(const std::atomic<bool>& stop_now, std::string& error) {
    std::unique_lock lock(m_mutex);
    for (;;) {
      if (!m_error.empty()) {
        error = m_error;
        return nullptr;
      }
      if (stop_now.load()) return nullptr;
      for (std::size_t i = 0; i < m_buffers.size(); ++i) {
        if (m_buffers[i].state == State::free) {
          m_filling = i;
          m_buffers[i].state = State::filling;
          return m_buffers[i].bytes.data();
        }
      }
      m_changed.wait_for(lock, std::chrono::milliseconds(100));
    }
  }
  // The buffer filled last holds frame `number`.
  void submit(long number) {
    {
      std::lock_guard lock(m_mutex);
      m_buffers[m_filling].number = number;
      m_buffers[m_filling].state = State::filled;
      m_queue.push_back(m_filling);
    }
    m_changed.notify_all();
  }
  // Waits until every frame handed on is written; false with `error` set when one was not.
  bool finish(std::string& error) {
    {
      std::unique_lock lock(m_mutex);
      while (m_error.empty() && std::any_of(m_buffers.begin(), m_buffers.end(), [](const Buffer& b) {
               return b.state == State::filled || b.state == State::encoding;
             })) {
        m_changed.wait_for(lock, std::chrono::milliseconds(100));
      }
      error = m_error;
    }
    stop();
    return error.empty();
  }
  // Ends the encoders after the frames they are writing; frames not begun are dropped.
  void stop() {
    {
      std::lock_guard lock(m_mutex);
      m_ending = true;
      for (const std::size_t slot : m_queue) m_buffers[slot].state = State::free;
      m_queue.clear();
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads) {
      if (thread.joinable()) thread.join();
    }
  }
  std::size_t row_bytes() const { return m_row_bytes; }

 private:
  enum class State { free, filling, filled, encoding };
  struct Buffer {
    std::vector<std::uint8_t> bytes;
    State state = State::free;
    long number = 0;
  };

  void encode_frames(FrameWriter writer) {
    for (;;) {
      std::size_t slot = 0;
      {
        std::unique_lock lock(m_mutex);
        while (!m_ending && m_queue.empty()) m_changed.wait_for(lock, std::chrono::milliseconds(100));
        if (m_queue.empty()) return;
        slot = m_queue.front();
        m_queue.pop_front();
        m_buffers[slot].state = State::encoding;
      }
      Buffer& buffer = m_buffers[slot];
      std::string error;
      std::string hash;
      if (writer.begin(buffer.number, error)) {
        const std::size_t rows = buffer.bytes.size() / m_row_bytes;
        bool written = true;
        for (std::size_t row = 0; row < rows && written; ++row) {
          written = writer.write_row(&buffer.bytes[row * m_row_bytes], error);
        }
        if (written) hash = writer.end(error);
      }
      if (hash.empty()) writer.discard();
      {
        std::lock_guard lock(m_mutex);
        if (!hash.empty()) {
          m_written(buffer.number, std::move(hash));
        } else if (m_error.empty()) {
          m_error = error;
        }
        buffer.state = State::free;
      }
      m_changed.notify_all();
    }
  }

  const std::size_t m_row_bytes;
  std::vector<Buffer> m_buffers;
  std::deque<std::size_t> m_queue;
  std::size_t m_filling = 0;
  Written m_written;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_ending = false;
  std::string m_error;
  std::vector<std::thread> m_threads;
};

// Writes each frame as it comes into its PNG file, on the calling thread or, for
// frames small enough to hold a few of, on encoder threads, and puts its hash into the
// manifest.
class FolderSink : public FrameSink {
 public:
  FolderSink(const Request& film, const render::Plotter& plotter, std::string folder, const std::vector<long>& numbers,
             ManifestKeeper& keeper)
      : m_folder(std::move(folder)), m_numbers(numbers), m_keeper(keeper), m_writer(film, plotter, m_folder) {
    const render::Request picture = frame_request(film, 1);
    const std::size_t row_bytes = render::PngStream::row_bytes(picture.width, render::pixel_format(picture));
    const std::size_t frame_bytes = row_bytes * static_cast<std::size_t>(picture.height);
    const int encoders = std::clamp(render::thread_count(picture) / 4, 1, 8);
    if (encoders > 1 && numbers.size() > 1 && frame_bytes * static_cast<std::size_t>(encoders) * 2 <= kHeldBytes) {
      m_encoders = std::make_unique<FrameEncoders>(encoders, frame_bytes, row_bytes, film, plotter, m_folder,
                                                   [this](long number, std::string hash) {
                                                     std::lock_guard lock(m_manifest_mutex);
                                                     m_keeper.written(number, std::move(hash));
                                                   });
      if (!m_encoders->started()) m_encoders.reset();  // then on the calling thread
    }
  }

  bool begin_frame(long index, std::string& error) override {
    const long number = m_numbers[static_cast<std::size_t>(index)];
    if (!m_encoders) return m_writer.begin(number, error);
    m_row = m_encoders->next_buffer(render::StopSignals::flag(), error);
    return m_row != nullptr;
  }
  bool write_row(const std::uint8_t* row, std::string& error) override {
    if (!m_encoders) return m_writer.write_row(row, error);
    std::copy(row, row + m_encoders->row_bytes(), m_row);
    m_row += m_encoders->row_bytes();
    return true;
  }
  bool end_frame(long index, std::string& error) override {
    const long number = m_numbers[static_cast<std::size_t>(index)];
    if (m_encoders) {
      m_encoders->submit(number);
    } else {
      std::string hash = m_writer.end(error);
      if (hash.empty()) return false;
      m_keeper.written(number, std::move(hash));
    }
    std::lock_guard lock(m_manifest_mutex);
    return m_keeper.save_now_and_then(error);
  }
  // Waits for the frames still being written; false with `error` set when one was not.
  bool finish(std::string& error) { return !m_encoders || m_encoders->finish(error); }
  // Removes the frame not yet complete (the encoders finish the frames they are writing).
  void discard() {
    if (m_encoders) m_encoders->stop();
    m_writer.discard();
  }
  // Saves the manifest, with every frame written so far.
  bool save(std::string& error) {
    std::lock_guard lock(m_manifest_mutex);
    return m_keeper.save(error);
  }

 private:
  // At most this much is held in frames waiting for their encoder.
  static constexpr std::size_t kHeldBytes = std::size_t{256} << 20;

  const std::string m_folder;
  const std::vector<long>& m_numbers;
  ManifestKeeper& m_keeper;
  FrameWriter m_writer;
  std::mutex m_manifest_mutex;  // before the encoders, which take it until they end
  std::unique_ptr<FrameEncoders> m_encoders;
  std::uint8_t* m_row = nullptr;
};

// The manifest of this film as it starts, before anything is known of the folder.
Manifest new_manifest(const Request& film, const render::Plotter& plotter) {
  Manifest manifest;
  manifest.film = film_command(film, plotter);
  manifest.out = shell_word(film.out);
  manifest.views.reserve(static_cast<std::size_t>(film.frames));
  for (long number = 1; number <= film.frames; ++number) {
    const render::Request picture = frame_request(film, number);
    manifest.views.push_back(view_text({picture.origin_x, picture.origin_y, picture.side}));
  }
  manifest.hashes.resize(manifest.views.size());
  return manifest;
}

// Takes the hashes (and the command's --film part, so that the file stays the same)
// from the folder's film.txt when it is of the same film. False with `error` set when
// the folder holds something else, which only --force replaces.
bool take_over_folder(const std::string& folder, bool there, bool force, Manifest& manifest, std::string& error) {
  if (!there) return true;
  const std::optional<std::string> text = read_whole(files::join_path(folder, kManifestName));
  if (text) {
    const std::optional<Manifest> old = parse_manifest(*text);
    if (old && old->same_film(manifest)) {
      manifest.hashes = old->hashes;
      manifest.out = old->out;
      return true;
    }
    error = quoted(folder) + " holds another film (its " + kManifestName +
            " is not this film's; --force makes this one there)";
  } else if (holds_frames(folder)) {
    error = quoted(folder) + " holds frames without a " + kManifestName + " (--force makes this film there)";
  } else {
    return true;
  }
  return force;
}

}  // namespace

bool folder_is_there(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int make_folder_film(const Request& film, const render::Plotter& plotter, render::StopSignals& signals) {
  const char* program = plotter.program;
  const auto fail = [&](int status, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return status;
  };
  const std::string folder = folder_path(film.out);
  struct stat info {};
  const bool there = ::stat(folder.c_str(), &info) == 0;
  if (there && !S_ISDIR(info.st_mode)) return fail(2, quoted(folder) + " is not a folder");
  const std::string writable = there ? folder : files::folder_of(folder);
  if (::access(writable.c_str(), W_OK | X_OK) != 0) {
    return fail(
        2, (there ? "cannot write into " : "cannot make the folder ") + quoted(folder) + ": " + std::strerror(errno));
  }
  std::string error;
  Manifest manifest = new_manifest(film, plotter);
  if (!take_over_folder(folder, there, film.picture.force, manifest, error)) return fail(2, error);
  if (!there && ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    return fail(2, "cannot make the folder " + quoted(folder) + ": " + std::strerror(errno));
  }

  // The frames to make: those of the range not already there with the hash the manifest gives.
  ManifestKeeper keeper(folder, std::move(manifest));
  std::vector<long> numbers;
  for (long number = film.first; number <= film.last; ++number) {
    const std::string& hash = keeper.manifest().hashes[static_cast<std::size_t>(number - 1)];
    if (!hash.empty() && file_sha256(files::join_path(folder, frame_file_name(number))) == hash) continue;
    keeper.make(number);
    numbers.push_back(number);
  }
  if (!keeper.save(error)) return fail(1, error);
  if (numbers.empty()) return 0;

  FolderSink sink(film, plotter, folder, numbers, keeper);
  ProgressSink progress(sink, film.picture.quiet, static_cast<long>(numbers.size()), film.picture.height);
  const auto frames = [&](long index) { return frame_request(film, numbers[static_cast<std::size_t>(index)]); };
  const bool complete =
      compute_frames(static_cast<long>(numbers.size()), frames, plotter, render::thread_count(film.picture), progress,
                     render::StopSignals::flag(), error);
  progress.finish();
  // Every frame computed is written (those in the encoders' hands too) unless the work stopped early.
  const bool finished = complete && sink.finish(error);
  if (!finished) sink.discard();
  std::string save_error;
  const bool saved = sink.save(save_error);
  if (!finished && render::StopSignals::flag().load()) signals.end_by_signal();
  if (!finished) return fail(1, error);
  if (!saved) return fail(1, save_error);
  // Complete: a signal that comes now cannot make the film a failure.
  signals.keep();
  return 0;
}

}  // namespace film

#include "display/window/window_display.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#if BIOMORPH_HAVE_X11
#include <X11/Xlib.h>
#endif

#include "display/screen_images.h"
#include "display/window/key_translation.h"
#include "files/file_writing.h"
#include "files/png.h"

namespace display {
namespace {

constexpr std::uint64_t kGraphicsWaitMs = 500;
constexpr int kPictureWidth = 320;  // the PC's picture on its monitor, 4:3
constexpr int kPictureHeight = 240;

std::string sdl_error(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// The desktop's scale: its dpi over 96, from the Xft.dpi setting that desktops set for
// their scaling, else from the X screen's own size in millimetres; 1 where neither says.
double desktop_scale() {
#if BIOMORPH_HAVE_X11
  ::Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return 1;
  double dpi = 0;
  if (const char* value = XGetDefault(x, "Xft", "dpi"); value != nullptr) dpi = std::atof(value);
  if (dpi <= 0) {
    const int screen = DefaultScreen(x);
    if (DisplayWidthMM(x, screen) > 0) dpi = DisplayWidth(x, screen) * 25.4 / DisplayWidthMM(x, screen);
  }
  XCloseDisplay(x);
  return dpi > 0 ? std::clamp(dpi / 96.0, 1.0, 8.0) : 1;
#else
  return 1;
#endif
}

}  // namespace

WindowSizes choose_window_sizes(double desktop_scale, WindowSize usable, std::optional<WindowSize> remembered) {
  const int whole_scale = std::max(1, static_cast<int>(desktop_scale + 0.25));
  WindowSizes sizes;
  sizes.minimum = {kPictureWidth * whole_scale, kPictureHeight * whole_scale};
  if (usable.width > 0 && usable.height > 0) {
    sizes.minimum.width = std::min(sizes.minimum.width, usable.width);
    sizes.minimum.height = std::min(sizes.minimum.height, usable.height);
  }
  const auto fits = [&](WindowSize size) {
    return usable.width <= 0 || usable.height <= 0 || (size.width <= usable.width && size.height <= usable.height);
  };
  if (remembered && remembered->width >= sizes.minimum.width && remembered->height >= sizes.minimum.height &&
      fits(*remembered)) {
    sizes.start = *remembered;
    return sizes;
  }
  int multiple = std::max(1, static_cast<int>(kStartWidth / kPictureWidth * desktop_scale + 0.25));
  const auto opening = [](int m) { return WindowSize{kPictureWidth * m, kPictureHeight * m}; };
  while (multiple > 1 && !fits(opening(multiple))) --multiple;
  sizes.start = opening(multiple);
  return sizes;
}

std::optional<WindowSize> read_window_size(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return std::nullopt;
  WindowSize size;
  const bool read = std::fscanf(file, "%d %d", &size.width, &size.height) == 2;
  std::fclose(file);
  if (!read || size.width <= 0 || size.height <= 0 || size.width > 100000 || size.height > 100000) return std::nullopt;
  return size;
}

bool is_desktop_driver(const char* driver_name) {
  return driver_name != nullptr && (std::strcmp(driver_name, "x11") == 0 || std::strcmp(driver_name, "wayland") == 0);
}

std::unique_ptr<WindowDisplay> WindowDisplay::open(WindowOptions options, std::string& error) {
  std::unique_ptr<WindowDisplay> display(new WindowDisplay(std::move(options)));
  if (!display->create(error)) return nullptr;
  return display;
}

namespace {

#if BIOMORPH_HAVE_X11
// The program's name for the one line said when the X server goes away. Xlib's handler
// takes no context, so it is kept here, set once before the handler is installed.
char g_program_name[64] = "biomorph";

// Xlib calls this when the connection to the X server is lost, and ends the process if
// it returns; the program ends here with its own message instead of Xlib's.
int on_lost_x_server(::Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : "";
  std::fprintf(stderr, "%s: lost the connection to the X display %s\n", g_program_name, name);
  std::fflush(stderr);
  ::_exit(1);
}

// Xlib's own handler ends the process on any protocol error. The one seen here is a
// message sent to the window just after it was closed and destroyed (BadWindow), which
// harms nothing: the window is gone and the program is ending through its input.
int on_x_protocol_error(::Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// Installed before SDL starts its video: SDL keeps the handler it finds, calls it from
// its own and puts it back when it closes the X connection, so these stay in force to
// the very end, the last requests of the closing included.
void end_when_the_x_server_goes(const std::string& program) {
  std::snprintf(g_program_name, sizeof g_program_name, "%s", program.c_str());
  XSetIOErrorHandler(on_lost_x_server);
  XSetErrorHandler(on_x_protocol_error);
}
#else
void end_when_the_x_server_goes(const std::string&) {}
#endif

}  // namespace

bool WindowDisplay::create(std::string& error) {
  // Ctrl-C in the terminal that started the program ends it the ordinary way; SDL
  // would otherwise turn it into a quietly ignored quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Drawn without OpenGL: a picture of 320 x 200 needs none, and a GL driver crashes
  // when the X server goes while it sets up, instead of letting Xlib say the display
  // was lost. The environment can still ask for another renderer.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  end_when_the_x_server_goes(m_options.title);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = sdl_error("cannot start the window display (SDL video)");
    return false;
  }
  m_video_started = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (m_options.require_desktop && !is_desktop_driver(driver)) {
    error = std::string("no desktop to open a window on (SDL's video driver is '") + (driver ? driver : "none") +
            "', which shows nothing)";
    release();
    return false;
  }
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {};
  const WindowSizes sizes = choose_window_sizes(m_options.require_desktop ? desktop_scale() : 1.0,
                                                {usable.w, usable.h}, read_window_size(m_options.size_file));
  m_window = SDL_CreateWindow(m_options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              sizes.start.width, sizes.start.height, SDL_WINDOW_RESIZABLE);
  if (m_window == nullptr) {
    error = sdl_error("cannot open the window");
    release();
    return false;
  }
  SDL_SetWindowMinimumSize(m_window, sizes.minimum.width, sizes.minimum.height);
  m_renderer = SDL_CreateRenderer(m_window, -1, 0);
  if (m_renderer == nullptr) {
    error = sdl_error("cannot draw in the window");
    release();
    return false;
  }
  m_text_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     kTextFrameWidth, kTextFrameHeight);
  m_graphics_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         pc::kGraphicsWidth, pc::kGraphicsHeight);
  if (m_text_texture == nullptr || m_graphics_texture == nullptr) {
    error = sdl_error("cannot draw in the window");
    release();
    return false;
  }
  SDL_StartTextInput();
  return true;
}

WindowDisplay::~WindowDisplay() { release(); }

void WindowDisplay::destroy_window() {
  if (m_text_texture != nullptr) SDL_DestroyTexture(m_text_texture);
  if (m_graphics_texture != nullptr) SDL_DestroyTexture(m_graphics_texture);
  if (m_renderer != nullptr) SDL_DestroyRenderer(m_renderer);
  if (m_window != nullptr) SDL_DestroyWindow(m_window);
  m_text_texture = m_graphics_texture = nullptr;
  m_renderer = nullptr;
  m_window = nullptr;
}

void WindowDisplay::release() {
  destroy_window();
  if (m_video_started) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    m_video_started = false;
  }
}

void WindowDisplay::shut_down(const pc::Screens& /*screens*/) {
  if (m_shut_down) return;
  m_shut_down = true;
  remember_size();
  release();
  m_pointing.say_render_commands();
}

void WindowDisplay::remember_size() {
  if (m_window == nullptr || m_options.size_file.empty()) return;
  if ((SDL_GetWindowFlags(m_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(m_window, &width, &height);
  if (width <= 0 || height <= 0) return;
  // A size that cannot be kept is no failure of the session: the next window opens at
  // the usual size.
  std::error_code ignored;
  std::filesystem::create_directories(files::folder_of(m_options.size_file), ignored);
  std::string why;
  files::write_file_replacing(m_options.size_file, std::to_string(width) + " " + std::to_string(height) + "\n", why);
}

void WindowDisplay::mode_changed(const pc::Screens& /*screens*/) {
  m_needs_redraw = true;
  if (m_title_noted && m_window != nullptr) {
    SDL_SetWindowTitle(m_window, m_options.title.c_str());
    m_title_noted = false;
  }
  m_pointing.mode_changed(m_window);
}

void WindowDisplay::service(const pc::Screens& screens, pc::Keyboard& keyboard) {
  m_calls_since_clock = 0;
  if (m_closed || m_shut_down) return;
  const std::uint64_t now = SDL_GetTicks64();
  if (now - m_last_service_ms < kFrameIntervalMs) return;
  m_last_service_ms = now;
  pump_events(screens, keyboard);
  if (!m_closed) present_if_needed(screens, now);
}

void WindowDisplay::wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) {
  m_pointing.program_waits(keyboard);
  for (;;) {
    if (m_closed || m_shut_down) {
      keyboard.end_input();
      return;
    }
    const std::uint64_t now = SDL_GetTicks64();
    present_if_needed(screens, now);
    pump_events(screens, keyboard);
    if (keyboard.has_key() || keyboard.break_pending() || keyboard.input_ended()) return;
    // Sleep until an event comes or the cursor's blink is due.
    const std::uint64_t wait_ms = screens.mode() == pc::VideoMode::text
                                      ? kBlinkHalfPeriodMs - SDL_GetTicks64() % kBlinkHalfPeriodMs
                                      : kGraphicsWaitMs;
    SDL_WaitEventTimeout(nullptr, static_cast<int>(wait_ms));
  }
}

void WindowDisplay::pump_events(const pc::Screens& screens, pc::Keyboard& keyboard) {
  SDL_Event event;
  while (!m_closed && SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: close_window(keyboard); break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_window(keyboard);
        else m_needs_redraw = true;  // shown, exposed, resized: draw again
        break;
      case SDL_KEYDOWN: handle_key_down(screens, keyboard, event.key); break;
      case SDL_TEXTINPUT:
        for (std::uint8_t code : translate_text(event.text.text)) {
          keyboard.push(code);
          m_pointing.person_typed();
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET: m_needs_redraw = true; break;
      default:
        if (m_pointing.handle(event, m_window, keyboard)) m_needs_redraw = true;
        break;
    }
  }
}

void WindowDisplay::handle_key_down(const pc::Screens& screens, pc::Keyboard& keyboard,
                                    const SDL_KeyboardEvent& key) {
  const KeyAction action = translate_key_down(key.keysym.sym, key.keysym.mod);
  switch (action.kind) {
    case KeyAction::Kind::key:
      keyboard.push(action.key);
      m_pointing.person_typed();
      break;
    case KeyAction::Kind::toggle_full_screen:
      if (key.repeat == 0) {
        const bool full = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        m_needs_redraw = true;
      }
      break;
    case KeyAction::Kind::print_screen:
      if (key.repeat == 0) print_screen(screens);
      break;
    case KeyAction::Kind::none: break;
  }
}

void WindowDisplay::present_if_needed(const pc::Screens& screens, std::uint64_t now_ms) {
  const bool cursor_lit = screens.mode() == pc::VideoMode::text && (now_ms / kBlinkHalfPeriodMs) % 2 == 0;
  if (!m_needs_redraw && screens.revision() == m_shown_revision && cursor_lit == m_shown_cursor_lit) return;
  if (!draw(screens, cursor_lit)) return;
  SDL_RenderPresent(m_renderer);
  m_needs_redraw = false;
  m_shown_revision = screens.revision();
  m_shown_cursor_lit = cursor_lit;
}

bool WindowDisplay::draw(const pc::Screens& screens, bool cursor_lit) {
  if (m_renderer == nullptr) return false;
  compose_frame(screens, cursor_lit, m_frame);
  SDL_Texture* texture = m_frame.width == kTextFrameWidth ? m_text_texture : m_graphics_texture;
  if (SDL_UpdateTexture(texture, nullptr, m_frame.argb.data(), m_frame.width * 4) != 0) return false;
  // Both screens fill the PC monitor's 4:3 picture: 640 x 200 to 640 x 480, 320 x 200
  // to 320 x 240; SDL scales that to the window and letterboxes the rest.
  SDL_RenderSetLogicalSize(m_renderer, m_frame.width, m_frame.width * 3 / 4);
  SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
  SDL_RenderClear(m_renderer);
  SDL_RenderCopy(m_renderer, texture, nullptr, nullptr);
  if (screens.mode() == pc::VideoMode::graphics) m_pointing.draw_box(m_renderer);
  return true;
}

bool WindowDisplay::capture(const pc::Screens& screens, WindowFrame& out, std::string& error) {
  if (!draw(screens, false)) {
    error = sdl_error("cannot draw the screen");
    return false;
  }
  // Without the logical size the viewport is the whole window, letterbox included.
  int width = 0;
  int height = 0;
  SDL_RenderSetLogicalSize(m_renderer, 0, 0);
  SDL_RenderSetViewport(m_renderer, nullptr);
  SDL_GetRendererOutputSize(m_renderer, &width, &height);
  out.width = width;
  out.height = height;
  out.argb.assign(static_cast<std::size_t>(width * height), 0);
  const int result = SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.argb.data(), width * 4);
  m_needs_redraw = true;
  if (result != 0) {
    error = sdl_error("cannot read the window back");
    return false;
  }
  return true;
}

void WindowDisplay::print_screen(const pc::Screens& screens) {
  std::string why;
  const std::vector<std::uint8_t> bytes = files::encode_png(screen_image(screens), {}, why);
  std::optional<std::string> saved;
  if (!bytes.empty()) {
    saved = m_screen_files.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why);
  }
  // The title tells at once, since the window shows no messages of its own.
  const std::string title =
      m_options.title + (saved ? " - PrtSc: saved " + *saved : " - PrtSc: cannot save the screen");
  SDL_SetWindowTitle(m_window, title.c_str());
  m_title_noted = saved.has_value();
  if (!saved && m_error.empty()) m_error = "cannot save the screen: " + why;
}

void WindowDisplay::report_failure(const std::string& message) {
  if (m_window == nullptr) return;
  m_title_noted = false;  // a failure stays in the title
  const std::string title = m_options.title + " - " + message;
  SDL_SetWindowTitle(m_window, title.c_str());
}

void WindowDisplay::close_window(pc::Keyboard& keyboard) {
  // Closing the window is the end of the input: the dialogue ends as if the user had
  // declined to go on. The window goes at once; SDL's video stops at shut_down.
  remember_size();
  m_closed = true;
  keyboard.end_input();
  destroy_window();
}

}  // namespace display

// The window display in-process, on SDL's dummy video driver: keys pushed as SDL events reach the program as PC codes,
// and the window's pixels show the screen at the 4:3 shape, letterboxed.
#include "display/window/window_display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "display/window/window_factory.h"
#include "pc/machine.h"
#include "png_reading.h"

namespace display {
namespace {

namespace fs = std::filesystem;

// Every test here runs on the dummy driver, whatever desktop the tests are started on.
// (An environment variable, since SDL_Quit forgets hints.)
class DummyVideo : public ::testing::Environment {
 public:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};
const auto* const kDummyVideo = ::testing::AddGlobalTestEnvironment(new DummyVideo);

void push_text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void push_key(SDL_Keycode key, std::uint16_t modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  event.key.keysym.mod = modifiers;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class WindowDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = fs::temp_directory_path() /
               ("window-test-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    WindowOptions options;
    options.title = "window test";
    options.snapshot_folder = m_folder.string();
    options.require_desktop = false;
    std::string error;
    m_display = WindowDisplay::open(options, error);
    ASSERT_NE(m_display, nullptr) << error;
    m_machine = std::make_unique<pc::Machine>(*m_display);
  }
  void TearDown() override {
    if (m_machine) m_display->shut_down(m_machine->screens());
    fs::remove_all(m_folder);
  }

  void start_graphics() {
    std::int16_t driver = 1;
    std::int16_t mode = 1;
    m_machine->initgraph(&driver, &mode, "");
  }

  WindowFrame capture() {
    WindowFrame frame;
    std::string error;
    EXPECT_TRUE(m_display->capture(m_machine->screens(), frame, error)) << error;
    return frame;
  }

  fs::path m_folder;
  std::unique_ptr<WindowDisplay> m_display;
  std::unique_ptr<pc::Machine> m_machine;
};

TEST_F(WindowDisplayTest, KeyEventsArriveAsPcCodesOnePerKeyPress) {
  // A typed letter comes as a key-down and its text: only the text gives the code.
  push_key(SDLK_a);
  push_text("a");
  push_key(SDLK_F1);
  push_key(SDLK_RETURN);
  push_text("\xC3\xA9");  // é
  push_key(SDLK_b, KMOD_LCTRL);
  push_key(SDLK_KP_8);  // NumLock off: Up
  push_key(SDLK_LSHIFT, KMOD_LSHIFT);
  push_key(SDLK_DELETE, KMOD_LCTRL);
  const int expected[] = {'a', 0, 0x3B, 13, 0x82, 2, 0, 0x48, 0, 0x93};
  for (int code : expected) EXPECT_EQ(m_machine->getch(), code);
  EXPECT_FALSE(m_machine->keyboard().has_key());
}

TEST_F(WindowDisplayTest, KeyTestsPickUpKeysTypedWhileTheProgramDraws) {
  start_graphics();
  push_text("x");
  // The events are pumped every few hundred key tests, once a frame's time has gone.
  const std::uint64_t give_up = SDL_GetTicks64() + 5000;
  std::uint64_t tests = 0;
  while (!m_machine->kbhit() && SDL_GetTicks64() < give_up) ++tests;
  ASSERT_TRUE(m_machine->kbhit()) << "no key after " << tests << " key tests";
  EXPECT_GT(tests, 100u) << "the events should not be pumped at every key test";
  EXPECT_EQ(m_machine->getch(), 'x');
}

TEST_F(WindowDisplayTest, CtrlCIsTheBreakKey) {
  push_key(SDLK_c, KMOD_LCTRL);
  m_display->wait_for_key(m_machine->screens(), m_machine->keyboard());
  EXPECT_TRUE(m_machine->keyboard().break_pending());
  EXPECT_FALSE(m_machine->keyboard().has_key());
}

TEST_F(WindowDisplayTest, ClosingTheWindowEndsTheInput) {
  push_text("q");
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_EQ(m_machine->getch(), 'q');
  EXPECT_EQ(m_machine->getch(), -1);
  EXPECT_TRUE(m_machine->keyboard().input_ended());
  EXPECT_TRUE(m_display->closed());
  EXPECT_EQ(m_display->window(), nullptr) << "the window goes at once";
  // Drawing goes on without a window until the program reaches its end.
  start_graphics();
  for (int i = 0; i < 10000; ++i) m_machine->putpixel(i % 320, 0, 1);
  EXPECT_EQ(m_machine->kbhit(), 0);
}

TEST_F(WindowDisplayTest, TheGraphicsScreenFillsTheWindowAtFourToThreeInItsFourColours) {
  start_graphics();
  struct Plot {
    int x, y, colour;
    std::uint32_t argb;
  };
  const Plot plots[] = {{0, 0, 1, 0xFF55FFFF},     {319, 0, 2, 0xFFFF55FF}, {0, 199, 3, 0xFFFFFFFF},
                        {319, 199, 1, 0xFF55FFFF}, {51, 149, 2, 0xFFFF55FF}, {200, 7, 0, 0xFF000000}};
  for (const Plot& p : plots) m_machine->putpixel(p.x, p.y, p.colour);

  struct Size {
    int width, height;
    int left, top, picture_width, picture_height;  // where the 4:3 picture lands
  };
  const Size sizes[] = {
      {kStartWidth, kStartHeight, 0, 0, 960, 720},
      {1200, 720, 120, 0, 960, 720},  // wider: black bars left and right
      {640, 800, 0, 160, 640, 480},   // taller: black bars above and below
  };
  for (const Size& size : sizes) {
    SCOPED_TRACE(testing::Message() << "window " << size.width << " x " << size.height);
    SDL_SetWindowSize(m_display->window(), size.width, size.height);
    const WindowFrame frame = capture();
    ASSERT_EQ(frame.width, size.width);
    ASSERT_EQ(frame.height, size.height);
    for (const Plot& p : plots) {
      SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
      // The middle of the block of window pixels that shows this PC pixel.
      const int wx = size.left + static_cast<int>((p.x + 0.5) * size.picture_width / 320);
      const int wy = size.top + static_cast<int>((p.y + 0.5) * size.picture_height / 200);
      EXPECT_EQ(frame.at(wx, wy), p.argb);
    }
    if (size.left > 0) {
      EXPECT_EQ(frame.at(0, size.height / 2), 0xFF000000u);
      EXPECT_EQ(frame.at(size.left - 1, 0), 0xFF000000u) << "the bar beside pixel 0,0 (cyan)";
      EXPECT_EQ(frame.at(size.left, 0), 0xFF55FFFFu);
    }
    if (size.top > 0) {
      EXPECT_EQ(frame.at(0, size.top - 1), 0xFF000000u) << "the bar above pixel 0,0 (cyan)";
      EXPECT_EQ(frame.at(0, size.top), 0xFF55FFFFu);
    }
    // Nearest-neighbour scaling: no colour other than the four.
    for (std::uint32_t pixel : frame.argb) {
      ASSERT_TRUE(pixel == 0xFF000000 || pixel == 0xFF55FFFF || pixel == 0xFFFF55FF || pixel == 0xFFFFFFFF)
          << std::hex << pixel;
    }
  }
}

TEST_F(WindowDisplayTest, TheTextScreenIsStretchedToTheSameShape) {
  m_machine->gotoxy(80, 25);
  m_machine->write("\xDB");  // a full block in the last cell (the cursor then scrolls the screen)
  m_machine->gotoxy(1, 1);
  m_machine->write("\xDB");
  const WindowFrame frame = capture();
  ASSERT_EQ(frame.width, 960);
  ASSERT_EQ(frame.height, 720);
  // 640 x 200 to 960 x 720: a cell is 12 x 28.8 window pixels.
  EXPECT_EQ(frame.at(0, 0), 0xFFAAAAAAu);
  EXPECT_EQ(frame.at(11, 28), 0xFFAAAAAAu);
  EXPECT_EQ(frame.at(12, 28), 0xFF000000u);
  EXPECT_EQ(frame.at(11, 29), 0xFF000000u);
  // The block written in the last cell scrolled up a row with the screen.
  EXPECT_EQ(frame.at(959 - 6, 720 - 29 - 14), 0xFFAAAAAAu);
  EXPECT_EQ(frame.at(959 - 6, 720 - 14), 0xFF000000u);
}

TEST_F(WindowDisplayTest, PrintScreenSavesTheScreenWithoutPassingTheKeyOn) {
  start_graphics();
  m_machine->putpixel(10, 20, 2);
  // A file from before is never replaced: the next free number is taken.
  const fs::path earlier = m_folder / "screen-0001.png";
  std::FILE* earlier_file = std::fopen(earlier.c_str(), "w");
  ASSERT_NE(earlier_file, nullptr);
  std::fclose(earlier_file);
  push_key(SDLK_PRINTSCREEN);
  push_text("k");
  EXPECT_EQ(m_machine->getch(), 'k');
  EXPECT_FALSE(m_machine->keyboard().has_key()) << "PrtSc went on to the program";
  EXPECT_EQ(fs::file_size(earlier), 0u);

  const auto saved = testing_support::read_png((m_folder / "screen-0002.png").string());
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->width, 320);
  ASSERT_EQ(saved->height, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint32_t expected = x == 10 && y == 20 ? 0xFF55FF : 0x000000;
      ASSERT_EQ(saved->pixels[static_cast<std::size_t>(y * 320 + x)], expected) << x << "," << y;
    }
  }
  EXPECT_NE(std::string(SDL_GetWindowTitle(m_display->window())).find("screen-0002.png"), std::string::npos);
  EXPECT_TRUE(m_display->failure().empty()) << m_display->failure();
  // The note leaves the title at the next screen.
  m_machine->restorecrtmode();
  EXPECT_EQ(std::string(SDL_GetWindowTitle(m_display->window())), "window test");
}

// A save that fails is told in the title at once, with its reason kept for the end,
// and the session goes on.
TEST_F(WindowDisplayTest, AFailedSaveIsToldInTheTitleAndTheSessionGoesOn) {
  fs::remove_all(m_folder);  // PrtSc has nowhere to write
  push_key(SDLK_PRINTSCREEN);
  push_text("k");
  EXPECT_EQ(m_machine->getch(), 'k');
  EXPECT_NE(std::string(SDL_GetWindowTitle(m_display->window())).find("cannot save"), std::string::npos)
      << SDL_GetWindowTitle(m_display->window());
  EXPECT_NE(m_display->failure().find("No such file or directory"), std::string::npos) << m_display->failure();

  m_display->report_failure("cannot save the picture: no room");
  EXPECT_NE(std::string(SDL_GetWindowTitle(m_display->window())).find("cannot save the picture: no room"),
            std::string::npos);
  push_text("z");
  EXPECT_EQ(m_machine->getch(), 'z');
}

TEST(WindowSizes, FollowTheDesktopsScaleFitItAndKeepTheLastSize) {
  struct Case {
    const char* name;
    double scale;
    WindowSize usable;
    std::optional<WindowSize> remembered;
    WindowSize start, minimum;
  };
  const Case cases[] = {
      {"96 dpi", 1.0, {1920, 1080}, std::nullopt, {960, 720}, {320, 240}},
      {"192 dpi on 3840 x 2160: a quarter of the screen's width", 2.0, {3840, 2160}, std::nullopt, {1920, 1440},
       {640, 480}},
      {"144 dpi: whole multiples of 320 x 240", 1.5, {2560, 1440}, std::nullopt, {1280, 960}, {320, 240}},
      {"a small screen: the largest multiple that fits", 1.0, {800, 600}, std::nullopt, {640, 480}, {320, 240}},
      {"usable area unknown", 1.0, {0, 0}, std::nullopt, {960, 720}, {320, 240}},
      {"the size kept from the last run", 1.0, {1920, 1080}, WindowSize{1200, 700}, {1200, 700}, {320, 240}},
      {"a kept size larger than the screen is not used", 1.0, {1280, 1024}, WindowSize{3000, 2000}, {960, 720},
       {320, 240}},
      {"a kept size below the minimum is not used", 2.0, {3840, 2160}, WindowSize{400, 300}, {1920, 1440}, {640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowSizes sizes = choose_window_sizes(c.scale, c.usable, c.remembered);
    EXPECT_EQ(sizes.start, c.start);
    EXPECT_EQ(sizes.minimum, c.minimum);
  }
}

TEST(WindowSizes, TheKeptSizeIsReadOnlyWhenItIsOne) {
  const fs::path folder = fs::temp_directory_path() / ("window-size-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const auto kept = [&](const std::string& text) {
    std::FILE* file = std::fopen((folder / "size").c_str(), "w");
    std::fputs(text.c_str(), file);
    std::fclose(file);
    return read_window_size((folder / "size").string());
  };
  EXPECT_EQ(kept("1000 800\n"), (WindowSize{1000, 800}));
  EXPECT_EQ(kept("1000\n"), std::nullopt);
  EXPECT_EQ(kept("-5 800\n"), std::nullopt);
  EXPECT_EQ(kept("wide tall"), std::nullopt);
  EXPECT_EQ(read_window_size((folder / "missing").string()), std::nullopt);
  EXPECT_EQ(read_window_size(""), std::nullopt);
  fs::remove_all(folder);
}

TEST_F(WindowDisplayTest, AltEnterTogglesFullScreenWithoutPassingTheKeyOn) {
  push_key(SDLK_RETURN, KMOD_LALT);
  push_text("1");
  EXPECT_EQ(m_machine->getch(), '1');
  EXPECT_FALSE(m_machine->keyboard().has_key());
  EXPECT_NE(SDL_GetWindowFlags(m_display->window()) & SDL_WINDOW_FULLSCREEN, 0u);
  push_key(SDLK_RETURN, KMOD_LALT);
  push_text("2");
  EXPECT_EQ(m_machine->getch(), '2');
  EXPECT_EQ(SDL_GetWindowFlags(m_display->window()) & SDL_WINDOW_FULLSCREEN, 0u);
}

// SDL falls back to drivers that show nothing when no desktop answers: the program
// must not take those for a desktop.
TEST(WindowFactory, ADriverThatShowsNothingIsNoDesktop) {
  const char* saved_display = std::getenv("DISPLAY");
  const std::string saved = saved_display ? saved_display : "";
  DisplayRequest request;

  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(desktop_available());
  MadeDisplay made = make_window_display(request);
  EXPECT_EQ(made.display, nullptr);
  EXPECT_EQ(made.failure.kind, DisplayFailure::Kind::cannot_start);
  EXPECT_NE(made.failure.message.find("DISPLAY"), std::string::npos) << made.failure.message;

  setenv("DISPLAY", ":0", 1);  // a desktop named, but SDL is held to its dummy driver
  EXPECT_FALSE(desktop_available());
  made = make_window_display(request);
  EXPECT_EQ(made.display, nullptr);
  EXPECT_NE(made.failure.message.find("dummy"), std::string::npos) << made.failure.message;

  if (saved_display) setenv("DISPLAY", saved.c_str(), 1);
  else unsetenv("DISPLAY");
}

}  // namespace
}  // namespace display

// One program of the web page (biomorph or radiolar, chosen at build time by
// WEB_PROGRAM_HEADER and WEB_PROGRAM_NAMESPACE): the functions that page.js calls to
// run a session, to type keys into it, and to take its picture and its key script.
#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/screen_files.h"
#include "pc/console.h"
#include "plot/picture.h"
#include "web/browser_keys.h"
#include "web/web_display.h"
#include WEB_PROGRAM_HEADER

namespace {

// How a session ended, as page.js reads it.
enum SessionEnd : int {
  kEnded = 0,              // the dialogue ended (an answer other than y, or the end of input)
  kBreakKey = 1,           // Ctrl-C or the Break button
  kGraphicsFailed = 2,     // graphics could not start
  kBadScript = 3,          // the link's key script is malformed: web_error() says why
};

// The page's one session: the display while a program runs, and what the last run left.
struct Session {
  std::unique_ptr<web::WebDisplay> display;
  std::vector<std::uint8_t> picture;  // the last picture that stood, as its file
  std::string script;                 // the keys delivered so far, as a key script
  std::string error;                  // why the link's key script was refused
  std::string picture_error;          // why the last picture has no file
};
Session& session() {
  static Session s;
  return s;
}

EM_JS(void, page_picture_stands, (), { Module.page.pictureStands(); });

// Keeps the file of every picture that stands, as --save would write it, for the
// page's "Save picture".
class PictureKeeper : public plot::PictureObserver {
 public:
  PictureKeeper(std::vector<std::uint8_t>& file, std::string& error) : m_file(file), m_error(error) {}
  void picture_stands(const plot::PictureInfo& info, const pc::GraphicsScreen& screen) override {
    m_error.clear();
    m_file = display::picture_png(info, screen, m_error);
    page_picture_stands();
  }

 private:
  std::vector<std::uint8_t>& m_file;
  std::string& m_error;
};

int run(keys::KeyScript replay) {
  Session& s = session();
  s.display = std::make_unique<web::WebDisplay>(std::move(replay));
  s.picture.clear();
  pc::Machine machine(*s.display);
  PictureKeeper keeper(s.picture, s.picture_error);
  plot::observe_pictures(&keeper);
  const std::optional<pc::EndReason> ended = run_dialogue(machine, WEB_PROGRAM_NAMESPACE::dialogue());
  const int end = !ended ? kEnded : *ended == pc::EndReason::break_key ? kBreakKey : kGraphicsFailed;
  s.display->shut_down(machine.screens());
  plot::observe_pictures(nullptr);
  s.script = s.display->keys().script();
  s.display.reset();
  return end;
}

}  // namespace

extern "C" {

// Runs one session; the key script `replay` (from a shared link, may be empty) is
// typed first. Returns a SessionEnd.
EMSCRIPTEN_KEEPALIVE int web_run(const char* replay) {
  Session& s = session();
  s.error.clear();
  s.script.clear();
  std::optional<keys::KeyScript> script = keys::KeyScript::parse(replay, s.error);
  if (!script) return kBadScript;
  return run(std::move(*script));
}

EMSCRIPTEN_KEEPALIVE const char* web_error() { return session().error.c_str(); }

// A keydown: `character` is the one character KeyboardEvent.key types, else 0;
// `modifiers` bit 0 Shift, 1 Ctrl, 2 Alt, 3 Meta. Returns 0 when the key is none of
// the PC's (the browser may have it), 1 when it went to the program, 2 for PrtSc.
EMSCRIPTEN_KEEPALIVE int web_key_down(const char* key, int character, int modifiers) {
  const web::KeyAction action = web::translate_key_down(
      key, static_cast<char32_t>(character),
      {(modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0, (modifiers & 8) != 0});
  if (action.kind == web::KeyAction::Kind::none) return 0;
  if (action.kind == web::KeyAction::Kind::print_screen) return 2;
  if (session().display) session().display->type(action.key);
  return 1;
}

// A character typed into the page's text field.
EMSCRIPTEN_KEEPALIVE void web_type_character(int character) {
  const auto code = web::translate_typed_character(static_cast<char32_t>(character));
  if (code && session().display) session().display->type(pc::character_key(*code));
}

EMSCRIPTEN_KEEPALIVE void web_break() {
  if (session().display) session().display->type(pc::Key::break_key());
}

// The keys typed so far in this session (or in the last one, after it ended).
EMSCRIPTEN_KEEPALIVE const char* web_script() {
  Session& s = session();
  if (s.display) s.script = s.display->keys().script();
  return s.script.c_str();
}

// The file of the last picture that stood; its length in *length (0: none, and then
// web_picture_error() says why when encoding failed).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_picture(int* length) {
  *length = static_cast<int>(session().picture.size());
  return session().picture.data();
}

EMSCRIPTEN_KEEPALIVE const char* web_picture_error() { return session().picture_error.c_str(); }

}  // extern "C"

// One program of the web page (biomorph or radiolar, chosen at build time by
// WEB_PROGRAM_HEADER and WEB_PROGRAM_NAMESPACE): the functions that page.js calls to
// run a session, to type keys into it, and to take its picture and its key script.
#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/paced_display.h"
#include "display/screen_files.h"
#include "explore/pointing.h"
#include "files/picture_texts.h"
#include "files/printable.h"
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
  std::size_t script_at_picture = 0;  // its length when the last picture stood
  bool picture_stood = false;
  std::string description;            // what the last picture shows, in words
  std::string error;                  // why the link's key script was refused
  std::string picture_error;          // why the last picture has no file
  std::unique_ptr<explore::Pointer> pointer;  // pointing at the picture that stands
  std::string pointer_text;                   // the last text handed to the page
  std::optional<app::Pace> pace;      // drawing as fast as it goes, or at this pace
};
Session& session() {
  static Session s;
  return s;
}

EM_JS(void, page_picture_stands, (), { Module.page.pictureStands(); });

// A picture in words, from the texts its file carries: "biomorph: Z <- Z^3 + C, origin
// -2 -2 (real, imaginary), side 4".
std::string describe(const plot::PictureInfo& info) {
  std::string title, origin, side;
  const std::vector<files::PngText> texts =
      files::picture_texts(info.program, info.method, info.origin_x, info.origin_y, info.side);
  for (const files::PngText& text : texts) {
    if (text.keyword == "Title") title = text.text;
    if (text.keyword == "Origin") origin = text.text;
    if (text.keyword == "Side") side = text.text;
  }
  return title + ", origin " + origin + " (real, imaginary), side " + side;
}

// A NUL in a link would cut its keys short where the page hands them over: it is
// refused, as the key script names a fault, by its line.
bool refuse_nul(std::string_view text, std::string& error) {
  const std::size_t at = text.find('\0');
  if (at == std::string_view::npos) return false;
  std::size_t line = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  error = "line " + std::to_string(line) + ": a NUL character, which no key types";
  return true;
}

// Types the keys of a pointer action, as the page's own keys, so that the link keeps them.
void type_pointer_keys(const std::string& keys) {
  for (const char key : keys) session().display->type(pc::character_key(static_cast<std::uint8_t>(key)));
}

// Keeps the file of every picture that stands, as --save would write it, for the
// page's "Save picture", tells the display's pace of each picture that starts, and
// tells the pointer when a picture starts and stands.
class PictureKeeper : public plot::PictureObserver {
 public:
  PictureKeeper(std::vector<std::uint8_t>& file, std::string& error, explore::Pointer& pointer)
      : m_file(file), m_error(error), m_pointer(pointer) {}
  void picture_starts(const plot::PictureInfo& info) override {
    session().display->picture_starts(info);
    m_pointer.picture_gone();
  }
  void picture_stands(const plot::PictureInfo& info, const pc::GraphicsScreen& screen) override {
    Session& s = session();
    m_error.clear();
    m_file = display::picture_png(info, screen, m_error);
    m_pointer.picture_stands(info);
    s.picture_stood = true;
    s.script_at_picture = s.display->keys().script().size();
    s.description = describe(info);
    page_picture_stands();
  }

 private:
  std::vector<std::uint8_t>& m_file;
  std::string& m_error;
  explore::Pointer& m_pointer;
};

explore::Limits program_limits() {
  const Dialogue& d = WEB_PROGRAM_NAMESPACE::dialogue();
  return {d.origin_lower, d.origin_upper, d.side_upper, WEB_PROGRAM_NAME, WEB_METHOD_OPTION};
}

// A key of the person's goes to the program: the picture, if one stands, is left.
void person_typed(const pc::Key& key) {
  Session& s = session();
  if (!s.display) return;
  s.display->type(key);
  s.pointer->picture_gone();
}

int run(keys::KeyScript replay) {
  Session& s = session();
  s.display = std::make_unique<web::WebDisplay>(std::move(replay));
  s.display->set_pace(s.pace);
  s.picture.clear();
  s.picture_stood = false;
  s.description.clear();
  pc::Machine machine(*s.display);
  s.pointer = std::make_unique<explore::Pointer>(program_limits());
  PictureKeeper keeper(s.picture, s.picture_error, *s.pointer);
  // A picture that stood is pointed at once the program waits on it; the view pointed
  // at while it was on its way is typed then.
  s.display->on_program_waits(
      [] { type_pointer_keys(session().pointer->program_waits(session().display->keys().keys_waiting())); });
  plot::observe_pictures(&keeper);
  const std::optional<pc::EndReason> ended = run_dialogue(machine, WEB_PROGRAM_NAMESPACE::dialogue());
  const int end = !ended ? kEnded : *ended == pc::EndReason::break_key ? kBreakKey : kGraphicsFailed;
  s.display->shut_down(machine.screens());
  plot::observe_pictures(nullptr);
  s.script = s.display->keys().script();
  // A link made after the end replays to the last picture, which then stands, and
  // leaves the answers that ended the program to whoever opens it.
  if (s.picture_stood) s.script.resize(s.script_at_picture);
  s.display.reset();
  return end;
}

}  // namespace

extern "C" {

// Runs one session; the key script `replay` of `length` bytes (from a shared link, may
// be empty) is typed first. Returns a SessionEnd.
EMSCRIPTEN_KEEPALIVE int web_run(const char* replay, int length) {
  Session& s = session();
  const std::string_view text(replay, static_cast<std::size_t>(length));
  s.error.clear();
  s.script.clear();
  std::optional<keys::KeyScript> script;
  if (!refuse_nul(text, s.error)) script = keys::KeyScript::parse(std::string(text), s.error);
  if (!script) {
    s.error = files::printable(s.error);
    return kBadScript;
  }
  return run(std::move(*script));
}

EMSCRIPTEN_KEEPALIVE const char* web_error() { return session().error.c_str(); }

// The pace from the next pixel on: "" as fast as it goes, else what --pace takes
// ("pc", or pixels a second). Returns 0, and keeps the pace, when `text` is no pace.
EMSCRIPTEN_KEEPALIVE int web_set_pace(const char* text) {
  Session& s = session();
  const std::string wanted(text);
  std::optional<app::Pace> pace;
  if (!wanted.empty()) {
    pace = app::parse_pace(wanted);
    if (!pace) return 0;
  }
  s.pace = pace;
  if (s.display) s.display->set_pace(pace);
  return 1;
}

// What the last picture that stood shows, in words ("" before the first).
EMSCRIPTEN_KEEPALIVE const char* web_picture_description() { return session().description.c_str(); }

// A keydown: `character` is the one character KeyboardEvent.key types, else 0;
// `modifiers` bit 0 Shift, 1 Ctrl, 2 Alt, 3 Meta. Returns 0 when the key is none of
// the PC's (the browser may have it), 1 when it went to the program, 2 for PrtSc,
// 3 for Esc, the way out of the screen.
EMSCRIPTEN_KEEPALIVE int web_key_down(const char* key, int character, int modifiers) {
  const web::KeyAction action = web::translate_key_down(
      key, static_cast<char32_t>(character),
      {(modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0, (modifiers & 8) != 0});
  if (action.kind == web::KeyAction::Kind::none) return 0;
  if (action.kind == web::KeyAction::Kind::print_screen) return 2;
  if (action.kind == web::KeyAction::Kind::leave) return 3;
  person_typed(action.key);
  return 1;
}

// A character typed into the page's text field.
EMSCRIPTEN_KEEPALIVE void web_type_character(int character) {
  const auto code = web::translate_typed_character(static_cast<char32_t>(character));
  if (code) person_typed(pc::character_key(*code));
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

// A pointer event on the PC's screen, at (x, y) in the graphics screen's pixels
// (320 x 200, fractions allowed): 0 down, 1 move, 2 up, 3 wheel or pinch in, 4 out,
// 5 back, 6 forward, 7 the drag given up. Returns 1 when it typed the keys of a new view, else 0: while
// the keys of one view are on their way, an action only replaces the view typed next.
EMSCRIPTEN_KEEPALIVE int web_pointer(int kind, double x, double y) {
  Session& s = session();
  if (!s.display || !s.pointer) return 0;
  explore::Pointer& pointer = *s.pointer;
  const explore::Point p{x, y};
  std::string keys;
  switch (kind) {
    case 0: pointer.press(p); break;
    case 1: pointer.move(p); break;
    case 2: keys = pointer.release(p); break;
    case 3: keys = pointer.wheel(p, true); break;
    case 4: keys = pointer.wheel(p, false); break;
    case 5: keys = pointer.back(); break;
    case 6: keys = pointer.forward(); break;
    case 7: pointer.cancel_drag(); break;
    default: break;
  }
  if (keys.empty()) return 0;
  type_pointer_keys(keys);
  return 1;
}

// Whether Back (5) or Forward (6) has a view to go to from the picture that stood last.
EMSCRIPTEN_KEEPALIVE int web_pointer_can(int kind) {
  Session& s = session();
  if (!s.pointer) return 0;
  const explore::History& history = s.pointer->history();
  if (kind == 5) return history.position() > 0 ? 1 : 0;
  if (kind == 6) return history.position() + 1 < history.views().size() ? 1 : 0;
  return 0;
}

// The box being dragged, on the graphics screen: left, top, right, bottom into `out`.
// Returns 0 when there is none.
EMSCRIPTEN_KEEPALIVE int web_pointer_box(double* out) {
  Session& s = session();
  if (!s.pointer) return 0;
  const std::optional<explore::Square> box = s.pointer->box();
  if (!box) return 0;
  out[0] = box->left;
  out[1] = box->top;
  out[2] = box->right;
  out[3] = box->bottom;
  return 1;
}

// The complex number under (x, y) while a picture stands; empty otherwise.
EMSCRIPTEN_KEEPALIVE const char* web_pointer_place(double x, double y) {
  Session& s = session();
  s.pointer_text = s.pointer ? s.pointer->coordinate({x, y}) : std::string();
  return s.pointer_text.c_str();
}

// The --render command of the last picture that stood; empty before the first.
EMSCRIPTEN_KEEPALIVE const char* web_render_command() {
  Session& s = session();
  s.pointer_text = s.pointer && s.pointer->has_shown() ? explore::render_command(s.pointer->shown(), s.pointer->limits())
                                                       : std::string();
  return s.pointer_text.c_str();
}

}  // extern "C"

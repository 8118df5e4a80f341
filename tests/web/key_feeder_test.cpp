#include "web/key_feeder.h"

#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

#include "display/headless/headless_display.h"
#include "pc/key_codes.h"
#include "pc/machine.h"

namespace {

std::vector<keys::ScriptItem> parse(const std::string& script) {
  std::vector<keys::ScriptItem> items;
  std::string error;
  EXPECT_TRUE(keys::parse_key_script(script, items, error)) << error;
  return items;
}

keys::KeyScript checked(const std::string& script) {
  std::string error;
  std::optional<keys::KeyScript> parsed = keys::KeyScript::parse(script, error);
  EXPECT_TRUE(parsed) << error;
  return parsed ? std::move(*parsed) : keys::KeyScript();
}

TEST(KeyScriptWriting, TheKeysOfAScriptAreWrittenBackInItsNotation) {
  struct Case {
    const char* script;
    const char* written;
  };
  const Case cases[] = {
      {"-2\r\n4\n", "-2\n4\n"},
      {"{lbrace}}", "{lbrace}}"},
      {"{f5}{UP}{pgdn}{del}{bksp}{tab}{esc}{enter}", "{F5}{Up}{PgDn}{Del}{Bksp}{Tab}{Esc}\n"},
      {"{after-polls 3}q{after-pixels 0}r", "{after-polls 3}q{after-pixels 1}r"},
      {"{after-polls 2}{after-pixels 5}q", "{after-polls 2}q"},  // the first timing times the key
      {"{snap a}x", "x"},
      {"\u00e9\u2591", "\u00e9\u2591"},
      {"a{Ctrl-C}b", "ab"},  // the break key ends a session; a link never holds one
      {"{shift-f6}{Ctrl-Left}{alt-ctrl-del}{CTRL-ENTER}{Shift-Up}", "{Shift-F6}{Ctrl-Left}{Alt-Del}{Ctrl-Enter}{Up}"},
      {"{alt-x}{Alt-1}{ALT-=}{Alt-0}", "{Alt-X}{Alt-1}{Alt-=}{Alt-0}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string written;
    for (const keys::TimedKey& key : keys::timed_keys(checked(c.script))) keys::append_to_script(written, key);
    EXPECT_EQ(written, c.written);
  }
}

TEST(KeyScriptWriting, KeysWithModifiersAreNamedAndOnlyTheBreakKeyIsLeftOut) {
  std::string written;
  EXPECT_TRUE(keys::append_to_script(written, {pc::extended_key(0x54)}));  // Shift-F1
  EXPECT_TRUE(keys::append_to_script(written, {pc::character_key(10)}));   // Ctrl-Enter
  EXPECT_FALSE(keys::append_to_script(written, {pc::Key::break_key()}));
  EXPECT_TRUE(keys::append_to_script(written, {pc::extended_key(0x2D)}));  // Alt-X
  EXPECT_EQ(written, "{Shift-F1}{Ctrl-Enter}{Alt-X}");
  // So does every code that Alt gives with a character.
  for (const char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789-=")) {
    const auto code = pc::alt_character(c);
    ASSERT_TRUE(code) << c;
    std::string text;
    ASSERT_TRUE(keys::write_key(*code, text)) << c;
    const std::vector<keys::ScriptItem> back = parse(text);
    ASSERT_EQ(back.size(), 1u) << text;
    EXPECT_EQ(back[0].key, pc::Key(*code)) << text;
  }
  // Every scan code the key table gives reads back as itself.
  for (int key = 0; key <= static_cast<int>(pc::NamedKey::escape); ++key) {
    for (int bits = 0; bits < 8; ++bits) {
      const auto code = pc::key_code(static_cast<pc::NamedKey>(key), {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0});
      if (!code) continue;
      const keys::ScriptItem item{keys::ScriptItem::Kind::key, *code, {}, 0};
      std::string text;
      ASSERT_TRUE(keys::write_key(item.key, text)) << key << " " << bits;
      const std::vector<keys::ScriptItem> back = parse(text);
      ASSERT_EQ(back.size(), 1u) << text;
      EXPECT_EQ(back[0].kind, item.kind) << text;
      EXPECT_EQ(back[0].key, item.key) << text;
    }
  }
}

// What the program does next, as the display sees it.
enum class Event { wait, poll, pixel };

// A program's run: waits for keys, key tests and pixels in the order a scan makes them.
std::vector<Event> program_events() {
  std::vector<Event> events;
  for (int round = 0; round < 6; ++round) {
    events.push_back(Event::wait);
    for (int i = 0; i < 9; ++i) {
      events.push_back(Event::poll);
      if (i % 3 == 2) events.push_back(Event::pixel);
    }
  }
  events.push_back(Event::wait);
  return events;
}

// The keys pushed at each event, as "event:code" items ("end" where the input ended).
template <class Display>
std::vector<std::string> deliveries(Display& display, pc::Keyboard& keyboard, const pc::Screens& screens,
                                    const std::vector<Event>& events) {
  std::vector<std::string> log;
  for (std::size_t i = 0; i < events.size(); ++i) {
    switch (events[i]) {
      case Event::wait: display.wait_for_key(screens, keyboard); break;
      case Event::poll: display.poll_keys(screens, keyboard); break;
      case Event::pixel: display.pixel_plotted(screens, keyboard); break;
    }
    while (keyboard.has_key()) log.push_back(std::to_string(i) + ":" + std::to_string(keyboard.pop()));
    if (keyboard.break_pending()) {
      log.push_back(std::to_string(i) + ":break");
      break;
    }
    if (keyboard.input_ended()) {
      log.push_back(std::to_string(i) + ":end");
      break;
    }
  }
  return log;
}

// The web display's key feeder, seen through the port's three calls.
struct FeederPort {
  web::KeyFeeder& feeder;
  void wait_for_key(const pc::Screens&, pc::Keyboard& keyboard) {
    if (!feeder.on_wait(keyboard)) keyboard.end_input();  // the page would wait; here the keys are over
  }
  void poll_keys(const pc::Screens&, pc::Keyboard& keyboard) { feeder.on_poll(keyboard); }
  void pixel_plotted(const pc::Screens&, pc::Keyboard& keyboard) { feeder.on_pixel(keyboard); }
};

std::vector<std::string> headless_deliveries(const std::string& script, const std::vector<Event>& events) {
  display::HeadlessOptions options;
  options.snapshot_folder = testing::TempDir();  // where a script's {snap} may write
  std::string error;
  std::optional<keys::KeyScript> parsed = keys::KeyScript::parse(script, error);
  EXPECT_TRUE(parsed) << error;
  display::HeadlessDisplay headless(parsed ? std::move(*parsed) : keys::KeyScript(), options);
  pc::Machine machine(headless);
  pc::Keyboard keyboard;
  return deliveries(headless, keyboard, machine.screens(), events);
}

TEST(KeyFeeder, ALinksKeysArriveAtTheSameMomentsAsTheHeadlessDisplayGivesThem) {
  const char* scripts[] = {
      "ab\n",
      "a{after-polls 0}b{after-polls 4}c",
      "a{after-pixels 2}b{after-pixels 0}c{after-polls 30}d",  // the last one comes at the next wait
      "{F1}x{snap s}{after-polls 1}{Up}y",
      "a{after-polls 2}{Ctrl-C}b",
  };
  const std::vector<Event> events = program_events();
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    web::KeyFeeder feeder(checked(script));
    FeederPort port{feeder};
    display::HeadlessDisplay unused({}, {});
    pc::Machine machine(unused);
    pc::Keyboard keyboard;
    EXPECT_EQ(deliveries(port, keyboard, machine.screens(), events), headless_deliveries(script, events));
  }
}

TEST(KeyFeeder, KeysTypedInThePageAreWrittenSoThatTheHeadlessDisplayReplaysThemAlike) {
  // Keys typed while the program waits and while it draws; the script written of them,
  // replayed by the native headless display, gives each key at the same event.
  const std::vector<Event> events = program_events();
  web::KeyFeeder feeder;
  FeederPort port{feeder};
  display::HeadlessDisplay unused({}, {});
  pc::Machine machine(unused);
  pc::Keyboard keyboard;
  std::vector<std::string> live;
  // The program waits at events 0, 13, 26, ... 78; event 4 is a pixel, where a typed
  // key waits for the next key test.
  const std::vector<std::pair<std::size_t, std::uint8_t>> typed = {
      {0, '1'}, {3, '2'}, {4, '3'}, {13, '{'}, {20, '\r'}, {26, 'x'}, {33, 'q'},
      {39, 'n'}, {52, 0x82}, {65, 'b'}, {78, 'c'}};
  for (std::size_t i = 0; i < events.size(); ++i) {
    for (const auto& [at, code] : typed) {
      if (at == i) feeder.type(pc::character_key(code));
    }
    const std::vector<Event> one = {events[i]};
    for (std::string& item : deliveries(port, keyboard, machine.screens(), one)) {
      if (item.rfind("0:end", 0) == 0) break;
      live.push_back(std::to_string(i) + item.substr(1));
    }
    if (keyboard.input_ended()) break;
  }
  ASSERT_EQ(live.size(), typed.size());
  EXPECT_EQ(headless_deliveries(feeder.script(), events), live) << feeder.script();
}

}  // namespace

/*
 * Checks how a terminal's abilities are found out: terminal_queries writes the questions,
 * parse_answers turns the reply bytes into TerminalAnswers, and choose_capabilities weighs those
 * against a TerminalEnvironment. Most tests are tables of raw bytes or environments, each row
 * traced by its name. The last test joins the steps by running query_terminal against
 * FakeTerminal, a thread that replies over two pipes. The device attributes query ends each batch
 * of questions, so its reply marks the end of an exchange, and both the code under test and
 * FakeTerminal lean on that order.
 */
#include "display/terminal/capabilities.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace display::terminal {
namespace {

// A row holds several replies back to back, as one read may deliver them. Sizes arrive height
// first: CSI 6;13;6t is a cell 6 wide and 13 high, and CSI 4;325;480t is a text area 480 wide and
// 325 high, so swapped fields would show here.
TEST(ParseAnswers, ReadsEachAnswerAndKeepsTypedKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    // The first flag says that a CSI ? ... c reply was seen complete; the cut-off row, which lacks
    // the final c, must leave it false.
    bool device_attributes, sixel, kitty;
    std::string version;
    // Zero stands for a size the terminal did not report.
    int cell_w, cell_h, text_w, text_h;
    // What no reply accounts for, in the order it came. An arrow key typed during the exchange
    // stays whole here, so it can still be decoded as a key later.
    std::string other;
  };
  // In a device attributes reply the first number is the class and the rest are features, of which
  // 4 means sixel. So ?62;4c has sixel and ?4;2c has not. An unfinished reply goes to the other
  // input unchanged instead of being lost.
  const Case cases[] = {
      {"xterm -ti vt340", "\x1bP>|XTerm(379)\x1b\\\x1b[6;13;6t\x1b[4;325;480t\x1b[?63;1;2;4;6;9;15;16;22;28c", true,
       true, false, "XTerm(379)", 6, 13, 480, 325, ""},
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[6;20;10t\x1b[?62;c", true, false, true,
       "kitty(0.26.5)", 10, 20, 0, 0, ""},
      {"kitty error answer is no support", "\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?62;c", true, false, false, "", 0, 0,
       0, 0, ""},
      {"tmux", "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", true, false, false, "tmux 3.3a", 0, 0, 0, 0, ""},
      {"attribute 4 only counts after the class", "\x1b[?4;2c", true, false, false, "", 0, 0, 0, 0, ""},
      {"keys typed meanwhile are kept, sequences whole", "ab\x1b[A\x1b[?62;4c\r", true, true, false, "", 0, 0, 0, 0,
       "ab\x1b[A\r"},
      {"no attributes yet", "\x1b[6;13;6t", false, false, false, "", 6, 13, 0, 0, ""},
      {"cut-off answer", "\x1b[?62;", false, false, false, "", 0, 0, 0, 0, "\x1b[?62;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalAnswers answers = parse_answers(c.bytes);
    EXPECT_EQ(answers.device_attributes, c.device_attributes);
    EXPECT_EQ(answers.sixel, c.sixel);
    EXPECT_EQ(answers.kitty_graphics, c.kitty);
    EXPECT_EQ(answers.version, c.version);
    EXPECT_EQ(answers.cell_width_px, c.cell_w);
    EXPECT_EQ(answers.cell_height_px, c.cell_h);
    EXPECT_EQ(answers.text_width_px, c.text_w);
    EXPECT_EQ(answers.text_height_px, c.text_h);
    // This comparison works both ways: a reply that leaked through would later look like typing,
    // and a typed key that was swallowed would be missing.
    EXPECT_EQ(answers.other_input, c.other);
  }
}

// The fields not set here keep the defaults of TerminalEnvironment, so a case depends on nothing
// from the machine that runs the tests.
TerminalEnvironment environment(std::string term, std::string forced = "", bool inside_tmux = false) {
  TerminalEnvironment e;
  e.term = std::move(term);
  e.forced_graphics = std::move(forced);
  e.inside_tmux = inside_tmux;
  return e;
}

// Takes the environment by value and returns it changed, with a pointer to member choosing the
// field, so a table row can set one more variable inside its initializer.
TerminalEnvironment with(TerminalEnvironment e, std::string TerminalEnvironment::*field, std::string value) {
  e.*field = std::move(value);
  return e;
}

// The rows fix which evidence wins: a known forced mode beats the answers, a terminal's name or
// version beats a plain sixel answer, and tmux rules out the kitty protocol whatever the name
// says. Colour depth and symbols are chosen apart from the protocol, which is why forcing cells on
// xterm leaves both as they were.
TEST(ChooseCapabilities, FromEnvironmentAndAnswers) {
  TerminalAnswers sixel;
  sixel.device_attributes = sixel.sixel = true;
  TerminalAnswers kitty;
  kitty.device_attributes = kitty.kitty_graphics = true;
  TerminalAnswers plain;
  plain.device_attributes = true;
  // Starts from the sixel answers on purpose: the expected iTerm2 protocol then proves that the
  // version string outranks the sixel attribute.
  TerminalAnswers wezterm_over_ssh = sixel;
  wezterm_over_ssh.version = "WezTerm 20230712";
  TerminalAnswers konsole = sixel;  // Konsole answers the kitty query too
  konsole.kitty_graphics = true;
  konsole.version = "Konsole 22.12.3";
  // Has no kitty graphics answer, so the version string alone must lead to the kitty protocol.
  TerminalAnswers kitty_by_version = plain;
  kitty_by_version.version = "kitty(0.26.5)";
  struct Case {
    const char* name;
    TerminalEnvironment environment;
    // Null when the terminal gave no answers at all; the choice then rests on the environment. The
    // pointers refer to the locals above, which outlive the table.
    const TerminalAnswers* answers;
    GraphicsProtocol protocol;
    ColourDepth depth;
    SymbolSet symbols;
  };
  // The two ways to recognise kitty differ in what follows. Its graphics answer alone, under the
  // name xterm-256color, gives 256 colours and quadrants, while its name or version also brings
  // true colour and sextants.
  const Case cases[] = {
      {"xterm vt340 answers sixel", environment("xterm"), &sixel, GraphicsProtocol::sixel, ColourDepth::sixteen,
       SymbolSet::quadrants},
      {"Konsole: sixel, though it answers the kitty query", environment("xterm-256color"), &konsole,
       GraphicsProtocol::sixel, ColourDepth::fixed_256, SymbolSet::quadrants},
      {"kitty by its answer alone", environment("xterm-256color"), &kitty, GraphicsProtocol::kitty, ColourDepth::fixed_256,
       SymbolSet::quadrants},
      {"tmux with 256 colours", environment("tmux-256color", "", true), &plain, GraphicsProtocol::cells,
       ColourDepth::fixed_256, SymbolSet::quadrants},
      {"kitty by its name", environment("xterm-kitty"), nullptr, GraphicsProtocol::kitty, ColourDepth::true_colour,
       SymbolSet::sextants},
      {"kitty's name inside tmux: no passthrough", environment("xterm-kitty", "", true), &plain,
       GraphicsProtocol::cells, ColourDepth::true_colour, SymbolSet::sextants},
      {"iTerm2 by its name", with(environment("xterm-256color"), &TerminalEnvironment::term_program, "iTerm.app"), &plain, GraphicsProtocol::iterm,
       ColourDepth::true_colour, SymbolSet::quadrants},
      {"plain terminal with true colour", with(environment("xterm-256color"), &TerminalEnvironment::colorterm, "truecolor"), &plain,
       GraphicsProtocol::cells, ColourDepth::true_colour, SymbolSet::quadrants},
      {"WezTerm by its version: iTerm2 images", environment("xterm-256color"), &wezterm_over_ssh,
       GraphicsProtocol::iterm, ColourDepth::true_colour, SymbolSet::sextants},
      {"kitty by its version", environment("xterm-256color"), &kitty_by_version, GraphicsProtocol::kitty,
       ColourDepth::true_colour, SymbolSet::sextants},
      {"Linux console", environment("linux"), &plain, GraphicsProtocol::cells, ColourDepth::sixteen, SymbolSet::half_blocks},
      {"forced cells over sixel", environment("xterm", "cells"), &sixel, GraphicsProtocol::cells,
       ColourDepth::sixteen, SymbolSet::quadrants},
      {"forced sixel without answers", environment("screen", "sixel"), nullptr,
       GraphicsProtocol::sixel, ColourDepth::sixteen, SymbolSet::quadrants},
      {"an unknown forced mode is ignored", environment("xterm", "ascii"), &sixel,
       GraphicsProtocol::sixel, ColourDepth::sixteen, SymbolSet::quadrants},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalCapabilities capabilities = choose_capabilities(c.environment, c.answers);
    EXPECT_EQ(capabilities.protocol, c.protocol);
    EXPECT_EQ(capabilities.depth, c.depth);
    EXPECT_EQ(capabilities.symbols, c.symbols);
  }
  std::string warning;
  // The return value is of no interest here. The warning must quote the rejected word and list the
  // accepted ones, so that a user can correct the setting.
  choose_capabilities(environment("xterm", "ascii"), nullptr, &warning);
  EXPECT_NE(warning.find("ascii"), std::string::npos);
  EXPECT_NE(warning.find("kitty, sixel, iterm, cells"), std::string::npos);
  // Outside input is quoted escaped: no control byte reaches the terminal.
  choose_capabilities(environment("xterm", "a\x1b[2Jb"), nullptr, &warning);
  // The forced mode held an escape sequence that clears the screen; printing the warning must not
  // carry it out.
  EXPECT_EQ(warning.find('\x1b'), std::string::npos) << warning;
}

TEST(TerminalQueries, DeviceAttributesComeLastAndTheConsoleIsAskedOnlyThat) {
  const std::string queries = terminal_queries("xterm-256color", false);
  // Taking the last three bytes also demands that they exist: for a shorter string the start
  // position wraps round and substr throws.
  EXPECT_EQ(queries.substr(queries.size() - 3), "\x1b[c");
  EXPECT_NE(queries.find("\x1b_G"), std::string::npos);
  EXPECT_NE(queries.find("\x1b[>0q"), std::string::npos);
  // XTSMGRAPHICS waits for a terminal that has sixel; then it asks the maximum.
  EXPECT_EQ(queries.find("\x1b[?2;"), std::string::npos);
  // The follow-up question closes with device attributes as well, so a terminal that ignores the
  // first part still sends something that ends the wait.
  EXPECT_EQ(graphics_limit_query(), "\x1b[?2;4;0S\x1b[c");
  EXPECT_EQ(terminal_queries("linux", false), "\x1b[c");
  // Inside tmux no kitty query, which tmux would show as the pane's title.
  EXPECT_EQ(terminal_queries("tmux-256color", true).find("\x1b_G"), std::string::npos);
}

TEST(ParseAnswers, MousePositionsInPixelsWhereTheTerminalKnowsMode1016) {
  // DECRPM: CSI ? 1016 ; state $ y, state 1 set, 2 reset, 3 set for good, 0 unknown,
  // 4 reset for good. Answers about other modes are read and dropped alike.
  const struct {
    const char* bytes;
    bool pixels;
  } cases[] = {
      {"\x1b[?1016;2$y\x1b[?64;1;2c", true},  // xterm and kitty
      {"\x1b[?1016;1$y\x1b[?62;c", true},
      {"\x1b[?1016;3$y\x1b[?62;c", true},
      {"\x1b[?1016;0$y\x1b[?62;c", false},
      {"\x1b[?1016;4$y\x1b[?62;c", false},
      {"\x1b[?1006;2$y\x1b[?62;c", false},
      {"\x1b[?1;2c", false},  // tmux answers no DECRQM
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const TerminalAnswers answers = parse_answers(c.bytes);
    EXPECT_EQ(answers.mouse_pixels, c.pixels);
    EXPECT_TRUE(answers.device_attributes);
    EXPECT_EQ(answers.other_input, "");
    // The name stays the same for all rows, so a difference in the chosen capability can come only
    // from the mode report.
    TerminalEnvironment xterm = environment("xterm-256color");
    EXPECT_EQ(choose_capabilities(xterm, &answers).mouse_pixels, c.pixels);
  }
  const std::string queries = terminal_queries("xterm-256color", false);
  // This also proves that the mode query is there: if it were missing, find would give npos, the
  // largest value, and the comparison would fail.
  EXPECT_LT(queries.find("\x1b[?1016$p"), queries.find("\x1b[c"));
  // kitty counts its pixels from 0, xterm from 1.
  const TerminalAnswers answers = parse_answers("\x1b[?1016;2$y\x1b[?62;c");
  // The same answers are used for both names, so the first pixel number follows from the
  // terminal's name and not from its reply.
  EXPECT_EQ(choose_capabilities(environment("xterm-kitty"), &answers).mouse_first_pixel, 0);
  EXPECT_EQ(choose_capabilities(environment("xterm-256color"), &answers).mouse_first_pixel, 1);
}

// The reply's fields are the item asked about (2), a status (0 for success), then width and
// height, here 1000 and 858. Width comes first, unlike in the size reports that end in t.
TEST(ParseAnswers, ReadsTheLargestSixelImage) {
  const TerminalAnswers answers = parse_answers("\x1b[?2;0;1000;858S\x1b[?63;4c");
  EXPECT_EQ(answers.graphics_max_width_px, 1000);
  EXPECT_EQ(answers.graphics_max_height_px, 858);
  EXPECT_TRUE(answers.other_input.empty());
  // A refusal (status 3) says no size.
  EXPECT_EQ(parse_answers("\x1b[?2;3;0S").graphics_max_width_px, 0);
}


// A terminal at the other end of two pipes, answering with `answers` every time a
// device attributes query ends what it received; it records everything it was sent.
struct FakeTerminal {
  // The thread writes replies into end 1 and query_terminal reads them from end 0.
  int to_program[2];
  // The opposite direction: query_terminal writes its questions into end 1 and the thread reads
  // them from end 0.
  int from_program[2];
  // Used up in order, one for each query recognised; after the last one the terminal stays silent.
  std::vector<std::string> answers;
  // The thread appends to this without a lock, so the test may look at it only through
  // all_received, which joins the thread first.
  std::string received;
  std::thread thread;

  // Both pipes are made before the thread starts, because the thread reads from one at once and
  // holds on to this object. The object must therefore stay where it is while the thread runs.
  explicit FakeTerminal(std::vector<std::string> replies) : answers(std::move(replies)) {
    EXPECT_EQ(pipe(to_program), 0);
    EXPECT_EQ(pipe(from_program), 0);
    thread = std::thread([this] {
      std::size_t next = 0;
      char buffer[256];
      for (;;) {
        const ssize_t n = read(from_program[0], buffer, sizeof buffer);
        // Zero means that the writing end was closed, which is how all_received stops the loop; an
        // error ends it too.
        if (n <= 0) return;
        received.append(buffer, static_cast<std::size_t>(n));
        // The end is looked for in everything received, not in the latest read, so a query split
        // over two reads is still recognised. The size test keeps the subtraction from wrapping.
        if (received.size() >= 3 && received.compare(received.size() - 3, 3, "\x1b[c") == 0 && next < answers.size()) {
          const std::string& a = answers[next++];
          EXPECT_EQ(write(to_program[1], a.data(), a.size()), static_cast<ssize_t>(a.size()));
        }
      }
    });
  }
  // Everything the program sent, once it can send no more.
  const std::string& all_received() {
    // After the join the thread is no longer joinable, so a second call skips this part. That
    // matters because the destructor calls it again and the descriptor must not be closed twice.
    if (thread.joinable()) {
      // Closing comes before joining: the thread sits in a blocking read that ends when the last
      // writing end is gone, and the join would otherwise wait for ever.
      close(from_program[1]);
      thread.join();
    }
    return received;
  }
  ~FakeTerminal() {
    // The thread has to be finished before its descriptors are closed below, and destroying a
    // std::thread that is still joinable would end the whole test program.
    all_received();
    close(from_program[0]);
    close(to_program[0]);
    close(to_program[1]);
  }
};

TEST(QueryTerminal, AsksTheLargestSixelImageOnlyOfASixelTerminal) {
  {
    // kitty logs XTSMGRAPHICS as a fault: it never gets it.
    FakeTerminal kitty({"\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c"});
    // One prepared reply is enough, as its attributes (?62;c) hold no 4 and so give no reason for
    // a second round.
    const TerminalAnswers answers = query_terminal(kitty.to_program[0], kitty.from_program[1], environment("xterm-kitty"), 2000);
    EXPECT_TRUE(answers.kitty_graphics);
    EXPECT_EQ(kitty.all_received().find("\x1b[?2;"), std::string::npos) << kitty.all_received();
  }
  // Two replies for two rounds: the first lists attribute 4, which makes query_terminal ask for
  // the limit, and the second carries that limit followed by the device attributes again.
  FakeTerminal xterm({"\x1bP>|XTerm(379)\x1b\\\x1b[?63;1;2;4;6c", "\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6c"});
  const TerminalAnswers answers = query_terminal(xterm.to_program[0], xterm.from_program[1], environment("xterm"), 2000);
  EXPECT_TRUE(answers.sixel);
  EXPECT_EQ(answers.graphics_max_width_px, 1000);
  EXPECT_EQ(answers.graphics_max_height_px, 1000);
  // Neither round may leave reply bytes behind as typing.
  EXPECT_TRUE(answers.other_input.empty());
  EXPECT_NE(xterm.all_received().find("\x1b[?2;4;0S"), std::string::npos);
}
}  // namespace
}  // namespace display::terminal

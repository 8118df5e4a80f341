// The command line read in process: what each wrong one says, and the options that a
// right one gives, for both programs' plotters.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_program.h"
#include "biomorph/biomorph_dialogue.h"
#include "biomorph/render_rules.h"
#include "radiolar/radiolar_dialogue.h"
#include "radiolar/render_rules.h"

namespace app {
namespace {

// Built on the first call and kept for the whole run, so the reference stays good after the call.
// The name given here is also argv[0] in parse, the prefix of usage errors and the command in the
// help's usage lines.
const Program& biomorph_program() {
  static const Program program{"biomorph", "Biomorphs.", &biomorph::dialogue(), &biomorph::render_rules()};
  return program;
}

const Program& radiolar_program() {
  static const Program program{"radiolar", "Radiolarians.", &radiolar::dialogue(), &radiolar::render_rules()};
  return program;
}

// Lays the words out as main would get them, with the program's name as argv[0]. No null pointer
// is put after the last word, so the parser has to go by the count. The pointers lead into args,
// which in these tests is mostly a temporary that ends with the statement, so what a test reads
// later must be held by the result itself.
CommandLine parse(const std::vector<std::string>& args, const Program& program = biomorph_program()) {
  std::vector<const char*> argv = {program.name};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return parse_command_line(static_cast<int>(argv.size()), argv.data(), program);
}

// Used for failure traces only. Every word gets a space after it, the last one too, so an empty
// argument shows just as one more space.
std::string joined(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += arg + " ";
  return line;
}

TEST(CommandLine, AWrongCommandLineGivesItsMessage) {
  // The arguments come without the program's name. The message is the whole error text and is
  // compared for equality, so a changed word in the parser needs the same change here.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // A complete --render line that is right by itself. Rows built on it add options at the end, so
  // the refusal can only come from what was added.
  const std::vector<std::string> good = {"--render", "x.png", "--formula", "1", "--origin", "0,0", "--side", "4"};
  // Works on a copy, so good stays as it is for the next row. An added option may repeat one of
  // good's: with --side ' 4' the line has --side twice, and the expected message quotes the later
  // value.
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = good;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // Some rows also fix which complaint wins when several would fit. An unknown option is reported
  // before two displays that clash, and --film with --headless is refused for the display although
  // --formula and the views are absent too. Limits are tried just outside the range: 10000001 for
  // --pace, 1000001 for --size, 17 for --supersample. The crop 1000,0,100,100 ends at column 1100,
  // past the 1024 that a picture without --size has.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"--bogus", "--headless", "--terminal"}, "unknown option '--bogus'"},
      {{"--headless=1"}, "option '--headless' takes no value"},
      {{"--help=x"}, "option '--help' takes no value"},
      {{"--keys"}, "option '--keys' needs a value"},
      {{"--keys="}, "option '--keys' needs a value"},
      {{"--save", ""}, "option '--save' needs a value"},
      {{"--headless", "--terminal"}, "choose one display: --headless, --terminal or --window"},
      {{"--window", "--terminal", "--headless"}, "choose one display: --headless, --terminal or --window"},
      {{"--keys", "k", "--terminal"}, "--keys is for the headless display"},
      {{"--window", "--keys", "k"}, "--keys is for the headless display"},
      {{"--pace", "0"}, "option '--pace' needs a number of pixels a second (1 to 10000000) or pc, not '0'"},
      {{"--pace", "10000001"},
       "option '--pace' needs a number of pixels a second (1 to 10000000) or pc, not '10000001'"},
      {{"--pace", "+5"}, "option '--pace' needs a number of pixels a second (1 to 10000000) or pc, not '+5'"},
      {{"--pace", "fast"}, "option '--pace' needs a number of pixels a second (1 to 10000000) or pc, not 'fast'"},
      {{"--size", "3"}, "--size is for --render and --film"},
      {{"--formula", "1", "--exact"}, "--formula is for --render and --film"},
      {{"--force"}, "--force is for --render and --film"},
      {{"--origin", "0,0"}, "--origin is for --render"},
      {{"--from", "0,0,1"}, "--from is for --film"},
      {{"--list"}, "--list is for --film"},
      {with({"--film", "f/"}), "choose one of --render and --film"},
      {{"--film", "f/", "--headless"}, "--film shows no display and takes no --headless"},
      {{"--film", "f/", "--formula", "1", "--origin", "0,0"}, "--origin is for --render"},
      {{"--film", "f/", "--formula", "1", "--from", "0,0,1", "--to", "0,0,1"},
       "--film needs --formula, --from, --to and --frames"},
      {{"--film", "f/", "--from", "0,0,1", "--to", "0,0,1", "--frames", "2"},
       "--film needs --formula, --from, --to and --frames"},
      {{"--film", "f/", "--formula", "1", "--from", "0,0", "--to", "0,0,1", "--frames", "2"},
       "--from '0,0' is not RE,IM,SIDE (three numbers, e.g. -2,-2,4)"},
      {{"--film", "f/", "--formula", "1", "--from", "0,0,1", "--to", "0,0,1", "--frames", "2-"},
       "--frames '2-' is not N or A-B/N (frames A to B of N)"},
      {{"--film", "f/", "--formula", "1", "--from", "0,0,1", "--to", "0,0,1", "--frames", "2", "--fps", "1e"},
       "--fps '1e' is not a number"},
      {{"--render", "x.png"}, "--render needs --formula, --origin and --side"},
      {with({"--headless"}), "--render shows no display and takes no --headless"},
      {with({"--keys", "k"}), "--render shows no display and takes no --keys"},
      {with({"--save", "d"}), "--render shows no display and takes no --save"},
      {with({"--no-graphics"}), "--render shows no display and takes no --no-graphics"},
      {with({"--pace", "pc"}), "--render shows no display and takes no --pace"},
      {with({"--formula", "6"}), "unknown formula '6' (--formula is 1 to 5)"},
      {with({"--size", "1000001"}), "--size '1000001' is not W or WxH, each 1 to 1000000"},
      {with({"--size", "99999999999999999999"}), "--size '99999999999999999999' is not W or WxH, each 1 to 1000000"},
      {with({"--crop", "1,2,3"}), "--crop '1,2,3' is not X,Y,W,H (four whole numbers, e.g. 0,0,512,512)"},
      {with({"--crop", "1000,0,100,100"}), "--crop: the piece 1000,0,100,100 reaches outside the 1024x1024 picture"},
      {with({"--crop", "0,0,0,1"}), "--crop: the piece 0,0,0,1 has no pixels"},
      {with({"--tile", "0/4"}), "--tile '0/4' is not I/N (the I-th of N bands, I from 1 to N, e.g. 3/16)"},
      {with({"--tile", "1/4", "--crop", "0,0,1,1"}), "choose one of --crop and --tile"},
      {{"--crop", "0,0,1,1"}, "--crop is for --render"},
      {{"--tile", "1/2"}, "--tile is for --render"},
      {{"--join", "out.png"}, "--join needs the pieces to join: --join FILE PIECE..."},
      {{"--join", "out.png", "a.png", "--headless"}, "--join shows no display and takes no --headless"},
      {with({"--join", "out.png", "a.png"}), "choose one of --render, --join and --fingerprint"},
      {{"--fingerprint", "--save", "d"}, "--fingerprint shows no display and takes no --save"},
      {{"--join", "out.png", "a.png", "--exact"}, "--exact is for --render and --film"},
      {with({"--threads", "-1"}), "--threads '-1' is not 1 to 4096"},
      {with({"--supersample", "17"}), "--supersample '17' is not 1 to 16"},
      {with({"--origin", "1"}), "--origin '1' is not RE,IM (two numbers, e.g. -2,-2)"},
      {with({"--side", " 4"}), "--side ' 4' is not a number"},
  };
  for (const Case& c : cases) {
    // Names the command line in each failure of this pass, since the checks below are the same
    // lines of code for all rows.
    SCOPED_TRACE(joined(c.args));
    const CommandLine read = parse(c.args);
    // A refused line must give no options at all, not a half-filled set beside the message.
    EXPECT_FALSE(read.options);
    EXPECT_EQ(read.error, c.message);
  }
  // The option that biomorph takes is unknown here, because the name of the choice belongs to the
  // program: radiolar calls it --method. This shows that the parser goes by the Program it is
  // given.
  const CommandLine radiolar = parse({"--render", "x.png", "--formula", "1"}, radiolar_program());
  EXPECT_EQ(radiolar.error, "unknown option '--formula'");
}

TEST(CommandLine, ARightCommandLineGivesItsOptions) {
  using display::DisplayKind;
  // One right line and the display settings it must give. Fields that the line does not mention
  // hold the expected defaults: an empty keys file, the current folder for snapshots, no pace.
  struct Case {
    std::vector<std::string> args;
    DisplayKind kind;
    const char* keys_file;
    const char* snapshot_folder;
    double pace;  // pixels a second; -1: the PC's pace; 0: none
  };
  // --keys alone already chooses the headless display, and with two --keys the later file, b,
  // counts. --pace does not choose a display, so the kind stays automatic.
  const Case cases[] = {
      {{}, DisplayKind::automatic, "", ".", 0},
      {{"--headless"}, DisplayKind::headless, "", ".", 0},
      {{"--terminal", "--save", "out"}, DisplayKind::terminal, "", "out", 0},
      {{"--keys", "k.txt"}, DisplayKind::headless, "k.txt", ".", 0},
      {{"--keys", "a", "--keys", "b", "--headless"}, DisplayKind::headless, "b", ".", 0},
      {{"--window", "--pace", "500"}, DisplayKind::window, "", ".", 500},
      {{"--pace", "pc"}, DisplayKind::automatic, "", ".", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const CommandLine read = parse(c.args);
    // Stops the test here if the line was refused, because the checks below look inside the
    // options.
    ASSERT_TRUE(read.options) << read.error;
    EXPECT_EQ(read.options->display.kind, c.kind);
    EXPECT_EQ(read.options->display.keys_file, c.keys_file);
    EXPECT_EQ(read.options->display.snapshot_folder, c.snapshot_folder);
    // Zero can stand for no pace in the table because --pace 0 is itself refused, so no right line
    // gives it. Both -1 and 500 differ from 0 and so expect a value.
    EXPECT_EQ(read.options->pace.has_value(), c.pace != 0);
    if (read.options->pace) {
      EXPECT_EQ(read.options->pace->pc, c.pace < 0);
      // The PC's pace carries no number of its own: for the row with -1 the speed must be 0 and
      // only the pc flag is set.
      EXPECT_EQ(read.options->pace->pixels_per_second, c.pace < 0 ? 0 : c.pace);
    }
    EXPECT_FALSE(read.options->render);
  }
}

TEST(CommandLine, RenderGivesTheRequestAndHelpOrVersionSkipItsChecks) {
  // The origin starts with a minus sign and must still be taken as the value of --origin, not as
  // an option. Width and height differ, so that swapping them would fail.
  const CommandLine read = parse({"--render", "x.png", "--formula", "2", "--origin", "-1.5,2", "--side", "3", "--size",
                                  "300x200", "--threads", "3", "--supersample", "2", "--exact", "--quiet", "--force"});
  ASSERT_TRUE(read.options && read.options->render) << read.error;
  const render::Request& request = *read.options->render;
  EXPECT_EQ(request.path, "x.png");
  // --formula fills the same field that --method fills for the other program, so the code behind
  // the request needs no case for each.
  EXPECT_EQ(request.method, 2);
  EXPECT_EQ(request.origin_x, -1.5);
  EXPECT_EQ(request.origin_y, 2);
  EXPECT_EQ(request.side, 3);
  EXPECT_EQ(request.width, 300);
  EXPECT_EQ(request.height, 200);
  EXPECT_EQ(request.threads, 3);
  EXPECT_EQ(request.supersample, 2);
  EXPECT_TRUE(request.exact && request.quiet && request.force);

  // The last one is two short flags in one word.
  for (const char* flag : {"--help", "-V", "-hV"}) {
    SCOPED_TRACE(flag);
    // Without the flag this line is refused for its missing --formula, --origin and --side. With
    // it the options come back, but without a render request, so nobody can draw from an
    // incomplete one.
    const CommandLine asked = parse({"--render", "x.png", flag});
    ASSERT_TRUE(asked.options) << asked.error;
    EXPECT_FALSE(asked.options->render);
    EXPECT_TRUE(asked.options->help || asked.options->version);
  }
}

TEST(CommandLine, FilmGivesTheFilmAndItsPictures) {
  // The range 7-9/300 means frames 7 to 9 of a film of 300, so the three numbers land in first,
  // last and frames. The count stays that of the whole film, not the 3 frames to be made.
  const CommandLine read = parse({"--film", "zoom.mkv", "--method", "3", "--from", "-2,-1.5,4", "--to", "0.25,-0.5,1e-3",
                                  "--frames", "7-9/300", "--fps", "24", "--size", "64x48", "--exact", "--threads", "2"},
                                 radiolar_program());
  ASSERT_TRUE(read.options && read.options->film) << read.error;
  EXPECT_FALSE(read.options->render);
  const film::Request& film = *read.options->film;
  EXPECT_EQ(film.out, "zoom.mkv");
  // The parentheses around the braces are needed: without them the preprocessor would split the
  // macro's arguments at the commas.
  EXPECT_EQ(film.from, (film::View{-2, -1.5, 4}));
  // 1e-3 has no exact double, so this equality holds only if the parser rounds the text as the
  // compiler rounds the literal.
  EXPECT_EQ(film.to, (film::View{0.25, -0.5, 1e-3}));
  EXPECT_EQ(film.frames, 300);
  EXPECT_EQ(film.first, 7);
  EXPECT_EQ(film.last, 9);
  EXPECT_EQ(film.fps, 24);
  EXPECT_EQ(film.picture.method, 3);
  EXPECT_EQ(film.picture.width, 64);
  EXPECT_EQ(film.picture.height, 48);
  EXPECT_TRUE(film.picture.exact);
  EXPECT_EQ(film.picture.threads, 2);
  // A plain count means the whole film: 5 gives frames 1 to 5. Here the two views are equal, which
  // the command line accepts.
  const CommandLine all = parse({"--film", "f/", "--formula", "1", "--from", "0,0,1", "--to", "0,0,1", "--frames", "5"});
  ASSERT_TRUE(all.options && all.options->film) << all.error;
  EXPECT_EQ(all.options->film->first, 1);
  EXPECT_EQ(all.options->film->last, 5);
  EXPECT_EQ(all.options->film->fps, film::kDefaultFps);
}

TEST(CommandLine, TheHelpNamesEachProgramsOwnChoice) {
  const std::string biomorph = help_text(biomorph_program());
  // rfind from position 0 can match only at the very start, so the result is 0 if the help begins
  // with this text and npos if not.
  EXPECT_EQ(biomorph.rfind("Usage: biomorph [OPTION]...\n"
                           "  or:  biomorph --render FILE.png --formula N --origin RE,IM --side S [OPTION]...\n"
                           "  or:  biomorph --film OUT --formula N --from RE,IM,SIDE --to RE,IM,SIDE --frames N "
                           "[OPTION]...\n"
                           "Biomorphs.\n\n",
                           0),
            0u);
  // The newline in front ties the match to the start of a line, so the column layout is checked
  // along with the words.
  EXPECT_NE(biomorph.find("\n  --formula N      the formula, 1 to 5, as the menu numbers them\n"), std::string::npos);
  EXPECT_NE(biomorph.find("into DIR as biomorph-NNNN.png;"), std::string::npos);
  const std::string radiolar = help_text(radiolar_program());
  EXPECT_NE(radiolar.find("\n  --method N       the method, 1 to 3, as the menu numbers them\n"), std::string::npos);
  // The finished help may hold no opening brace, so a placeholder written in braces and left
  // unfilled would fail here.
  EXPECT_EQ(radiolar.find('{'), std::string::npos);
  EXPECT_EQ(biomorph.back(), '\n');
}

TEST(CommandLine, AUsageErrorShowsOutsideInputEscapedAndPointsToHelp) {
  // The input holds a real escape byte, and the expected text has the four characters \x1b in its
  // place. Printed raw, the sequence would clear the user's terminal instead of showing what was
  // typed.
  EXPECT_EQ(usage_error_text(biomorph_program(), "unknown option '--\x1b[2J'"),
            "biomorph: unknown option '--\\x1b[2J'\nTry 'biomorph --help' for more information.\n");
}

TEST(CommandLine, PiecesAndTheirJoinAreRead) {
  // Band 2 of 3 in a picture 100 rows high runs from row 33 to row 66, the thirds rounded down, so
  // it starts at 33 and has 33 rows.
  const CommandLine tile = parse({"--render", "p.png", "--formula", "2", "--origin", "-2,-2", "--side", "4", "--size",
                                  "300x100", "--tile", "2/3"});
  ASSERT_TRUE(tile.options) << tile.error;
  ASSERT_TRUE(tile.options->render && tile.options->render->piece_of);
  EXPECT_EQ(tile.options->render->width, 300);
  // For a piece, the request's height is that of the band. The height of the whole picture is kept
  // in piece_of, and the width stays whole because bands are cut across it.
  EXPECT_EQ(tile.options->render->height, 33);
  EXPECT_EQ(tile.options->render->piece_of->y, 33);
  EXPECT_EQ(tile.options->render->piece_of->whole_height, 100);

  // Options may stand between the pieces: --force takes no value, so b.png after it is still a
  // piece. The pieces must keep the order in which they were given.
  const CommandLine join = parse({"--join", "out.png", "a.png", "--force", "b.png", "--quiet"});
  ASSERT_TRUE(join.options) << join.error;
  ASSERT_TRUE(join.options->join);
  EXPECT_EQ(join.options->join->path, "out.png");
  EXPECT_EQ(join.options->join->pieces, (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_TRUE(join.options->join->force);
  EXPECT_TRUE(join.options->join->quiet);
  EXPECT_TRUE(parse({"--fingerprint"}).options->fingerprint);
}

}  // namespace
}  // namespace app

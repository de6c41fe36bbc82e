// The advert program without a window: options, screenshots, statuses.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "assets/assets.h"
#include "emu/dac_colour.h"
#include "emu/palettes.h"
#include "host/headless/headless.h"
#include "app/options.h"
#include "png_reader.h"
#include "scratch.h"

namespace fs = std::filesystem;

namespace {

// How one run ended: the exit status, and both output streams in full. The status is -1 when the
// shell that ran the command did not exit normally, a value no expected status equals.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the advert program with the arguments, standard input closed;
// `prefix` comes before the program (env ...).
Outcome run_with_environment(const std::string& prefix, const std::string& args) {
    // The process id keeps test processes that run at the same time out of each other's files.
    // Calls within one process reuse the name, which works because system() waits for the command
    // and the directory is removed before returning.
    const fs::path dir = fs::temp_directory_path() / ("advert-run-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string out = (dir / "out").string(), err = (dir / "err").string();
    // The shell parses this line, so quotes in args count: '' passes an empty argument and ' 3000'
    // keeps its leading space. The redirections belong to the last command only, so a prefix such
    // as "ulimit -f 1;" runs first in the same shell and the program inherits its effect.
    const std::string command = prefix + " " + ADVERT_BINARY + " " + args + " </dev/null >" + out +
                                " 2>" + err;
    // system() returns a wait status, not the exit status, so it has to be unpacked with the
    // macros below before it is compared with 0, 1 or 2.
    const int raw = std::system(command.c_str());
    // A file that cannot be opened gives an empty string rather than an error.
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // Both files have to be read here, before remove_all deletes them.
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    fs::remove_all(dir);
    return outcome;
}

Outcome run_advert(const std::string& args) {
    return run_with_environment("", args);
}

// Reads in binary so that whole PNG files can be compared byte for byte. A file that cannot be
// opened reads as empty, so the tests that compare two pictures first assert that the commands
// making them returned 0.
std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using test::Scratch;

TEST(Options, BadOptionsGetOneLineAndStatusTwo) {
    // The cases cover an unknown option, an unknown machine, a word where a number belongs, a
    // speed below the range, a screenshot with no time, a negative time and a time that is not a
    // number.
    const char* cases[] = {
        "--bogus",
        "--machine cga",
        "--memory lots",
        "--speed 0",
        "--screenshot a.png",
        "--screenshot a.png --at -1",
        "--key-at nan",
    };
    for (const char* args : cases) {
        const Outcome outcome = run_advert(args);
        // Status 2 means the command line was refused; a run that was accepted and then failed
        // gives 1, as the tests further down expect.
        EXPECT_EQ(outcome.status, 2) << args;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        // rfind with position 0 can match only at the very start, so this is a "starts with" test
        // that does not search the rest of the text.
        EXPECT_EQ(outcome.err.rfind("advert: ", 0), 0u) << outcome.err;
        EXPECT_EQ(outcome.out, "") << args;
    }
}

// Values refused with what is wrong with them, and options that would do
// nothing where they are given: one line, status 2, nothing written or run.
TEST_F(Scratch, RefusedValuesAndCombinationsSayWhy) {
    // The output names lie in the scratch directory, so the check after the loop would see a file
    // that a refused command had created.
    const std::string gif = at("x.gif");
    // `says` is a fragment looked for anywhere in the error line, so a case can pin down just the
    // part that matters. Both members are std::string because many of them contain scratch paths
    // that are known only at run time.
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"--record " + gif + " --length nan", "--length: nan is not a number"},
        {"--record " + gif + " --length NaN", "--length: NaN is not a number"},
        {"--record " + gif + " --length -nan", "--length: -nan is not a number"},
        {"--record " + gif + " --length inf", "--length: inf is out of range"},
        {"--record " + gif + " --length -1", "-1 is out of range; seconds from 0 to 3600 are"},
        {"--record " + gif + " --length 3601", "from 0 to 3600"},
        {"--record " + gif + " --length 0x10", "0x10 is not a decimal number"},
        {"--record " + gif + " --length 1e400", "1e400 is out of range"},
        {"--speed abc", "--speed: abc is not a number; cycles per millisecond from 100 to"},
        {"--speed 0x1000", "0x1000 is not a decimal number"},
        {"--speed 3000.5", "3000.5 is not a whole number"},
        {"--speed ' 3000'", "is not a number"},
        {"--memory 0x10", "--memory: 0x10 is not a decimal number"},
        {"--memory 655361", "655361 is out of range; a whole number of bytes from 0 to 655360"},
        {"--memory 99999999999999999999999", "is out of range"},
        {"--memory -1", "-1 is out of range"},
        {"--key-at 0x10", "--key-at: 0x10 is not a decimal number"},
        {"--screenshot " + at("a.png") + " --at 0x1", "--at: 0x1 is not a decimal number"},
        {"--scale 0", "--scale: 0 is out of range; a whole number from 1 to 16"},
        {"--scale 010x", "is not a number"},
        {"--record ''", "--record: a file name is expected"},
        {"--screenshot '' --at 1", "--screenshot: a file name is expected"},
        {"--record " + at("show.avi"), "show.avi does not end in .gif, .mp4 or .webm"},
        {"--record " + at("show"), "does not end in .gif, .mp4 or .webm"},
        {"--record " + at("gif"), "does not end in .gif, .mp4 or .webm"},
        {"--record " + gif + " --scale 2", "--scale: only for the window, and --record"},
        {"--record " + gif + " --fullscreen", "--fullscreen: only for the window"},
        {"--headless --key-at 1 --square-pixels",
         "--square-pixels: only for the window or a recording, and --headless"},
        {"--headless --key-at 1 --scale 2", "--scale: only for the window, and --headless"},
        {"--screenshot " + at("a.png") + " --at 1 --fullscreen",
         "--fullscreen: only for the window, and --screenshot"},
        {"--headless --key-at 1 --length 5", "--length: only for --record"},
        {"--length 5", "--length: only for --record"},
        {"--record " + gif + " --length 5 --key-at 3", "--length and --key-at"},
        // A recording ends by 3600 s: a key press after that is none.
        {"--record " + gif + " --key-at 3601", "--key-at: 3601 is out of range; a recording ends by 3600 s"},
        {"--record " + gif + " --key-at 2 --key-at 3600.5", "--key-at: 3600.5 is out of range"},
        // Empty names, as for --screenshot and --record.
        // What says how to read a file needs the file.
        {"--boards-encoding cp437 --headless --key-at 1", "--boards-encoding: only with --boards"},
        {"--fit-logo --headless --key-at 1", "--fit-logo: only with --logo"},
        {"--write-dos ''", "--write-dos: a file name is expected"},
        {"--write-web ''", "--write-web: a file name is expected"},
        {"--boards ''", "--boards: a file name is expected"},
        {"--logo ''", "--logo: a file name is expected"},
        // A writer runs no show: what only a show takes is refused.
        {"--write-dos " + at("Y.COM") + " --screenshot " + at("y.png") + " --at 1",
         "--screenshot: only for a show that runs here outside the terminal, and --write-dos writes a program and runs no show"},
        {"--write-dos " + at("Y.COM") + " --record " + gif, "--record: only for a show that runs here"},
        {"--write-dos " + at("Y.COM") + " --fullscreen", "--fullscreen: only for the window, and --write-dos"},
        {"--write-dos " + at("Y.COM") + " --memory 30000", "--memory: not for --write-dos"},
        {"--write-dos " + at("Y.COM") + " --machine ega", "--machine: only for a show that runs here"},
        {"--write-dos " + at("Y.COM") + " --speed 3000", "--speed: only for a show that runs here"},
        {"--write-dos " + at("Y.COM") + " --key-at 3", "--key-at: only for a show that runs here"},
        {"--write-dos " + at("Y.COM") + " --headless", "--headless: only for a show that runs here"},
        {"--write-web " + at("site") + " --speed 3000",
         "--speed: only for a show that runs here, and --write-web writes a page and runs no show"},
        {"--write-ansi " + at("A.ANS") + " --fullscreen",
         "--fullscreen: only for the window, and --write-ansi writes a still screen and runs no show"},
        {"--write-web " + at("site") + " --write-dos " + at("Y.COM") + " --length 3",
         "--length: only for --record, and --write-dos"},
        // One file named twice: the second would replace the first; and
        // nothing is written over what is read.
        {"--screenshot " + at("a.png") + " --at 1 --screenshot " + at("a.png") + " --at 2",
         "--screenshot: " + at("a.png") + " is named twice (by --screenshot too)"},
        {"--screenshot " + at("a.png") + " --at 1 --screenshot " + (dir / "." / "a.png").string() + " --at 2",
         "is named twice"},
        {"--record " + gif + " --screenshot " + gif + " --at 1", "is named twice (by --record too)"},
        {"--boards " + at("a.png") + " --screenshot " + at("a.png") + " --at 1",
         "--screenshot: " + at("a.png") + " is the --boards file; advert never writes over what it reads"},
        {"--logo " + at("Y.COM") + " --write-dos " + at("Y.COM"), "is the --logo file"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run_advert(c.args);
        EXPECT_EQ(outcome.status, 2) << c.args << ": " << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1)
            << c.args << ": " << outcome.err;
        EXPECT_EQ(outcome.err.rfind("advert: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.args << ": " << outcome.err;
        // Six decimals are how std::to_string prints a double. The limits in a message must read
        // "from 0 to 3600", not "from 0.000000 to 3600.000000".
        EXPECT_EQ(outcome.err.find("0.000000"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "") << c.args;
    }
    // Checked once after all the cases: refusal has to come before any output file or directory is
    // made, also when the command names a valid output beside the bad option.
    EXPECT_TRUE(fs::is_empty(dir)) << "a refused command wrote something";
}

// Numbers are decimal whatever their leading zeros: 043571 is one byte
// short of the 43,572 the show needs (octal, it would be 18,297, short of
// the picture buffers: error #1); 030000 is 30,000 (octal 12,288).
TEST(Options, NumbersWithLeadingZerosAreDecimal) {
    // The last case has more digits than a 64-bit integer can hold, yet its value is 43,572:
    // leading zeros must not count towards an overflow.
    const struct {
        const char* args;
        int status;
        const char* out;
    } cases[] = {
        {"--memory 043572 --headless --key-at 1", 0, ""},
        {"--memory 043571 --headless --key-at 1", 1, "Out of memory error #2\n"},
        {"--memory 030000 --headless --key-at 1", 1, "Out of memory error #2\n"},
        {"--memory +043572 --headless --key-at 1", 0, ""},
        {"--memory 00000000000000000000043572 --headless --key-at 1", 0, ""},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run_advert(c.args);
        EXPECT_EQ(outcome.status, c.status) << c.args << ": " << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << c.args;
        // The out-of-memory messages are the show's own output and go to standard output, so the
        // error stream stays empty even with status 1.
        EXPECT_EQ(outcome.err, "") << c.args;
    }
}

// Speeds and times with leading zeros give the same pictures as without.
TEST_F(Scratch, LeadingZerosInSpeedsAndTimes) {
    // The screenshot at 9.5 s comes just before the key press at 10 s. Read as octal, 010 would
    // put the key press at 8 s, before the picture is taken.
    ASSERT_EQ(run_advert("--speed 03000 --key-at 010 --screenshot " + at("a.png") + " --at 09.5")
                  .status,
              0);
    ASSERT_EQ(run_advert("--speed 3000 --key-at 10 --screenshot " + at("b.png") + " --at 9.5")
                  .status,
              0);
    // These are the values an octal reading would give: 03000 is 3 * 512 = 1536 and 010 is 8. This
    // picture has to differ from the first, or the equality of the other two would prove nothing
    // about how the zeros were read.
    ASSERT_EQ(run_advert("--speed 1536 --key-at 8 --screenshot " + at("c.png") + " --at 9.5")
                  .status,
              0);
    EXPECT_EQ(bytes_of(at("a.png")), bytes_of(at("b.png")));
    EXPECT_NE(bytes_of(at("a.png")), bytes_of(at("c.png")));
    // The graphics picture is 320 wide, while the text screen is saved 640 wide, so the width
    // tells whether the show is still running.
    EXPECT_EQ(test::read_indexed_png(at("a.png")).width, 320) << "still in the fireworks";
}

TEST(Options, DecimalNumbers) {
    // Each text goes through both parsers, and nullopt stands for a refusal. "1.5" and "1e3" are
    // real numbers but not whole ones. The 20-digit number is beyond INT64_MAX, about 9.2e18, so
    // the integer parser refuses it while the real one gives 1e20.
    const struct {
        const char* text;
        std::optional<int64_t> whole;
        std::optional<double> real;
    } cases[] = {
        {"0", 0, 0.0},
        {"043572", 43572, 43572.0},
        {"+5", 5, 5.0},
        {"010", 10, 10.0},
        {"1.5", std::nullopt, 1.5},
        {"09.50", std::nullopt, 9.5},
        {".5", std::nullopt, 0.5},
        {"1e3", std::nullopt, 1000.0},
        {"-0", 0, 0.0},
        {"0x10", std::nullopt, std::nullopt},
        {"0X10", std::nullopt, std::nullopt},
        {"0x1p4", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"-nan", std::nullopt, std::nullopt},
        {"NaN", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"infinity", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"++1", std::nullopt, std::nullopt},
        {" 5", std::nullopt, std::nullopt},
        {"5 ", std::nullopt, std::nullopt},
        {"5s", std::nullopt, std::nullopt},
        {"1,000", std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt, 1e20},
    };
    for (const auto& c : cases) {
        // The ranges are wide so that a refusal in the table comes from the way the text is
        // written; the one exception is the 20-digit number, which is too large for the integer
        // range.
        const std::optional<int64_t> whole = app::decimal_integer(c.text, -100, INT64_MAX);
        const std::optional<double> real = app::decimal_real(c.text, -100, 1e30);
        // Comparing the optionals themselves keeps a refusal apart from a parsed 0: an empty
        // optional equals only another empty one. For "-0" the real result may be negative zero,
        // which still compares equal to 0.0.
        EXPECT_EQ(whole, c.whole) << '"' << c.text << '"';
        EXPECT_EQ(real, c.real) << '"' << c.text << '"';
    }
    // Both limits belong to the range: 16 passes for 1 to 16, while 17 and 0 are refused rather
    // than clamped.
    EXPECT_EQ(app::decimal_integer("16", 1, 16), 16);
    EXPECT_EQ(app::decimal_integer("17", 1, 16), std::nullopt);
    EXPECT_EQ(app::decimal_integer("0", 1, 16), std::nullopt);
    EXPECT_EQ(app::decimal_real("3600", 0, 3600), 3600.0);
    // The value is compared unrounded, so a thousandth of a second past the limit is already out
    // of range.
    EXPECT_EQ(app::decimal_real("3600.001", 0, 3600), std::nullopt);
    EXPECT_EQ(app::decimal_real("-0.5", 0, 3600), std::nullopt);
}

// Without a display: exactly one line, whatever the environment names.
TEST_F(Scratch, WithoutADisplayOneLine) {
    // Removing the variables first makes the result the same on a desktop and on a build machine.
    // The string ends in a space so that a case's NAME=value can follow as a further argument of
    // env, before the program's name.
    const std::string clean =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER ";
    const struct {
        const char* name;
        std::string environment;
    } cases[] = {
        {"nothing set", ""},
        {"only WAYLAND_DISPLAY", "WAYLAND_DISPLAY=wayland-0"},
        {"an empty runtime directory", "WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR=" + dir.string()},
        {"a socket path that is not there", "WAYLAND_DISPLAY=" + at("no-socket")},
    };
    for (const auto& c : cases) {
        // With no arguments the program is asked to open its window, which is what needs a
        // display.
        const Outcome outcome = run_with_environment(clean + c.environment, "");
        // The command line is valid here, so the failure gives 1 and not the 2 of a refused
        // option.
        EXPECT_EQ(outcome.status, 1) << c.name;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1)
            << c.name << ": " << outcome.err;
        EXPECT_EQ(outcome.err.rfind("advert: no display", 0), 0u) << c.name << ": " << outcome.err;
        EXPECT_EQ(outcome.out, "") << c.name;
    }
}

// Only a window loads SDL, and only a logo of its own OpenCV and
// LittleCMS (with the libraries they bring): the window host and a logo's
// colour work are modules of their own. The dynamic loader's report
// (LD_DEBUG=libs) names every library it loads.
TEST_F(Scratch, OnlyAWindowLoadsSdlAndOnlyALogoOpenCv) {
    // The loader writes its report to standard error, mixed with the program's own messages. That
    // is why this test looks for library names and checks neither the status nor the number of
    // lines.
    const std::string clean =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER LD_DEBUG=libs";
    const std::string logo = std::string(ADVERT_SOURCE_DIR) + "/examples/logo.png";
    // The two flags say which libraries are expected: `window` for SDL, `logo` for OpenCV and
    // LittleCMS together. The window case fails for want of a display, but SDL has to be loaded
    // before that can be found out.
    const struct {
        const char* name;
        std::string args;
        bool window;
        bool logo;
    } cases[] = {
        {"--version", "--version", false, false},
        {"headless", "--headless --key-at 1", false, false},
        {"a screenshot", "--screenshot " + at("a.png") + " --at 1", false, false},
        {"a GIF", "--record " + at("a.gif") + " --length 1", false, false},
        {"a window (with no display to open it on)", "", true, false},
        {"a screenshot of a logo of its own",
         "--logo " + logo + " --screenshot " + at("b.png") + " --at 1", false, true},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run_with_environment(clean, c.args);
        // The name is searched for in the whole report, so even a lookup of the library that finds
        // nothing would count as loading it.
        const bool sdl = outcome.err.find("libSDL2") != std::string::npos;
        const bool opencv = outcome.err.find("libopencv_core") != std::string::npos;
        const bool lcms = outcome.err.find("liblcms2") != std::string::npos;
        EXPECT_EQ(sdl, c.window) << c.name;
        EXPECT_EQ(opencv, c.logo) << c.name;
        EXPECT_EQ(lcms, c.logo) << c.name;
        // A control: the program itself needs the C++ library, so its name has to appear. Without
        // this check an empty report would satisfy all the cases that expect no library.
        EXPECT_NE(outcome.err.find("libstdc++"), std::string::npos)
            << c.name << ": the loader's report is missing";
    }
}

// Without its module beside it or in the installed tree, the program says
// so in one line when a window is asked for; everything else works.
TEST_F(Scratch, WithoutTheWindowModuleOneLine) {
    // The program is copied without its modules into a bin directory of its own, so that neither
    // the place beside it nor the tree around it holds one.
    const fs::path alone = dir / "bin" / "advert";
    fs::create_directories(alone.parent_path());
    // copy_file needs a plain path, whereas ADVERT_BINARY is pasted into shell lines. The copy
    // keeps the permission bits and so can be run.
    fs::copy_file(ADVERT_PROGRAM_FILE, alone);
    // ADVERT_EMULATOR is joined to the path with nothing between them, so it has to be empty or
    // end in a space.
    const std::string program = ADVERT_EMULATOR + alone.string();
    // A display is named so that the run gets past the "no display" answer and reaches the point
    // where the window module is needed.
    const std::string command = "env DISPLAY=:99 " + program + " </dev/null >/dev/null 2>" +
                                at("err");
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    const std::string err = bytes_of(at("err"));
    EXPECT_EQ(err.rfind("advert: cannot open a window: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The same lone copy must still make a picture, as a screenshot needs no window.
    const std::string shot = program + " --screenshot " + at("s.png") + " --at 1";
    // A wait status of 0 means a normal exit with status 0, so it needs no unpacking here.
    EXPECT_EQ(std::system(shot.c_str()), 0);
    EXPECT_TRUE(fs::exists(at("s.png")));
}

// The same for a logo of its own without the module of its colour work:
// one line and status 1, nothing written.
TEST_F(Scratch, WithoutTheLogoModuleOneLine) {
    const fs::path alone = dir / "bin" / "advert";
    fs::create_directories(alone.parent_path());
    fs::copy_file(ADVERT_PROGRAM_FILE, alone);
    // The screenshot itself needs no module; the --logo option is what brings in the colour work
    // and makes this run fail.
    const std::string command = ADVERT_EMULATOR + alone.string() + " --logo " + ADVERT_SOURCE_DIR +
                                "/examples/logo.png --screenshot " + at("s.png") +
                                " --at 1 >/dev/null 2>" + at("err");
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    const std::string err = bytes_of(at("err"));
    EXPECT_EQ(err.rfind("advert: cannot read a logo's colours: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The logo is read before the show can be drawn, so the failure must come before the picture
    // file is created.
    EXPECT_FALSE(fs::exists(at("s.png")));
}

TEST(Options, VersionPrintsTheNameAndTheProjectsVersion) {
    const Outcome outcome = run_advert("--version");
    EXPECT_EQ(outcome.status, 0);
    // The literals are joined at compile time, so ADVERT_VERSION has to be defined as a quoted
    // string.
    EXPECT_EQ(outcome.out, "advert " ADVERT_VERSION "\n");
    EXPECT_EQ(outcome.err, "");
}

// A headless show has nobody to press a key, so the command must say when it ends; the message has
// to name the option that does so.
TEST(Options, HeadlessWithoutAnEndIsRefused) {
    const Outcome outcome = run_advert("--headless");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("--key-at"), std::string::npos);
}

TEST(Program, StatusAndOutputOfEachEnd) {
    // The two memory cases fail at different stages: 10,000 bytes do not hold the picture buffers
    // (error #1), while 30,000 get past them but fall short of the 43,572 the whole show needs
    // (error #2). The wrong monitor is a normal end with a message, hence status 0.
    const struct {
        const char* args;
        int status;
        const char* out;
    } cases[] = {
        {"--machine ega --headless --key-at 1", 0,
         "Sorry, you need a VGA monitor to view the screen.\n"},
        {"--memory 30000 --headless --key-at 1", 1, "Out of memory error #2\n"},
        {"--memory 10000 --headless --key-at 1", 1, "Out of memory error #1\n"},
        {"--headless --key-at 6", 0, ""},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run_advert(c.args);
        EXPECT_EQ(outcome.status, c.status) << c.args;
        EXPECT_EQ(outcome.out, c.out) << c.args;
        EXPECT_EQ(outcome.err, "") << c.args;
    }
}

TEST_F(Scratch, ScreenshotsHoldTheIndicesAndTheDacOfTheirMoment) {
    // The times are deliberately out of order, 1.5, 20 and 0, in a single run: each file must get
    // the picture of its own time, whatever its place on the command line.
    const Outcome outcome = run_advert("--screenshot " + at("logo.png") + " --at 1.5 --screenshot " +
                                       at("fireworks.png") + " --at 20 --screenshot " +
                                       at("start.png") + " --at 0");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const test::IndexedPng logo = test::read_indexed_png(at("logo.png"));
    EXPECT_EQ(logo.color_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(logo.bit_depth, 8);
    ASSERT_EQ(logo.width, 320);
    ASSERT_EQ(logo.height, 200);
    ASSERT_EQ(logo.palette.size(), 256u);
    // The logo is 158 by 67 pixels, at the top of the screen and centred: (320 - 158) / 2 = 81
    // columns from the left. For x = 0, y = 1 the screen index is 320 + 81 = 401 and the logo's is
    // 158.
    for (int y = 0; y < 67; ++y) {
        for (int x = 0; x < 158; ++x) {
            // ASSERT ends the test at the first wrong pixel; EXPECT could report 158 * 67 = 10,586
            // of them.
            ASSERT_EQ(logo.pixels[static_cast<size_t>(y * 320 + 81 + x)],
                      advert::logo_image[y * 158 + x]);
        }
    }
    // The show sets palette entries 0 to 169. The table holds three bytes an entry in the order
    // red, green, blue, so 3 * k + 1 is the green level; for k = 169 that is byte 508.
    for (int k = 0; k < 170; ++k) {
        EXPECT_EQ(logo.palette[static_cast<size_t>(k)].green,
                  emu::dac_level_to_8bit(advert::palette_table[3 * k + 1]));
    }
    const test::IndexedPng fireworks = test::read_indexed_png(at("fireworks.png"));
    // Entries 170 to 255 are not the show's: 20 seconds in, they must still hold the colours that
    // setting mode 13h gave them.
    for (int k = 170; k < 256; ++k) {
        const png_color c = fireworks.palette[static_cast<size_t>(k)];
        EXPECT_EQ(c.red, emu::dac_level_to_8bit(emu::kMode13DefaultPalette[k][0])) << k;
        EXPECT_EQ(c.green, emu::dac_level_to_8bit(emu::kMode13DefaultPalette[k][1])) << k;
        EXPECT_EQ(c.blue, emu::dac_level_to_8bit(emu::kMode13DefaultPalette[k][2])) << k;
    }
    const test::IndexedPng start = test::read_indexed_png(at("start.png"));
    EXPECT_EQ(start.width, 640) << "the text screen before the show";
    // The comparisons above use this same conversion for their expected values, so fixed numbers
    // check the conversion itself: levels run from 0 to 63, and 21 * 255 / 63 = 85.
    EXPECT_EQ(emu::dac_level_to_8bit(21), 85);
    EXPECT_EQ(emu::dac_level_to_8bit(63), 255);
}

// The show must depend on nothing but its options, such as the time of day, and the PNG files must
// carry nothing that changes from run to run, since whole files are compared.
TEST_F(Scratch, TwoRunsWriteIdenticalFiles) {
    for (const char* run : {"a", "b"}) {
        const Outcome outcome = run_advert("--screenshot " + at(std::string(run) + "1.png") +
                                           " --at 2.2 --screenshot " +
                                           at(std::string(run) + "2.png") + " --at 33.3");
        ASSERT_EQ(outcome.status, 0);
    }
    EXPECT_EQ(bytes_of(at("a1.png")), bytes_of(at("b1.png")));
    EXPECT_EQ(bytes_of(at("a2.png")), bytes_of(at("b2.png")));
    // The two moments must differ, or the equalities above would also hold for a show that stands
    // still.
    EXPECT_NE(bytes_of(at("a1.png")), bytes_of(at("a2.png")));
}

// Standard output as the file, a pipe here: written where it is, the same
// bytes as a file's.
TEST_F(Scratch, AScreenshotGoesToStandardOutputThroughAPipe) {
    ASSERT_EQ(run_advert("--screenshot " + at("file.png") + " --at 3.4").status, 0);
    // A pipe cannot be sought in or replaced by a finished file, so the picture has to be written
    // straight through. The shell returns the status of cat, the last command, so the byte
    // comparison is what shows that the picture arrived.
    const std::string piped = std::string(ADVERT_BINARY) +
                              " --screenshot /dev/stdout --at 3.4 </dev/null | cat >" +
                              at("piped.png");
    ASSERT_EQ(std::system(piped.c_str()), 0);
    EXPECT_EQ(bytes_of(at("piped.png")), bytes_of(at("file.png")));
    // Rules out that the two files are equal because both are empty.
    EXPECT_GT(bytes_of(at("file.png")).size(), 100u);
}

TEST_F(Scratch, UnwritableScreenshotFailsCleanly) {
    // Here the file cannot even be created, as its directory does not exist. The message has to
    // name the file, since a command may ask for several.
    const Outcome missing = run_advert("--screenshot " + at("no/such/dir/x.png") + " --at 1");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
    EXPECT_NE(missing.err.find("x.png"), std::string::npos);

    // /dev/full can be opened, but writes to it fail as on a full disk, so this reaches the error
    // after opening.
    const Outcome full = run_advert("--screenshot /dev/full --at 1");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
    // Cleaning up after a failed write must not delete the device or put a regular file in its
    // place, which could happen when the tests run with enough rights.
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "the device is left as it was";
    EXPECT_TRUE(fs::is_empty(dir)) << "no partial file is left behind";

    // A file-size limit (one block) is a full disk, not a fatal signal.
    const Outcome limited =
        run_with_environment("ulimit -f 1;", "--screenshot " + at("big.png") + " --at 1");
    // By default, writing past the limit raises SIGXFSZ and ends the process, which a shell would
    // report as 128 + 25 = 153. Status 1 shows that the write failed with an ordinary error
    // instead, whose system text is looked for below.
    EXPECT_EQ(limited.status, 1) << limited.err;
    EXPECT_EQ(std::count(limited.err.begin(), limited.err.end(), '\n'), 1) << limited.err;
    EXPECT_NE(limited.err.find("File too large"), std::string::npos) << limited.err;
    EXPECT_TRUE(fs::is_empty(dir)) << "no partial file is left behind";
}

}  // namespace

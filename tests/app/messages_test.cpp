// The front door's messages: nothing reported as success that failed, and
// the refusals that say what is wrong.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_support.h"

namespace {

using namespace app_test;

// --help and --version that cannot be written are a failure.
TEST(Messages, HelpAndVersionThatCannotBeWrittenFail) {
    Folder folder;
    for (const char* args : {"--help", "--version"}) {
        const std::string err = folder.file("err");
        const int raw = std::system((std::string(ADVERT_BINARY) + " " + args + " >/dev/full 2>" + err).c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << args;
        EXPECT_EQ(bytes_of(err), "advert: cannot write to standard output: No space left on device\n") << args;
        EXPECT_EQ(run_advert(folder, args).status, 0) << args;
    }
}

// One line each, status 2, nothing written.
TEST(Messages, RefusalsSayWhatIsWrong) {
    Folder folder;
    const struct {
        std::string args;
        std::string line;
    } cases[] = {
        // --scale fit is what --help shows as the default: the value is
        // taken, the option refused only where no window opens.
        {"--scale fit --headless --key-at 1", "advert: --scale: only for the window, and --headless"},
        {"--scale wide", "advert: --scale: wide is not a number; a whole number from 1 to 16 (or fit) is expected"},
        {"--speed 1e3", "advert: --speed: 1e3 is to be written in decimal digits alone"},
        {"--speed 1.5e3", "advert: --speed: 1.5e3 is to be written in decimal digits alone"},
        {"--speed 1000.5", "advert: --speed: 1000.5 is not a whole number"},
        {"--machine cga", "advert: --machine: cga is not one of vga, ega"},
        {"--line-colours ff8800", "advert: --line-colours: ff8800 is not two colours (no comma between them)"},
        {"--line-colours ff88,000000", "advert: --line-colours: ff88,000000: the top colour ff88 is wrong: 4 digits "
                                       "where RRGGBB has 6"},
        {"--line-colours ff8800,00g000", "advert: --line-colours: ff8800,00g000: the bottom colour 00g000 is "
                                         "wrong: 'g' is no hexadecimal digit"},
        {"make nothing.toml", "advert: nothing.toml: cannot be read"},
        {"new", "advert: new: name the folder"},
        {"make a.toml b.toml", "advert: make: takes one advert file and no options"},
        // A file name's escape characters and line breaks are shown, not
        // obeyed: the message stays one line and moves no cursor.
        {"--screenshot \"$(printf '\\033[2Ja\\nb.png')\" --at 1 --screenshot \"$(printf '\\033[2Ja\\nb.png')\" --at 2",
         "advert: --screenshot: \\e[2Ja\\nb.png is named twice"},
        {"--boards \"$(printf 'no\\033[2J')\" --headless --key-at 1", "no\\e[2J: cannot be read"},
    };
    for (const auto& c : cases) {
        const Ran ran = run_advert(folder, c.args);
        EXPECT_EQ(ran.status, 2) << c.args << ": " << ran.err;
        EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << c.args << ": " << ran.err;
        EXPECT_EQ(ran.err.rfind(c.line, 0), 0u) << c.args << ": " << ran.err;
        EXPECT_TRUE(fs::is_empty(folder.path)) << c.args;
    }
}

// SOURCE_DATE_EPOCH, the SAUCE record's date, is a number of seconds of
// the years 1970 to 9999, or refused in one line with nothing written.
TEST(Messages, SourceDateEpochOutOfRangeOrNoNumberIsRefused) {
    Folder folder;
    const struct {
        const char* epoch;
        int status;
        const char* says;
    } cases[] = {
        {"abc", 2, "advert: SOURCE_DATE_EPOCH: abc is not a number; whole seconds since 1970"},
        {"99999999999999999999", 2, "advert: SOURCE_DATE_EPOCH: 99999999999999999999 is out of range"},
        {"-1", 2, "advert: SOURCE_DATE_EPOCH: -1 is out of range"},
        {"253402300800", 2, "advert: SOURCE_DATE_EPOCH: 253402300800 is out of range"},
        {"763689600", 0, ""},
    };
    for (const auto& c : cases) {
        const Ran ran = run_in(folder, std::string("SOURCE_DATE_EPOCH=") + c.epoch + " " + ADVERT_BINARY,
                               "--write-ansi A.ANS");
        EXPECT_EQ(ran.status, c.status) << c.epoch << ": " << ran.err;
        if (c.status != 0) {
            EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << c.epoch << ": " << ran.err;
            EXPECT_EQ(ran.err.rfind(c.says, 0), 0u) << c.epoch << ": " << ran.err;
            EXPECT_FALSE(fs::exists(folder.path / "A.ANS")) << c.epoch;
            continue;
        }
        // 1994-03-15 in the SAUCE record's date field (offset 82 of its 128
        // bytes).
        const std::string ans = bytes_of(folder.path / "A.ANS");
        ASSERT_GT(ans.size(), 128u);
        EXPECT_EQ(ans.substr(ans.size() - 128 + 82, 8), "19940315");
    }
}

}  // namespace

namespace {

using namespace app_test;

// A headless run that takes a while shows its progress on a terminal
// (script(1) gives it one), and ends the line with the bar full; without a
// terminal it says nothing (the other tests' empty standard error).
TEST(Messages, ALongHeadlessRunShowsItsProgressOnATerminal) {
    Folder folder;
    const Ran ran = run_in(folder, "script -qec", std::string("'") + ADVERT_BINARY +
                                                      " --headless --key-at 150 --speed 1000000 2>&1' /dev/null");
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_NE(ran.out.find("\radvert: running ["), std::string::npos) << ran.out;
    const std::string last = "advert: running [##############################] 100 %, 150 of 150 virtual seconds";
    ASSERT_GE(ran.out.size(), last.size());
    EXPECT_NE(ran.out.rfind(last), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.back(), '\n') << ran.out;
}

}  // namespace

// The drop file and the terminal's answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/terminal/private/choice.h"
#include "host/terminal/private/door32.h"
#include "tests/terminal/fake_line.h"
#include "host/terminal/private/layout.h"
#include "host/terminal/private/line.h"
#include "host/terminal/terminal.h"

namespace {

using host::term::DoorFile;
using host::term::DoorFileError;

// Runs tables of cases over what is learned of a caller: the drop file is parsed or refused, the
// terminal's replies are taken out of its keys, and the replies, the door, the locale and the line
// speed together choose how the show is sent and where it stands. The refusals need real files, a
// pipe and a device, and the locale test changes this process's environment. The helper here
// builds a drop file of eleven lines, of which a test sets four and the line ending.
std::string door32(const std::string& type, const std::string& baud, const std::string& minutes,
                   const std::string& emulation, const char* end = "\r\n") {
    const std::string lines[] = {type,       "5",      baud,       "Harbor BBS 1.0", "12",
                                 "Ann Smith", "Annie",  "100",      minutes,          emulation,
                                 "3"};
    std::string text;
    for (const std::string& line : lines) {
        text += line + end;
    }
    return text;
}

TEST(Door32, ReadsTheLineTheSpeedTheTimeLeftAndTheEmulation) {
    struct Case {
        std::string text;
        int type;
        uint64_t baud;
        int64_t minutes;
        int emulation;
        bool local;
    };
    // In the case without a node line, rfind finds the last 3 of the text, which is the node's
    // line itself, so the cut leaves ten lines that end with the emulation. Type 2 with speed 0 is
    // expected to be local just as type 0 is, and the minutes play no part in that.
    const Case cases[] = {
        {door32("2", "115200", "45", "1"), 2, 115200, 45, 1, false},
        {door32("1", "2400", "3", "4", "\n"), 1, 2400, 3, 4, false},  // LF alone
        {door32("0", "0", "60", "1"), 0, 0, 60, 1, true},
        {door32("2", "0", "10", "1"), 2, 0, 10, 1, true},              // speed 0: not limited
        {door32(" 2 ", "38400 ", "7", "1"), 2, 38400, 7, 1, false},    // spaces round a number
        {door32("2", "9600", "1", "0").substr(0, door32("2", "9600", "1", "0").rfind("3")), 2,
         9600, 1, 0, false},                                            // no node line
        {door32("2", "2400", "5", "1", "\r"), 2, 2400, 5, 1, false},   // CR alone
        {"\xEF\xBB\xBF" + door32("2", "300", "5", "1"), 2, 300, 5, 1, false},  // a byte-order mark
        {door32("2", "100000000", "2147483647", "1"), 2, 100000000, 2147483647, 1, false},  // the largest
        {door32("2", "0", "0", "1"), 2, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        const DoorFile door = host::term::parse_door32(c.text, "door32.sys");
        EXPECT_EQ(door.line_type, c.type);
        EXPECT_EQ(door.baud, c.baud);
        EXPECT_EQ(door.minutes_left, c.minutes);
        EXPECT_EQ(door.emulation, c.emulation);
        EXPECT_EQ(door.local(), c.local);
    }
}

// Every drop file refused, as the door reads it from its path: one line
// naming the file (and the line), the value quoted with its control bytes
// escaped, the range stated.
TEST(Door32, ADropFileThatCannotBeUsedIsOneLineNamingWhere) {
    const std::string dir = ::testing::TempDir() + "door32-" + std::to_string(getpid());
    // create_directories returns true only when it made the folder, so a leftover of the same name
    // stops the test here.
    ASSERT_TRUE(std::filesystem::create_directories(dir));
    const std::string file = dir + "/door32.sys";
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading and writing, because on Linux that does not wait for another end, where
    // opening only to write would. With a writer held open, a plain read of the pipe would wait
    // for data instead of meeting the end of the file, so the refusal has to come from what the
    // path is.
    const int writer = open(fifo.c_str(), O_RDWR);  // a writer that stays
    ASSERT_GE(writer, 0);
    const std::string is = "; is it a DOOR32.SYS file?";
    struct Case {
        std::string path;  // empty: `text` written to a file
        std::string text;
        std::string message;  // after "PATH"
    };
    // A file that ends early is blamed on the line after its last one: two lines give ":3:". The
    // speed is tried on both sides of its lower bound, with 1 and 299, and just above its upper
    // one; the minutes at one above 2147483647. A long value is quoted up to 40 characters, so
    // sixty nines become forty and three dots. A backslash in the value is itself escaped, as
    // \x5C, so it cannot be taken for the start of an escape.
    const Case cases[] = {
        {"", "", ":1: the file ends after 0 lines; a DOOR32.SYS file has 11 (the emulation is line 10)"},
        {"", "2\r\n5\r\n", ":3: the file ends after 2 lines; a DOOR32.SYS file has 11 (the emulation is line 10)"},
        {"", door32("telnet", "115200", "45", "1"),
         ":1: \"telnet\" is not the line type (0 local, 1 serial, 2 telnet)" + is},
        {"", door32("2", "fast", "45", "1"),
         ":3: \"fast\" is not the line speed in bits a second (0 for none, or 300 to 100000000)" + is},
        {"", door32("2", "1", "45", "1"),
         ":3: \"1\" is not the line speed in bits a second (0 for none, or 300 to 100000000)" + is},
        {"", door32("2", "299", "45", "1"),
         ":3: \"299\" is not the line speed in bits a second (0 for none, or 300 to 100000000)" + is},
        {"", door32("2", "100000001", "45", "1"),
         ":3: \"100000001\" is not the line speed in bits a second (0 for none, or 300 to 100000000)" + is},
        {"", door32("2", "115200", "45.5", "1"), ":9: \"45.5\" is not the minutes left (0 to 2147483647)" + is},
        {"", door32("2", "115200", "-5", "1"), ":9: \"-5\" is not the minutes left (0 to 2147483647)" + is},
        {"", door32("2", "115200", "2147483648", "1"),
         ":9: \"2147483648\" is not the minutes left (0 to 2147483647)" + is},
        {"", door32("2", "115200", "45", "7"),
         ":10: \"7\" is not the emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics)" + is},
        // A binary line: its escape bytes never reach the terminal raw.
        {"", door32("2", std::string("\x1b[2J\x07\x9b\\", 7), "45", "1"),
         ":3: \"\\x1B[2J\\x07\\x9B\\x5C\" is not the line speed in bits a second (0 for none, or 300 "
         "to 100000000)" + is},
        {"", door32("2", std::string(60, '9'), "45", "1"),
         ":3: \"" + std::string(40, '9') +
             "...\" is not the line speed in bits a second (0 for none, or 300 to 100000000)" + is},
        {"", std::string(5000, '\n'), ": longer than 4096 bytes; a DOOR32.SYS file is eleven short lines"},
        {"/dev/zero", "", ": is a device; a drop file is the DOOR32.SYS text file a board writes"},
        {dir, "", ": is a folder; a drop file is the DOOR32.SYS text file a board writes"},
        {fifo, "", ": is a pipe or a socket, not a file; a drop file is the DOOR32.SYS text file a board writes"},
        {dir + "/none.sys", "", ": cannot read the drop file: No such file or directory"},
    };
    for (const Case& c : cases) {
        const std::string path = c.path.empty() ? file : c.path;
        if (c.path.empty()) {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before it is read. Opening it empties what the case before wrote, and an
            // empty text still leaves an empty file.
            std::ofstream(file, std::ios::binary) << c.text;
        }
        try {
            host::term::read_door32(path);
            // Reached only when nothing was thrown, so a file wrongly accepted fails the test
            // instead of passing unseen.
            ADD_FAILURE() << "accepted: " << path << ": " << c.text;
        } catch (const DoorFileError& error) {
            EXPECT_EQ(error.what(), path + c.message);
        }
    }
    close(writer);
    std::filesystem::remove_all(dir);
}

TEST(Door32, TheTimeLeftEndsTheShowWithTimeToSpare) {
    // Ten minutes are 600 seconds and the show ends at 598, two seconds early. With no time left
    // the end is 0 and not -2.
    EXPECT_DOUBLE_EQ(host::door_end_seconds(10), 598.0);
    EXPECT_DOUBLE_EQ(host::door_end_seconds(0), 0.0);
}

TEST(TerminalAnswers, TheFilterTakesAnswersOutOfTheKeys) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::string keys;
        bool syncterm;
        bool sixel;
        bool answered;
        host::term::TerminalSize size{};
    };
    // The size replies give height before width, the expected sizes width before height: 4;600;960
    // is a text area 960 wide and 600 high, and 6;20;10 a cell 10 wide and 20 high. In a reply to
    // the device attributes the first number is the class and a later 4 means sixel, so ?62;4c has
    // it and ?4c does not. Size replies alone leave answered false.
    const Case cases[] = {
        {"SyncTERM", {"\x1b[=67;84;101;114;109;1;324c"}, "", true, false, true},
        {"xterm's size: text area, cell, rows and columns",
         {"\x1b[4;600;960t\x1b[6;20;10t\x1b[8;30;96t\x1b[?62;4c"}, "", false, true, true, {30, 96, 960, 600, 10, 20}},
        {"a size alone is no device attributes", {"\x1b[8;25;80t", "x"}, "x", false, false, false, {25, 80, 0, 0, 0, 0}},
        {"a size split across reads", {"\x1b[4;40", "0;640t"}, "", false, false, false, {0, 0, 640, 400, 0, 0}},
        {"a CSI t with a prefix is keys", {"\x1b[?8;1;2t"}, "\x1b[?8;1;2t", false, false, false},
        {"xterm as a VT340", {"\x1b[?63;1;2;4;6;9;15;22c\x1b[>41;380;0c"}, "", false, true, true},
        {"a VT100", {"\x1b[?1;2c"}, "", false, false, true},
        {"the class is not an attribute", {"\x1b[?4c"}, "", false, false, true},
        {"split across reads, keys round it", {"a\x1b[?6", "2;4c", "b"}, "ab", false, true, true},
        {"an arrow key is keys", {"\x1b[A"}, "\x1b[A", false, false, false},
        {"a lone Esc is a key once nothing follows", {"\x1b", ""}, "\x1b", false, false, false},
    };
    for (const Case& c : cases) {
        // One filter serves all reads of a case, since it must hold an unfinished sequence from
        // one read to the next: "a", then ESC[?6 and 2;4c, then "b" gives the keys "ab".
        host::term::AnswerFilter filter;
        host::term::TerminalAnswer answer;
        std::string keys;
        for (const std::string& read : c.reads) {
            keys += filter.feed(read, &answer);
            // An empty read stands for a line gone quiet. Only then is a held Esc known to be a
            // key and not the start of a reply, and flush hands it over.
            if (read.empty()) {
                keys += filter.flush();
            }
        }
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_EQ(answer.syncterm, c.syncterm) << c.name;
        EXPECT_EQ(answer.sixel, c.sixel) << c.name;
        EXPECT_EQ(answer.answered, c.answered) << c.name;
        // A size the terminal did not report is expected to stay 0, which the layouts below take
        // as not known.
        EXPECT_EQ(answer.size.rows, c.size.rows) << c.name;
        EXPECT_EQ(answer.size.columns, c.size.columns) << c.name;
        EXPECT_EQ(answer.size.text_width, c.size.text_width) << c.name;
        EXPECT_EQ(answer.size.text_height, c.size.text_height) << c.name;
        EXPECT_EQ(answer.size.cell_width, c.size.cell_width) << c.name;
        EXPECT_EQ(answer.size.cell_height, c.size.cell_height) << c.name;
    }
}

TEST(TerminalLayout, TheShowIsCentredAndTheSixelPictureFitsTheTerminalAt4To3) {
    using host::term::Layout;
    using host::term::TerminalSize;
    struct Case {
        const char* name;
        TerminalSize size;
        Layout cells;
        Layout sixel;
    };
    // The cells are centred by halving what is left over, rounded down: 50 rows and 200 columns
    // give row 12 and column 60. The picture there has 800 - 16 = 784 pixels of height, so 784 * 4
    // / 3 = 1045 of width, and starts at (1600 - 1045) / 2 = 277 pixels, which is column 34 of 8
    // pixels each. A missing cell size is the text area divided by the rows and columns, 960 / 96
    // = 10, and a missing text area is the product.
    const Case cases[] = {
        {"nothing known: as the screen is, top left", {}, {}, {}},
        {"80 x 25 of 8 x 16 pixels (640 x 400)", {25, 80, 640, 400, 8, 16}, {}, {0, 8, 512, 384}},
        // 960 x 600, a row kept free: 580 high, 773 wide, centred.
        {"96 x 30 of 10 x 20", {30, 96, 960, 600, 10, 20}, {2, 8}, {0, 9, 773, 580}},
        {"the cell from the text area and the rows", {30, 96, 960, 600, 0, 0}, {2, 8}, {0, 9, 773, 580}},
        {"the text area from the cells", {30, 96, 0, 0, 10, 20}, {2, 8}, {0, 9, 773, 580}},
        {"a wide window: the height sets the size", {50, 200, 1600, 800, 8, 16}, {12, 60}, {0, 34, 1045, 784}},
        {"smaller than 80 x 25: fitted to 80 x 25 cells", {20, 60, 480, 320, 8, 16}, {}, {0, 8, 512, 384}},
        {"rows and columns only: no pixels", {40, 100, 0, 0, 0, 0}, {7, 10}, {}},
    };
    for (const Case& c : cases) {
        const Layout cells = host::term::cells_layout(c.size);
        const Layout sixel = host::term::sixel_layout(c.size);
        EXPECT_EQ(cells.row, c.cells.row) << c.name;
        EXPECT_EQ(cells.column, c.cells.column) << c.name;
        EXPECT_EQ(sixel.row, c.sixel.row) << c.name;
        EXPECT_EQ(sixel.column, c.sixel.column) << c.name;
        EXPECT_EQ(sixel.picture_width, c.sixel.picture_width) << c.name;
        EXPECT_EQ(sixel.picture_height, c.sixel.picture_height) << c.name;
    }
}

TEST(TerminalAnswers, TheQuestionWaitsNoLongerThanItsTimeout) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        std::deque<host::term::FakeLine::Arrival> arrivals;
        milliseconds waited;
        bool syncterm;
        std::string keys;
    };
    // The wait ends at once when both device attribute replies are in, even with no size reported.
    // After a single reply it goes on for 150 ms, so one at 30 ms ends it at 180. A key does not
    // shorten the wait and is kept for the caller.
    const Case cases[] = {
        {"nothing answers", {}, milliseconds(1000), false, ""},
        {"both answers at once", {{milliseconds(40), "\x1b[?1;2c\x1b[>0;10;1c"}}, milliseconds(40),
         false, ""},
        {"one answer: a short while more",
         {{milliseconds(30), "\x1b[=67;84;101;114;109;1;324c"}}, milliseconds(180), true, ""},
        {"a key meanwhile", {{milliseconds(10), "q"}}, milliseconds(1000), false, "q"},
    };
    for (const Case& c : cases) {
        host::term::FakeLine line(c.arrivals);
        // Starts as true so that the check below shows ask_terminal itself cleared it.
        bool hung_up = true;
        const host::term::TerminalAnswer answer =
            host::term::ask_terminal(line, milliseconds(1000), hung_up);
        EXPECT_FALSE(hung_up) << c.name;
        // The three size questions, for the text area, the cell and the rows and columns, go
        // before the two for the device attributes, whose replies end the wait.
        EXPECT_EQ(line.sent(), "\x1b[14t\x1b[16t\x1b[18t\x1b[c\x1b[>c") << c.name;
        // The time is read from the fake line's own clock, which starts at the epoch, so the waits
        // can be compared exactly.
        EXPECT_EQ(line.now() - host::term::Clock::time_point(), c.waited) << c.name;
        EXPECT_EQ(answer.syncterm, c.syncterm) << c.name;
        EXPECT_EQ(answer.keys, c.keys) << c.name;
    }
}

TEST(TerminalAnswers, TheTypeFollowsTheAnswerTheDropFileAndTheLocale) {
    using host::TerminalType;
    host::term::TerminalAnswer none;
    host::term::TerminalAnswer syncterm;
    syncterm.answered = syncterm.syncterm = true;
    host::term::TerminalAnswer vt;
    vt.answered = true;
    host::term::TerminalAnswer sixel = vt;
    sixel.sixel = true;
    struct Case {
        const char* name;
        host::term::TerminalAnswer answer;
        bool door;
        bool utf8;
        TerminalType type;
        bool palette;
        uint64_t baud = 0;
    };
    // A UTF-8 locale counts only once the terminal has answered, and not through a door, where the
    // expected type is ansi even for a terminal with sixel. Speed 0, the default here, does not
    // rule sixel out. The least speed is itself enough, and one below it falls back to what the
    // locale allows.
    const Case cases[] = {
        {"nothing answers", none, false, true, TerminalType::ansi, false},
        {"SyncTERM", syncterm, false, false, TerminalType::ansi, true},
        {"SyncTERM through a door", syncterm, true, true, TerminalType::ansi, true},
        {"a VT in a UTF-8 locale", vt, false, true, TerminalType::utf8, false},
        {"a VT elsewhere", vt, false, false, TerminalType::ansi, false},
        {"a VT through a door", vt, true, true, TerminalType::ansi, false},
        {"sixel", sixel, false, false, TerminalType::sixel, false},
        {"sixel through a door", sixel, true, true, TerminalType::ansi, false},
        {"sixel on a line that carries a picture a second", sixel, false, false, TerminalType::sixel, false,
         host::term::kSixelLeastBaud},
        {"sixel on a slower line, a UTF-8 locale", sixel, false, true, TerminalType::utf8, false,
         host::term::kSixelLeastBaud - 1},
        {"sixel on a 9600 bps line", sixel, false, false, TerminalType::ansi, false, 9600},
    };
    for (const Case& c : cases) {
        const host::term::Choice choice = host::term::choose_type(c.answer, c.door, c.utf8, c.baud);
        EXPECT_EQ(choice.type, c.type) << c.name;
        EXPECT_EQ(choice.palette, c.palette) << c.name;
    }
}

TEST(TerminalAnswers, TheLocaleSaysUtf8) {
    struct Case {
        const char* all;
        const char* ctype;
        const char* lang;
        bool utf8;
    };
    // The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides alone: LC_ALL=C
    // wins over a UTF-8 LANG, while two empty strings let LANG through.
    const Case cases[] = {
        {nullptr, nullptr, "en_GB.UTF-8", true},  {nullptr, nullptr, "C.utf8", true},
        {nullptr, nullptr, "C", false},           {nullptr, nullptr, nullptr, false},
        {"C", nullptr, "en_GB.UTF-8", false},     {nullptr, "de_DE.UTF-8", "C", true},
        {"", "", "fr_FR.UTF-8", true},
    };
    for (const Case& c : cases) {
        const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
        const char* values[] = {c.all, c.ctype, c.lang};
        // All three are set or removed for each case, so neither the case before nor the
        // environment the tests were started in can decide the result.
        for (int k = 0; k < 3; ++k) {
            if (values[k] == nullptr) {
                unsetenv(names[k]);
            } else {
                setenv(names[k], values[k], 1);
            }
        }
        EXPECT_EQ(host::term::utf8_locale(), c.utf8)
            << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
    }
}

}  // namespace

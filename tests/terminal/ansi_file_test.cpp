// The still ANSI advert: its screen read back through libvterm, and its
// SAUCE record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host/terminal/private/ansi_file.h"
#include "host/terminal/private/cells.h"
#include "host/terminal/terminal.h"
#include "vterm_screen.h"

namespace {

using host::term::Colours;
using host::term::TermCell;
using host::term::TermGrid;

// Checks the still ANSI advert in its two parts: the screen is fed to a libvterm terminal and
// compared with what was meant, and the 128-byte SAUCE record is read field by field. The two
// readers take its numbers low byte first; the casts to uint8_t keep bytes above 0x7F from being
// sign-extended where char is signed. The first two tests try the screen and the record alone, the
// last two the file on disk, written or refused.
uint32_t read16(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}
// 4242 is 0x1092, stored as 92 10 00 00: the low half gives 0x1092 and the high half 0.
uint32_t read32(const std::string& bytes, size_t at) {
    return read16(bytes, at) | read16(bytes, at + 2) << 16;
}

TEST(AnsiFile, TheScreenReadsBackCellForCell) {
    TermGrid cells;
    cells.fill(host::term::blank_cell(Colours::ansi16));
    for (int column = 0; column < 80; ++column) {
        cells[static_cast<size_t>(3 * 80 + column)] = TermCell{0xDF, static_cast<uint32_t>(column % 16), 4};
    }
    cells[4 * 80 + 0] = TermCell{'x', 14, 0};  // right after a full row
    cells[7 * 80 + 10] = TermCell{0x82, 10, 1};
    cells[7 * 80 + 11] = TermCell{' ', 7, 2};  // a blank with a background is kept
    int rows = 0;
    const std::string screen = host::term::ansi_screen(cells, &rows);
    EXPECT_EQ(rows, 8);
    // Rows 0-2, 4-6 and the end get CR LF; the full row 3 none, for a BBS
    // terminal has moved to the next row at its 80th character.
    size_t line_ends = 0;
    for (size_t at = screen.find("\r\n"); at != std::string::npos; at = screen.find("\r\n", at + 1)) {
        ++line_ends;
    }
    EXPECT_EQ(line_ends, 7u);
    // These are the first two bytes of the block characters in UTF-8; the screen must hold single
    // code page 437 bytes such as 0xDF instead.
    EXPECT_EQ(screen.find("\xE2\x96"), std::string::npos);
    test::VtermScreen terminal(true);
    terminal.feed(screen);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const TermCell want = cells[static_cast<size_t>(row * 80 + column)];
            TermCell seen = terminal.term_cell(row, column, Colours::ansi16);
            // A blank shows no ink, so its foreground is not compared. A background other than 0
            // still is, as for the blank on colour 2 in row 7.
            if (want.code == ' ') {
                seen.foreground = want.foreground;
                if (want.background == 0) {
                    seen.background = 0;  // the terminal's own background: black here
                }
            }
            EXPECT_EQ(seen, want) << row << "," << column;
        }
    }
}

TEST(AnsiFile, TheSauceRecordDescribesAnEightyColumnAnsiScreen) {
    const std::string record = host::term::sauce_record("Harbor Lights", "19940315", 4242, 23);
    ASSERT_EQ(record.size(), 128u);
    EXPECT_EQ(record.substr(0, 7), "SAUCE00");
    // The title is padded with spaces to 35 characters, the font name further down with zero bytes
    // to 22.
    EXPECT_EQ(record.substr(7, 35), "Harbor Lights" + std::string(22, ' '));
    EXPECT_EQ(record.substr(82, 8), "19940315");
    EXPECT_EQ(read32(record, 90), 4242u);
    EXPECT_EQ(record[94], 1);  // character
    EXPECT_EQ(record[95], 1);  // ANSi
    EXPECT_EQ(read16(record, 96), 80u);
    EXPECT_EQ(read16(record, 98), 23u);
    EXPECT_EQ(record[104], 0);  // no comments
    EXPECT_EQ(record.substr(106, 22), std::string("IBM VGA") + std::string(15, '\0'));
}

TEST(AnsiFile, TheAdvertIsTheLogoAndTheSevenLinesWithItsRecord) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/advert-ansi-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/ADVERT.ANS";
    setenv("SOURCE_DATE_EPOCH", "763689600", 1);  // 1994-03-15
    host::write_ansi_advert(file, show_pc::Settings{});
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 129u);
    // The file ends with one 0x1A byte and the 128-byte record; the record's size field counts
    // only what comes before them. The check above keeps this unsigned subtraction from wrapping
    // on a short file.
    const size_t eof = bytes.size() - 129;
    EXPECT_EQ(bytes[eof], '\x1a');
    const std::string record = bytes.substr(eof + 1);
    EXPECT_EQ(record.substr(0, 7), "SAUCE00");
    EXPECT_EQ(read32(record, 90), eof);
    EXPECT_EQ(record.substr(82, 8), "19940315");
    EXPECT_EQ(record.substr(7, 25), "Harbor Lights       (012)");
    test::VtermScreen terminal(true);
    terminal.feed(bytes.substr(0, eof));
    const char* const lines[] = {
        "Harbor Lights       (012)", "Velvet Static       (034)", "Night Owl Station   (056)",
        "Paper Lanterns      (078)", "Lunar Outpost       (091)", "Amber Meadow        (013)",
        "Iron Orchard        (035)"};
    for (int k = 0; k < 7; ++k) {
        // The lines stand on every second row from 10 to 22, hence the 23 rows in the record; 25
        // characters centred in 80 columns start at column 27.
        EXPECT_EQ(terminal.row_text(10 + 2 * k), std::string(27, ' ') + lines[k]);
    }
    EXPECT_EQ(read16(record, 98), 23u);
    // The logo: half blocks in the rows above.
    int blocks = 0;
    // The logo is 67 pixels high and a cell covers 8, so it ends in row 8.
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 80; ++column) {
            const TermCell cell = terminal.term_cell(row, column, Colours::ansi16);
            blocks += cell.code == 0xDF || cell.code == 0xDC || cell.background != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(blocks, 200);
    // Made again, the same bytes.
    host::write_ansi_advert(file, show_pc::Settings{});
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
              bytes);
    std::remove(file.c_str());
    rmdir(folder);
}

// Without VGA the show still ends with status 0, so the writer has to notice that the lines never
// appeared, throw, and leave no file behind.
TEST(AnsiFile, AShowThatNeverShowsItsLinesWritesNothing) {
    char folder[] = "/tmp/advert-ansi-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/NONE.ANS";
    show_pc::Settings ega;
    ega.machine.adapter = emu::Adapter::ega;
    EXPECT_THROW(host::write_ansi_advert(file, ega), std::runtime_error);
    EXPECT_NE(access(file.c_str(), F_OK), 0);
    rmdir(folder);
}

}  // namespace

// The cells a terminal is given for a screen: text where the board lines
// have risen, half blocks for the rest, the text mode's own cells.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "emu/palettes.h"
#include "emu/video_rom.h"
#include "host/terminal/private/cells.h"

namespace {

using host::term::Cell;
using host::term::Grid;
using host::term::kBackground;

constexpr int kWidth = 320;

// A mode 13h screen, all colour 0, with a DAC whose entry i is (i/4, 0, 63-i/4)
// so that every index has its own colour; entry 0 is the flash's red.
struct Fixture {
    emu::Screen screen;
    std::string lines[7];
    const uint8_t* font = emu::kRomFont8x16;

    Fixture() {
        screen.mode = 0x13;
        screen.width = 320;
        screen.height = 200;
        screen.pixels.assign(64000, 0);
        for (int i = 0; i < 256; ++i) {
            screen.palette[i][0] = static_cast<uint8_t>(i / 4);
            screen.palette[i][1] = static_cast<uint8_t>(i % 64);
            screen.palette[i][2] = static_cast<uint8_t>(63 - i / 4);
        }
        screen.palette[0][0] = 40;
        screen.palette[0][1] = 0;
        screen.palette[0][2] = 0;
        for (auto& line : lines) {
            line = std::string(25, ' ');
        }
    }

    void set(int x, int y, uint8_t index) { screen.pixels[y * kWidth + x] = index; }

    // Line k's character c drawn as the reveal draws it, risen by `rows`
    // rows of 16 (16: in place).
    void draw_character(int k, int c, uint8_t code, int rows = 16) {
        lines[k][static_cast<size_t>(c)] = static_cast<char>(code);
        const int x = 60 + 8 * c;
        const int bottom = 75 + 16 * k + 15;
        for (int r = 0; r < rows; ++r) {
            const uint8_t bits = font[16 * code + r];
            const int y = bottom - (rows - 1) + r;
            for (int b = 0; b < 8; ++b) {
                set(x + b, y, (bits & (0x80 >> b)) != 0 ? static_cast<uint8_t>(96 + r) : 0);
            }
        }
    }

    Grid render(int* risen = nullptr) {
        host::term::Source source;
        source.screen = &screen;
        source.font = font;
        for (int k = 0; k < 7; ++k) {
            source.board_lines[k] = reinterpret_cast<const uint8_t*>(lines[k].data());
        }
        return host::term::render_cells(source, risen);
    }

    uint32_t rgb(uint8_t index) const {
        const auto level = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
        return level(screen.palette[index][0]) << 16 | level(screen.palette[index][1]) << 8 |
               level(screen.palette[index][2]);
    }
};

TEST(TerminalCells, RisenCharactersAreTextOnTheirRowAndTheirPixelsLeaveThePicture) {
    Fixture f;
    f.draw_character(0, 0, 'H');
    f.draw_character(3, 24, ')');
    f.draw_character(6, 12, 0x82);  // é: any code page 437 character
    int risen = 0;
    const Grid grid = f.render(&risen);
    EXPECT_EQ(risen, 7 * 25);  // the blank characters of the other lines count as risen too
    const Cell& h = host::term::at(grid, 10, 27);
    EXPECT_EQ(h.code, 'H');
    EXPECT_EQ(h.background, f.rgb(0) | kBackground);
    EXPECT_EQ(host::term::at(grid, 16, 51).code, ')');
    EXPECT_EQ(host::term::at(grid, 22, 39).code, 0x82);
    // The glyph's pixels are text now: the cells over them are background.
    for (int row = 9; row <= 11; ++row) {
        for (int column = 15; column <= 16; ++column) {
            const Cell& cell = host::term::at(grid, row, column);
            EXPECT_EQ(cell.foreground, f.rgb(0) | kBackground) << row << "," << column;
            EXPECT_EQ(cell.background, f.rgb(0) | kBackground) << row << "," << column;
        }
    }
}

TEST(TerminalCells, ALineStillRisingShowsAsPixelsNotText) {
    for (int rows : {6, 10, 15}) {
        Fixture f;
        f.draw_character(2, 5, 'W', rows);
        const Grid grid = f.render();
        EXPECT_NE(host::term::at(grid, 14, 32).code, 'W') << rows;
        // Its ink lights the half blocks over it.
        bool lit = false;
        for (int row = 13; row <= 15; ++row) {
            for (int column = 25; column <= 26; ++column) {
                const Cell& cell = host::term::at(grid, row, column);
                lit = lit || (cell.foreground & kBackground) == 0 ||
                      (cell.background & kBackground) == 0;
            }
        }
        EXPECT_TRUE(lit) << rows;
    }
}

TEST(TerminalCells, WhatTheScreenDoesNotShowIsNeverText) {
    // The screen shows E where the board list has F, whose pixels are all
    // E's: an F is not what a caller would see.
    Fixture f;
    f.draw_character(4, 7, 'E');
    f.lines[4][7] = 'F';
    EXPECT_NE(host::term::at(f.render(), 18, 34).code, 'F');
}

TEST(TerminalCells, ASparkOverARisenLineLeavesItText) {
    Fixture f;
    f.draw_character(1, 3, 'A');
    // Sparks on the black between the glyph's strokes (fireworks colours).
    for (int y = 91; y < 107; ++y) {
        if (f.screen.pixels[y * kWidth + 84] == 0) {
            f.set(84, y, 15);
        }
    }
    const Grid grid = f.render();
    EXPECT_EQ(host::term::at(grid, 12, 30).code, 'A');
}

TEST(TerminalCells, AHalfShowsItsMostCommonSparkAndOneSparkIsEnough) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint8_t>> pixels;  // offsets in the 4 x 4 half, colours
        uint8_t expected;
    };
    const Case cases[] = {
        {"nothing: background", {}, 0},
        {"one spark", {{5, 50}}, 50},
        {"the most common wins", {{0, 60}, {1, 70}, {2, 70}}, 70},
        {"equals: the lower index", {{0, 80}, {15, 64}}, 64},
    };
    for (const Case& c : cases) {
        Fixture f;
        for (const auto& [offset, colour] : c.pixels) {
            f.set(200 + offset % 4, 40 + offset / 4, colour);  // cell (5, 50), upper half
        }
        const Grid grid = f.render();
        const Cell& cell = host::term::at(grid, 5, 50);
        const uint32_t expected = c.expected == 0 ? (f.rgb(0) | kBackground) : f.rgb(c.expected);
        EXPECT_EQ(cell.code, host::term::kUpperHalf) << c.name;
        EXPECT_EQ(cell.foreground, expected) << c.name;
        EXPECT_EQ(cell.background, f.rgb(0) | kBackground) << c.name;
    }
}

// Inside a dense picture (the logo) a half is lit only when at least half
// of it is: a gap of three black columns between two letters stays black
// at 4 pixels a half, where a single spark would light it.
TEST(TerminalCells, InADensePictureAHalfNeedsMostOfItsPixels) {
    struct Case {
        const char* name;
        int lit_columns;  // of the upper half of cell (5, 50), from its left
        uint8_t expected;
    };
    const Case cases[] = {
        {"a gap of the whole half", 0, 0},
        {"a gap of three columns", 1, 0},
        {"half of it", 2, 107},
        {"three columns", 3, 107},
        {"all of it", 4, 107},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Letters all around: the 12 x 12 pixels about the half are lit
        // but for the half itself.
        for (int y = 36; y < 48; ++y) {
            for (int x = 196; x < 208; ++x) {
                const bool in_half = x >= 200 && x < 204 && y >= 40 && y < 44;
                if (!in_half || x - 200 < c.lit_columns) {
                    f.set(x, y, 107);
                }
            }
        }
        const Grid grid = f.render();
        const Cell& cell = host::term::at(grid, 5, 50);
        const uint32_t expected = c.expected == 0 ? (f.rgb(0) | kBackground) : f.rgb(c.expected);
        EXPECT_EQ(cell.foreground, expected) << c.name;
    }
}

// The quarters of a cell (2 x 4 pixels) keep the gaps between the logo's
// letters that its halves (4 x 4) lose: a gap of two columns inside a
// dense picture leaves the cell's right quarters black, though each half
// is lit half way and so lit whole.
TEST(TerminalCells, InADensePictureTheQuartersKeepAGapOfTwoColumns) {
    struct Case {
        const char* name;
        int gap_from;  // the black columns of cell (5, 50): 200 + gap_from to 203
        bool right_lit;
        bool left_lit;
        bool half_lit;  // the upper half, as the halves alone showed it
    };
    const Case cases[] = {
        {"no gap", 4, true, true, true},
        {"a gap of one column: half of the quarter still lit", 3, true, true, true},
        {"a gap of two columns: the half lit whole", 2, false, true, true},
        {"a gap of three columns", 1, false, true, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        for (int y = 32; y < 56; ++y) {
            for (int x = 192; x < 216; ++x) {
                if (x < 200 + c.gap_from || x >= 204) {
                    f.set(x, y, 107);
                }
            }
        }
        const Grid grid = f.render();
        const Cell& cell = host::term::at(grid, 5, 50);
        ASSERT_TRUE(cell.quartered) << c.name;
        const uint32_t lit = f.rgb(107), black = f.rgb(0) | kBackground;
        for (int q = 0; q < 4; ++q) {
            const bool left = q % 2 == 0;
            EXPECT_EQ(cell.quarters[static_cast<size_t>(q)],
                      (left ? c.left_lit : c.right_lit) ? lit : black)
                << c.name << ", quarter " << q;
        }
        EXPECT_EQ(cell.foreground, c.half_lit ? lit : black) << c.name;
    }
}

TEST(TerminalCells, TheLowerHalfIsTheBackgroundColourOfTheCell) {
    Fixture f;
    f.set(8, 196, 33);  // cell (24, 2), lower half
    const Grid grid = f.render();
    const Cell& cell = host::term::at(grid, 24, 2);
    EXPECT_EQ(cell.foreground, f.rgb(0) | kBackground);
    EXPECT_EQ(cell.background, f.rgb(33));
}

TEST(TerminalCells, TextModeShowsTheAdaptersOwnCells) {
    emu::Screen screen;
    screen.mode = 3;
    screen.width = 640;
    screen.height = 400;
    emu::text_mode_palette(screen.palette);
    uint8_t memory[4000];
    for (int k = 0; k < 2000; ++k) {
        memory[2 * k] = 0;
        memory[2 * k + 1] = 0x07;
    }
    const char prompt[] = "C:\\>";
    for (int k = 0; k < 4; ++k) {
        memory[2 * k] = static_cast<uint8_t>(prompt[k]);
    }
    memory[2 * 81] = 0xDB;
    memory[2 * 81 + 1] = 0x1E;  // yellow on blue
    host::term::Source source;
    source.screen = &screen;
    source.text_memory = memory;
    const Grid grid = host::term::render_cells(source);
    EXPECT_EQ(host::term::at(grid, 0, 2).code, '\\');
    EXPECT_EQ(host::term::at(grid, 0, 2).foreground, 0xAAAAAAu);
    EXPECT_EQ(host::term::at(grid, 0, 2).background, 0x000000u);
    EXPECT_EQ(host::term::at(grid, 0, 9).code, ' ');  // a NUL shows as a space
    EXPECT_EQ(host::term::at(grid, 1, 1).code, 0xDB);
    EXPECT_EQ(host::term::at(grid, 1, 1).foreground, 0xFFFF55u);
    EXPECT_EQ(host::term::at(grid, 1, 1).background, 0x0000AAu);
}

}  // namespace

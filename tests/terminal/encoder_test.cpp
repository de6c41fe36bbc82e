// What a terminal is sent for the cells: read back through libvterm, the
// terminal shows the cells; within a budget it gets there in turns; its
// colours are the nearest the model has.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "host/terminal/private/cells.h"
#include "host/terminal/private/encoder.h"
#include "vterm_screen.h"

namespace {

using host::term::Cell;
using host::term::Colours;
using host::term::Grid;
using host::term::kBackground;
using host::term::TermCell;
using host::term::TermGrid;

// Each pair gives a colour and its expected index among the sixteen. The close pairs pin down
// where the answer changes: 0x54 is 84 away from black and 86 from 0xAA, so it stays 0, while 0x58
// is 88 and 82 away and becomes 1.
TEST(TerminalColours, NearestAnsiColourByTheStatedRule) {
    struct Case {
        uint32_t rgb;
        int expected;
    };
    const Case cases[] = {
        {0x000000, 0},  {0xFC0000, 1},  {0xAA0000, 1}, {0x580000, 1},  // level 22: red
        {0x540000, 0},                                                   // level 21: black
        {0xFF5555, 9},  {0x00FF00, 2},  {0x55FF55, 10}, {0x00A000, 2},
        {0xFFFFFF, 15}, {0x555555, 8},
        {0xAA5500, 3},  {0x5555FF, 12}, {0xB0B0B0, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::term::nearest_ansi(c.rgb), c.expected) << std::hex << c.rgb;
    }
}

// The colour cube is numbered 16 + 36 * red + 6 * green + blue, each step from 0 to 5. Pure red is
// therefore 16 + 36 * 5 = 196. The greys start at 232 with level 8 and rise by 10, so level 128 is
// 232 + 12 = 244.
TEST(TerminalColours, Xterm256IsTheCubeOrTheGreys) {
    EXPECT_EQ(host::term::nearest_xterm256(0x000000), 16);
    EXPECT_EQ(host::term::nearest_xterm256(0xFFFFFF), 231);
    EXPECT_EQ(host::term::nearest_xterm256(0xFF0000), 196);
    EXPECT_EQ(host::term::nearest_xterm256(0x808080), 244);  // grey 128
    EXPECT_EQ(host::term::nearest_xterm256(0x5F8700), 16 + 36 * 1 + 6 * 2);
    // The round trip holds only because no two entries from 16 up share a colour: the greys end in
    // 8 and the cube's levels in 0 or 5. Entries 0 to 15 are left out.
    for (int k = 16; k < 256; ++k) {
        EXPECT_EQ(host::term::nearest_xterm256(host::term::xterm256_rgb(k)), k) << k;
    }
}

// Both halves of each cell are black marked as background, so a test sets just the cells it is
// about and the rest stay neutral.
Grid blank_grid() {
    Grid grid;
    grid.fill(Cell{host::term::kUpperHalf, kBackground, kBackground});
    return grid;
}

TEST(TerminalQuantize, HalfBlocksKeepTheBackgroundAmongTheEightThatAnsiHas) {
    struct Case {
        const char* name;
        uint32_t top;
        uint32_t bottom;
        TermCell ansi;
    };
    // The expected cells read code, foreground, background. With 16 colours the background must
    // stay within 0 to 7, so green over bright yellow turns into a lower half block (0xDC) with 11
    // in front and 2 behind. When both halves are bright, no swap helps: the lower one drops from
    // 10 to 2.
    const Case cases[] = {
        {"dark over dark", 0xAA0000, 0x00AA00, {0xDF, 1, 2}},
        {"bright over dark", 0xFFFFFF, 0x0000AA, {0xDF, 15, 4}},
        {"dark over bright: the lower half in front", 0x00AA00, 0xFFFF55, {0xDC, 11, 2}},
        {"bright over bright: the lower one darkened", 0xFF5555, 0x55FF55, {0xDF, 9, 2}},
        {"one dark colour: a space", 0x00AAAA, 0x00AAAA, {' ', 7, 6}},
        {"one bright colour: a full block", 0xFFFF55, 0xFFFF55, {0xDB, 11, 0}},
    };
    for (const Case& c : cases) {
        Grid grid = blank_grid();
        grid[0] = Cell{host::term::kUpperHalf, c.top, c.bottom};
        EXPECT_EQ(host::term::quantize(grid, Colours::ansi16)[0], c.ansi) << c.name;
        // Truecolour has no such limit on the background, so the halves are never swapped or
        // darkened. Two equal halves still become a space, with 0xAAAAAA as its foreground.
        const TermCell truecolour = host::term::quantize(grid, Colours::truecolour)[0];
        if (c.top == c.bottom) {
            EXPECT_EQ(truecolour, (TermCell{' ', 0xAAAAAA, c.top})) << c.name;
        } else {
            EXPECT_EQ(truecolour, (TermCell{0xDF, c.top, c.bottom})) << c.name;
        }
    }
}

// A picture cell of the logo as its four quarters (top left, top right,
// bottom left, bottom right): the character that shows them best in code
// page 437 (halves, blocks, a shade for a colour between two of the
// sixteen) and in UTF-8 (quadrants too).
TEST(TerminalQuantize, APictureCellIsTheCharacterNearestToItsQuarters) {
    constexpr uint32_t G = 0x00AA00;               // a letter's green
    // Halfway between black and 0x00AA00, so the 16 colours can show it only as the medium shade
    // 0xB1, green on black.
    constexpr uint32_t D = 0x005500;               // the logo's dark green
    constexpr uint32_t Y = 0xFFFF55;
    // The flag marks the colour as background and must not reach the truecolour result, where the
    // expected value is plain 0.
    constexpr uint32_t K = 0x000000 | kBackground;  // the background
    struct Case {
        const char* name;
        std::array<uint32_t, 4> quarters;
        TermCell ansi;
        TermCell truecolour;
    };
    // A truecolour code of 0 means a quadrant, and the last number then says which quarters have
    // the foreground: 1 top left, 2 top right, 4 bottom left, 8 bottom right. The diagonal is 1 +
    // 8 = 9, and three green quarters before a yellow one are 1 + 2 + 4 = 7.
    const Case cases[] = {
        {"a letter's right edge: the left half", {G, K, G, K}, {0xDD, 2, 0}, {0xDD, G, 0}},
        {"a letter's left edge: the left half, black", {K, G, K, G}, {0xDD, 0, 2}, {0xDD, 0, G}},
        {"a letter's foot: the upper half", {G, G, K, K}, {0xDF, 2, 0}, {0xDF, G, 0}},
        {"a corner: a quadrant", {G, K, K, K}, {0xDF, 2, 0}, {0, G, 0, 1}},
        {"a corner inside: the other three in front", {K, G, G, G}, {0xDF, 0, 2}, {0, 0, G, 1}},
        {"a diagonal", {G, K, K, G}, {0xDF, 2, 0}, {0, G, 0, 9}},
        {"three and one of another colour", {G, G, G, Y}, {0xDC, 11, 2}, {0, G, Y, 7}},
        {"dark green between two of the sixteen: a shade", {D, D, D, D}, {0xB1, 2, 0},
         {' ', 0xAAAAAA, D}},
        {"one of the sixteen: no shade", {G, G, G, G}, {' ', 7, 2}, {' ', 0xAAAAAA, G}},
        {"the background: never a shade", {0x550000 | kBackground, 0x550000 | kBackground,
                                           0x550000 | kBackground, 0x550000 | kBackground},
         {' ', 7, 0}, {' ', 0xAAAAAA, 0x550000}},
    };
    for (const Case& c : cases) {
        Grid grid = blank_grid();
        // The two halves carry just the left quarters. For a letter's left edge, {K, G, K, G},
        // both are background, so the expected half block can come only from the quarters.
        grid[0] = Cell{host::term::kUpperHalf, c.quarters[0], c.quarters[2]};
        grid[0].quartered = true;
        grid[0].quarters = c.quarters;
        EXPECT_EQ(host::term::quantize(grid, Colours::ansi16)[0], c.ansi) << c.name;
        EXPECT_EQ(host::term::quantize(grid, Colours::truecolour)[0], c.truecolour) << c.name;
    }
}

// In the palette model colour 0 is redefined to the show's background while it plays. Black that
// belongs to the picture would change with it, so it has to be drawn as 8; the plain 16 colours
// keep 0 for black and match the background to its nearest colour, here 1.
TEST(TerminalQuantize, ThePaletteModelKeepsColourZeroForTheBackgroundAlone) {
    Grid grid = blank_grid();
    grid[0] = Cell{host::term::kUpperHalf, 0x000000, 0xFC0000 | kBackground};  // black on the flash
    grid[1] = Cell{'A', 0x00AA00, 0x000000 | kBackground};
    const TermGrid palette = host::term::quantize(grid, Colours::ansi_palette);
    EXPECT_EQ(palette[0], (TermCell{0xDF, 8, 0}));  // black is colour 8 there
    EXPECT_EQ(palette[1], (TermCell{'A', 2, 0}));
    const TermGrid plain = host::term::quantize(grid, Colours::ansi16);
    EXPECT_EQ(plain[0], (TermCell{0xDF, 0, 1}));  // black over red
}

// Cells of every kind, drawn at random from a seed.
Grid random_grid(uint32_t seed, double density) {
    // The same seed gives the same grid on every run of a build, so a failure reported with its
    // seed can be repeated.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const uint32_t colours[] = {0x000000, 0xAA0000, 0x55FF55, 0xFFFFFF, 0x123456,
                                0xFC0000 | kBackground, 0x0000AA, 0xAA55AA};
    const uint8_t codes[] = {'A', 'z', '(', 0x82, 0xC9, 0x01, ' '};
    Grid grid = blank_grid();
    for (Cell& cell : grid) {
        // The chance lies in [0, 1), so a density of 1.0 skips no cell and 0.25 leaves about three
        // quarters of them blank.
        if (chance(random) >= density) {
            continue;
        }
        // The 8 here and the 7 below are the lengths of the two arrays and must change with them.
        cell.foreground = colours[random() % 8];
        cell.background = colours[random() % 8];
        cell.code = chance(random) < 0.7 ? host::term::kUpperHalf : codes[random() % 7];
    }
    return grid;
}

struct Model {
    Colours colours;
    bool utf8;
};
const Model kModels[] = {{Colours::ansi16, false},
                         {Colours::ansi_palette, false},
                         {Colours::xterm256, true},
                         {Colours::truecolour, true}};

// Compares the screen as libvterm holds it with the wanted cells, in the terms of the given colour
// model. Only the first three wrong cells are printed, but all are counted, so a broken encoder
// gives a short report with the true total.
void expect_shows(const test::VtermScreen& terminal, const TermGrid& cells, Colours colours,
                  const std::string& what) {
    int wrong = 0;
    for (int row = 0; row < host::term::kRows; ++row) {
        for (int column = 0; column < host::term::kColumns; ++column) {
            const TermCell expected = cells[static_cast<size_t>(row) * host::term::kColumns + column];
            TermCell seen = terminal.term_cell(row, column, colours);
            if (expected.code == ' ') {
                seen.foreground = expected.foreground;  // a space shows no foreground
            }
            // The counter goes up only for a cell that differs, because && does not evaluate its
            // right side otherwise.
            if (seen != expected && ++wrong <= 3) {
                ADD_FAILURE() << what << ": cell " << row << "," << column << " is "
                              << int(seen.code) << "/" << seen.foreground << "/" << seen.background
                              << ", expected " << int(expected.code) << "/" << expected.foreground
                              << "/" << expected.background;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << what;
}

// One encoder and one terminal serve all four grids of a model, so each update after the first
// must correctly turn the previous picture into the next. The grids grow denser, from 0.25 to 1.0.
// SIZE_MAX means that the budget never cuts an update short.
TEST(TerminalEncoder, TheTerminalShowsTheCellsAfterEachUpdate) {
    for (const Model& model : kModels) {
        host::term::CellEncoder encoder(model.colours, model.utf8);
        test::VtermScreen terminal(!model.utf8);
        terminal.feed(encoder.start());
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            const TermGrid cells =
                host::term::quantize(random_grid(seed, seed * 0.25), model.colours);
            terminal.feed(encoder.update(cells, 0xFC0000, SIZE_MAX));
            expect_shows(terminal, cells, model.colours,
                         "model " + std::to_string(static_cast<int>(model.colours)) + " seed " +
                             std::to_string(seed));
            // The encoder's own record must agree too, since the next update is worked out from
            // it.
            EXPECT_EQ(encoder.cells_differing(cells), 0u);
        }
        EXPECT_FALSE(terminal.cursor_visible());
        terminal.feed(encoder.finish());
        EXPECT_TRUE(terminal.cursor_visible());
    }
}

TEST(TerminalEncoder, OnlyChangedCellsAreSent) {
    host::term::CellEncoder encoder(Colours::ansi16, false);
    encoder.start();
    const TermGrid first = host::term::quantize(random_grid(7, 0.5), Colours::ansi16);
    const std::string full = encoder.update(first, 0, SIZE_MAX);
    // Nothing has changed since the update before, so not even a pen or a cursor move may be sent.
    EXPECT_EQ(encoder.update(first, 0, SIZE_MAX), "");
    TermGrid second = first;
    // Cell 1000 is 12 * 80 + 40, which is row 13, column 41 counted from 1. 'Q' is not among the
    // codes random_grid draws, so this cell is sure to differ.
    second[1000] = TermCell{'Q', 14, 4};
    const std::string one = encoder.update(second, 0, SIZE_MAX);
    // A move, a pen and the character, at most.
    EXPECT_LE(one.size(), std::string("\x1b[13;41H\x1b[0;1;33;44mQ").size());
    EXPECT_EQ(one.back(), 'Q');
    // Shows that the first update really sent a screen, without which the empty second one would
    // prove little.
    EXPECT_GT(full.size(), 1000u);
}

TEST(TerminalEncoder, CodePage437BytesAndNeverUtf8) {
    host::term::CellEncoder encoder(Colours::ansi16, false);
    Grid grid = blank_grid();
    grid[0] = Cell{host::term::kUpperHalf, 0xFFFFFF, 0x0000AA};
    grid[1] = Cell{host::term::kUpperHalf, 0x00AA00, 0xFFFF55};
    // 0x82 is é in code page 437. The first encoder must send that byte as it is, the UTF-8 one
    // must send C3 A9.
    grid[2] = Cell{0x82, 0xFFFFFF, kBackground};
    const std::string out = encoder.update(host::term::quantize(grid, Colours::ansi16), 0, SIZE_MAX);
    EXPECT_NE(out.find('\xDF'), std::string::npos);
    EXPECT_NE(out.find('\xDC'), std::string::npos);
    EXPECT_NE(out.find('\x82'), std::string::npos);
    EXPECT_EQ(out.find("\xE2\x96"), std::string::npos);  // no UTF-8 block elements
    host::term::CellEncoder utf8(Colours::xterm256, true);
    const std::string text = utf8.update(host::term::quantize(grid, Colours::xterm256), 0, SIZE_MAX);
    EXPECT_NE(text.find("\xE2\x96\x80"), std::string::npos);  // U+2580
    EXPECT_NE(text.find("\xC3\xA9"), std::string::npos);      // é
}

TEST(TerminalEncoder, ABudgetIsKeptAndEveryPartOfTheScreenGetsItsTurn) {
    for (const size_t budget : {size_t{40}, size_t{164}, size_t{1000}}) {
        host::term::CellEncoder encoder(Colours::ansi16, false);
        test::VtermScreen terminal(true);
        terminal.feed(encoder.start());
        const TermGrid target = host::term::quantize(random_grid(3, 1.0), Colours::ansi16);
        // Looks at the encoder's record of what is shown, from the sixth row down, and leaves out
        // the rows kept in motion.
        auto rest_shown = [&] {
            for (size_t k = 0; k < host::term::kCells; ++k) {
                if (k >= 5 * host::term::kColumns && encoder.shown()[k] != target[k]) {
                    return false;
                }
            }
            return true;
        };
        // The top five rows change at every update, more than a budget
        // takes: the rest must not starve.
        int updates = 0;
        // The limit turns starvation into a failed test instead of an endless loop.
        for (; !rest_shown() && updates < 100000; ++updates) {
            TermGrid moving = target;
            for (size_t k = 0; k < 5 * host::term::kColumns; ++k) {
                // Alternating the letter makes every cell of these rows differ from the update
                // before, whatever was sent of them.
                moving[k].code = updates % 2 == 0 ? 'x' : 'y';
            }
            const std::string out = encoder.update(moving, 0, budget);
            ASSERT_LE(out.size(), budget);
            terminal.feed(out);
        }
        ASSERT_LT(updates, 100000) << budget;
        // Now the target stands still and the top rows must settle as well. The count runs on from
        // the first loop; if it runs out here, the comparison below fails.
        for (; encoder.cells_differing(target) > 0 && updates < 100000; ++updates) {
            const std::string out = encoder.update(target, 0, budget);
            ASSERT_LE(out.size(), budget);
            terminal.feed(out);
        }
        // The terminal was fed every piece in order, so this also shows that no update ended in
        // the middle of a sequence or left the pen or cursor other than the encoder believes.
        expect_shows(terminal, target, Colours::ansi16, "budget " + std::to_string(budget));
    }
}

TEST(TerminalEncoder, ThePaletteFollowsTheShowsColourZero) {
    host::term::CellEncoder encoder(Colours::ansi_palette, false);
    test::VtermScreen terminal(true);
    terminal.feed(encoder.start());
    // Taken as a baseline, so that the count below holds whatever start() itself sets.
    const int at_start = terminal.palette_sets();
    const TermGrid cells = host::term::quantize(blank_grid(), Colours::ansi_palette);
    terminal.feed(encoder.update(cells, 0xFC0000, SIZE_MAX));
    EXPECT_EQ(terminal.last_palette(), "4;0;rgb:fc/00/00");
    terminal.feed(encoder.update(cells, 0xFC0000, SIZE_MAX));
    EXPECT_EQ(terminal.palette_sets(), at_start + 1);  // unchanged: nothing sent
    // The cells name colour 0 by its number, so a new colour needs one palette sequence of 20
    // bytes and no cell.
    const std::string dimmer = encoder.update(cells, 0x080000, SIZE_MAX);
    terminal.feed(dimmer);
    EXPECT_EQ(terminal.last_palette(), "4;0;rgb:08/00/00");
    EXPECT_EQ(dimmer.size(), std::string("\x1b]4;0;rgb:08/00/00\x1b\\").size());  // no cell redrawn
    terminal.feed(encoder.finish());
    // OSC 104 without a number resets the whole palette, so the caller gets the usual colours
    // back.
    EXPECT_EQ(terminal.last_palette(), "104");
}

}  // namespace

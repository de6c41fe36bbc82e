// The gradient text rasteriser over a test font laid into conventional
// memory: glyph c has row r = c for c < 128, and known patterns elsewhere.
#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"
#include "vga/text_gradient.h"

using namespace advert;

namespace {

// Checks draw_text_gradient by drawing short texts into a bitmap of one byte per pixel and
// comparing 8 x 16 cells with ones built here from the same glyph rule. Each test makes its own
// machine and fills the bitmap with 0xEE, a value that no expected cell contains, so an unwritten
// pixel shows up. The font must be in the machine's memory and font_ptr set before the drawing
// call, which is why drawing happens inside with_test_font.
constexpr uint16_t kFontSegment = 0x2000;

uint8_t test_glyph_row(int code, int row) {
    // 'A' lights the left half on even rows and the right half on odd ones, so a swapped bit or
    // row order shows. 'B' lights just the first and last pixel of each row.
    if (code == 'A') return row % 2 == 0 ? 0xF0 : 0x0F;
    if (code == 'B') return 0x81;
    if (code == ' ') return 0x00;
    if (code == 255) return static_cast<uint8_t>(0x11 * (row % 4 + 1));
    return static_cast<uint8_t>(code ^ row);
}

// Lays the font into memory, points font_ptr at it and runs body.
void with_test_font(emu::Machine& machine, const std::function<void()>& body) {
    // far_write needs a running program, so the font is laid inside it. A glyph takes 16 bytes:
    // 'A' (65) starts at offset 1040, and the whole font takes 4096.
    test::on(machine, [&] {
        for (int code = 0; code < 256; ++code) {
            for (int row = 0; row < 16; ++row) {
                platform::far_write(kFontSegment, static_cast<uint16_t>(code * 16 + row),
                                    test_glyph_row(code, row));
            }
        }
        font_ptr = {kFontSegment, 0};
        body();
    });
}

std::vector<uint8_t> expected_cell(int code, uint8_t foreground, uint8_t background) {
    std::vector<uint8_t> cell;
    for (int row = 0; row < 16; ++row) {
        // The cast wraps the ink modulo 256: 250 at row 6 gives 0.
        const uint8_t ink = static_cast<uint8_t>(foreground + row);
        for (int x = 0; x < 8; ++x) {
            cell.push_back((test_glyph_row(code, row) & (0x80 >> x)) ? ink : background);
        }
    }
    return cell;
}

std::vector<uint8_t> cell_of(const std::vector<uint8_t>& bitmap, int width, int i) {
    std::vector<uint8_t> cell;
    for (int row = 0; row < 16; ++row) {
        for (int x = 0; x < 8; ++x) {
            // With width 16, the first pixel of cell 1 on row 15 is at 15 * 16 + 8 = 248.
            cell.push_back(bitmap[static_cast<size_t>(row * width + 8 * i + x)]);
        }
    }
    return cell;
}

TEST(TextGradient, EachCharacterStartsTheGradientAgain) {
    emu::Machine machine(test::piece_config());
    std::vector<uint8_t> bitmap(16 * 16, 0xEE);
    with_test_font(machine, [&] { draw_text_gradient("AB", 96, 0, bitmap.data(), 16); });
    EXPECT_EQ(cell_of(bitmap, 16, 0), expected_cell('A', 96, 0));
    EXPECT_EQ(cell_of(bitmap, 16, 1), expected_cell('B', 96, 0));
    // Column 8 is the lit first pixel of 'B'. A gradient carried on from 'A' would give 112 here,
    // not 96.
    EXPECT_EQ(bitmap[8], 96) << "top row of the second cell";
    EXPECT_EQ(bitmap[15 * 16 + 8], 111) << "bottom row of the second cell";
}

TEST(TextGradient, RowColourWrapsFrom255ToZero) {
    emu::Machine machine(test::piece_config());
    std::vector<uint8_t> bitmap(8 * 16, 0xEE);
    with_test_font(machine, [&] { draw_text_gradient("B", 250, 3, bitmap.data(), 8); });
    const uint8_t inks[16] = {250, 251, 252, 253, 254, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(bitmap[static_cast<size_t>(row * 8)], inks[row]) << row;
        EXPECT_EQ(bitmap[static_cast<size_t>(row * 8 + 1)], 3) << "background";
    }
}

TEST(TextGradient, BlankGlyphFillsItsCellWithBackgroundAndHighCodesAreUnsigned) {
    emu::Machine machine(test::piece_config());
    std::vector<uint8_t> bitmap(16 * 16, 0xEE);
    // Where char is signed, 255 is held as -1 and would index 16 bytes before the font unless
    // taken as unsigned; 255 * 16 = 4080 is the right offset.
    const char text[] = {' ', static_cast<char>(255), 0};
    with_test_font(machine, [&] { draw_text_gradient(text, 40, 7, bitmap.data(), 16); });
    EXPECT_EQ(cell_of(bitmap, 16, 0), std::vector<uint8_t>(128, 7));
    EXPECT_EQ(cell_of(bitmap, 16, 1), expected_cell(255, 40, 7)) << "glyph at byte 4080";
}

TEST(TextGradient, WritesNothingForAnEmptyTextOrWithoutAFont) {
    emu::Machine machine(test::piece_config());
    std::vector<uint8_t> bitmap(8 * 16, 0xEE);
    with_test_font(machine, [&] {
        draw_text_gradient("", 96, 0, bitmap.data(), 8);
        // Cleared only after the empty text, so that call is tested with a font present and the
        // next one without.
        font_ptr = {0, 0};
        draw_text_gradient("A", 96, 0, bitmap.data(), 8);
    });
    EXPECT_EQ(bitmap, std::vector<uint8_t>(8 * 16, 0xEE));
}

TEST(TextGradient, AWiderStrideLeavesTheRestOfEachRow) {
    emu::Machine machine(test::piece_config());
    std::vector<uint8_t> bitmap(20 * 16, 0xEE);
    with_test_font(machine, [&] { draw_text_gradient("A", 96, 0, bitmap.data(), 20); });
    EXPECT_EQ(cell_of(bitmap, 20, 0), expected_cell('A', 96, 0));
    for (int row = 0; row < 16; ++row) {
        // Columns 8 to 19 lie beyond the single cell and must keep their fill on all 16 rows.
        for (int x = 8; x < 20; ++x) {
            EXPECT_EQ(bitmap[static_cast<size_t>(row * 20 + x)], 0xEE);
        }
    }
}

}  // namespace

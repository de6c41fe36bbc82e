// The format of the artwork: the logo picture and the adapter's font.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "assets/assets.h"
#include "emu/machine.h"
#include "emu/video_rom.h"

namespace {

// Collects every colour of the picture while checking that the border is black: row 0, the rows
// from 65 down, columns 0 to 2 and the columns from 153 on. Drawing is left to rows 1-64 and
// columns 3-152.
TEST(Artwork, LogoUsesOnlyTheGreensInsideItsBlackFrame) {
    std::set<int> colours;
    for (int y = 0; y < advert::kLogoHeight; ++y) {
        for (int x = 0; x < advert::kLogoWidth; ++x) {
            const int c = advert::logo_image[y * advert::kLogoWidth + x];
            colours.insert(c);
            const bool frame = y == 0 || y >= 65 || x <= 2 || x >= 153;
            if (frame) {
                ASSERT_EQ(c, 0) << x << "," << y;
            }
        }
    }
    for (int c : colours) {
        EXPECT_TRUE(c == 0 || (c >= 106 && c <= 111)) << c;
    }
    // The black of the frame is one of the colours counted, so five means at least four of the six
    // greens.
    EXPECT_GE(colours.size(), 5u) << "a shaded drawing, not a flat one";
    EXPECT_EQ(sizeof advert::logo_image, 10586u);
}

// The table is 256 glyphs of 16 bytes, one byte for each pixel row from the top, so glyph c starts
// at c * 16.
TEST(Artwork, FontTableIsLaidOutAsTheBiosReturnsIt) {
    EXPECT_EQ(sizeof emu::kRomFont8x16, 4096u);
    auto glyph = [](int c) { return &emu::kRomFont8x16[c * 16]; };
    const uint8_t blank[16] = {};
    EXPECT_EQ(std::memcmp(glyph(0), blank, 16), 0);
    EXPECT_EQ(std::memcmp(glyph(255), blank, 16), 0);
    EXPECT_EQ(std::memcmp(glyph(' '), blank, 16), 0);
    for (int c = 0x21; c < 0x7F; ++c) {
        EXPECT_NE(std::memcmp(glyph(c), blank, 16), 0) << "printable " << c;
        for (int row = 0; row < 16; ++row) {
            // The underscore is left out because it may run to the cell's right edge, where bit 0
            // is.
            if (c != '_') {
                EXPECT_EQ(glyph(c)[row] & 0x01, 0) << "column 7 blank in " << c;
            }
        }
    }
    // Box drawing reaches the cell's edges: ┼ (C5h) touches all four, █ (DBh)
    // is solid.
    const uint8_t* cross = glyph(0xC5);
    EXPECT_NE(cross[0], 0);
    EXPECT_NE(cross[15], 0);
    bool left = false, right = false;
    for (int row = 0; row < 16; ++row) {
        // Any row may hold the horizontal bar, so the edge bits are gathered over the whole glyph.
        left |= (cross[row] & 0x80) != 0;
        right |= (cross[row] & 0x01) != 0;
    }
    EXPECT_TRUE(left && right);
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(glyph(0xDB)[row], 0xFF);
    }
    // Bit 7 is the leftmost pixel: ▌ (DDh) is the left half.
    EXPECT_EQ(glyph(0xDD)[8], 0xF0);
    // The emulated adapter's ROM holds this table where function 1130h points.
    emu::Machine machine;
    EXPECT_EQ(std::memcmp(machine.memory() + emu::kVideoRomLinear + emu::kFont8x16Offset,
                          emu::kRomFont8x16, 4096),
              0);
}

// Runs the real asset compiler, found beside the show's binary, on faulty inputs; each must end
// with a non-zero status and leave no output. The process id in the directory's name keeps test
// runs at the same time apart.
TEST(Artwork, TheBuildRejectsArtworkOutOfFormatWithItsLine) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("advert-art-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string compiler = (fs::path(ADVERT_BINARY).parent_path() / "asset_compiler").string();
    // In order: one row where a whole picture is due, a row one character narrow, ink in column 0,
    // a glyph with one row of its sixteen, and a glyph whose dots all stand on one line.
    const struct {
        const char* kind;
        std::string text;
    } cases[] = {
        {"logo", "# too short\n" + std::string(158, '.') + "\n"},
        {"logo", std::string(157, '.') + "\n"},
        {"logo", "1" + std::string(157, '.') + "\n"},  // ink in the frame
        {"font", "glyph 0x41\n........\n"},           // a glyph cut short
        {"font", "glyph 0x41\n" + std::string(16 * 9, '.') + "\n"},
    };
    for (const auto& c : cases) {
        const fs::path input = dir / "art.txt";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the compiler reads it.
        std::ofstream(input) << c.text;
        const std::string command = compiler + " " + c.kind + " " + (dir / "out.cpp").string() +
                                    " " + input.string() + " 2>/dev/null";
        EXPECT_NE(std::system(command.c_str()), 0) << c.text;
        EXPECT_FALSE(fs::exists(dir / "out.cpp")) << "no output for faulty artwork";
    }
    fs::remove_all(dir);
}

}  // namespace

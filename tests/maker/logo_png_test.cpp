// The logo from a PNG: the sizes and colours it refuses, the indices an
// indexed PNG keeps, and the colours a truecolour or grey one is matched to.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "assets/advert_data.h"
#include "assets/assets.h"
#include "effects/fireworks.h"
#include "emu/dac_colour.h"
#include "maker/boards_file.h"
#include "maker/logo_png.h"
#include "png_fixture.h"

namespace {

std::string refusal(const std::string& path) {
    try {
        maker::read_logo_png(path);
    } catch (const maker::AdvertFileError& error) {
        return error.what();
    }
    return "(accepted)";
}

std::vector<unsigned char> filled(int width, int height, unsigned char index) {
    return std::vector<unsigned char>(static_cast<size_t>(width) * height, index);
}

// The colours a logo may use, in order.
std::vector<uint8_t> allowed_colours() {
    std::vector<uint8_t> colours;
    for (int k = 0; k < 256; ++k) {
        if (advert::logo_colour_allowed(static_cast<uint8_t>(k))) {
            colours.push_back(static_cast<uint8_t>(k));
        }
    }
    return colours;
}

// The colours a logo may not use are exactly those the fireworks draw
// with: the rocket's, 15, and sixteen from each base of the burst table.
TEST(LogoPng, TheColoursOfTheRocketAndTheBurstsAreTheFireworks) {
    const struct {
        int colour;
        bool fireworks;
    } cases[] = {{0, false},   {14, false},  {15, true},   {16, false},  {49, false},
                 {50, true},   {65, true},   {72, true},   {87, true},   {88, false},
                 {96, false},  {111, false}, {114, false}, {115, true},  {130, true},
                 {131, true},  {146, true},  {147, false}, {161, false}, {162, true},
                 {177, true},  {178, false}, {255, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(advert::logo_colour_allowed(static_cast<uint8_t>(c.colour)), !c.fireworks) << c.colour;
    }
    for (int k = 0; k < 256; ++k) {
        bool drawn = k == 15;
        for (int16_t base : advert::burst_colours) {
            drawn = drawn || (k >= base && k < base + advert::kBurstSteps);
        }
        EXPECT_EQ(advert::logo_colour_allowed(static_cast<uint8_t>(k)), !drawn) << k;
    }
    EXPECT_EQ(allowed_colours().size(), 256u - 1 - 38 - 32 - 16);
}

TEST(LogoPng, RefusalsNameTheFileAndWhatIsWrong) {
    fixture::Folder folder;
    const std::string at = folder.file("logo.png");
    const std::string tail =
        ", which the fireworks draw with or erase; a logo may use any colour but 15, 50-87, "
        "115-146 and 162-177";
    auto indexed_with = [&](int x, int y, unsigned char colour) {
        return [=] {
            std::vector<unsigned char> pixels = filled(5, 4, 106);
            pixels[static_cast<size_t>(y * 5 + x)] = colour;
            fixture::write_png(at, 5, 4, PNG_COLOR_TYPE_PALETTE, pixels);
        };
    };
    const struct {
        const char* what;
        std::function<void()> make;
        std::string message;
    } cases[] = {
        {"321 wide", [&] { fixture::write_png(at, 321, 1, PNG_COLOR_TYPE_RGB, filled(321 * 3, 1, 9)); },
         at + ": the logo is 321 x 1 pixels; it may be at most 320 wide and 74 high (the board "
              "lines begin at row 75)"},
        {"75 high", [&] { fixture::write_png(at, 1, 75, PNG_COLOR_TYPE_PALETTE, filled(1, 75, 1)); },
         at + ": the logo is 1 x 75 pixels; it may be at most 320 wide and 74 high (the board "
              "lines begin at row 75)"},
        {"a burst colour", indexed_with(3, 2, 64), at + ": pixel (3, 2) has colour 64" + tail},
        {"the rocket's colour", indexed_with(0, 0, 15), at + ": pixel (0, 0) has colour 15" + tail},
        {"the first of a burst's", indexed_with(4, 3, 50), at + ": pixel (4, 3) has colour 50" + tail},
        {"the last of a burst's", indexed_with(1, 1, 177), at + ": pixel (1, 1) has colour 177" + tail},
        {"not a PNG", [&] { std::ofstream(at) << "GIF89a, not a PNG at all\n"; },
         at + ": not a PNG file"},
        {"an empty file", [&] { std::ofstream{at}; }, at + ": not a PNG file"},
    };
    for (const auto& c : cases) {
        c.make();
        EXPECT_EQ(refusal(at), c.message) << c.what;
    }
    EXPECT_EQ(refusal(folder.file("missing.png")),
              folder.file("missing.png") + ": cannot be read: No such file or directory");

    // Whatever is no PNG file is named for what it is; a PNG's signature
    // and then more than any logo's file holds is refused once read that
    // far, also from a pipe that never ends.
    std::filesystem::create_directories(folder.file("a-folder"));
    {
        std::ofstream huge(folder.file("huge.png"), std::ios::binary);
        huge << "\x89PNG\r\n\x1A\n";
    }
    std::filesystem::resize_file(folder.file("huge.png"), 16 * 1024 * 1024 + 1);
    ASSERT_EQ(mkfifo(folder.file("endless.png").c_str(), 0600), 0);
    const std::string longer = ": longer than 16777216 bytes; a logo of at most 320 x 74 pixels is far smaller";
    const struct {
        std::string path;
        std::string message;
    } files[] = {
        {folder.file("a-folder"), folder.file("a-folder") + ": is a directory; a logo is a PNG file"},
        {"/dev/zero", "/dev/zero: is a device; a logo is a PNG file"},
        {folder.file("huge.png"), folder.file("huge.png") + longer},
        {folder.file("endless.png"), folder.file("endless.png") + longer},
    };
    for (const auto& f : files) {
        const fixture::EndlessWriter writer(f.path == folder.file("endless.png") ? f.path : "");
        EXPECT_EQ(refusal(f.path), f.message);
    }

    // A file cut short: libpng's own reason, after the file's name.
    fixture::write_png(at, 40, 20, PNG_COLOR_TYPE_RGB, filled(40 * 3, 20, 200));
    std::filesystem::resize_file(at, 60);
    EXPECT_EQ(refusal(at).rfind(at + ": a broken PNG file (", 0), 0u) << refusal(at);
}

TEST(LogoPng, AnIndexedPngKeepsItsIndicesWhateverItsPalette) {
    fixture::Folder folder;
    const std::vector<uint8_t> allowed = allowed_colours();
    std::vector<unsigned char> pixels(320 * 74);
    for (size_t k = 0; k < pixels.size(); ++k) {
        pixels[k] = allowed[(k * 7) % allowed.size()];
    }
    fixture::write_png(folder.file("big.png"), 320, 74, PNG_COLOR_TYPE_PALETTE, pixels);
    const maker::Logo big = maker::read_logo_png(folder.file("big.png"));
    EXPECT_EQ(big.width, 320);
    EXPECT_EQ(big.height, 74);
    EXPECT_EQ(big.pixels, std::vector<uint8_t>(pixels.begin(), pixels.end()));

    // Four bits a pixel, packed two to a byte in the file.
    std::vector<unsigned char> small = {0, 1, 2, 3, 4, 5, 6, 14, 13, 12, 11, 10, 9};
    fixture::write_png(folder.file("small.png"), 13, 1, PNG_COLOR_TYPE_PALETTE, small, 4);
    const maker::Logo four = maker::read_logo_png(folder.file("small.png"));
    EXPECT_EQ(four.width, 13);
    EXPECT_EQ(four.pixels, std::vector<uint8_t>(small.begin(), small.end()));
}

TEST(LogoPng, TruecolourAndGreyAreMatchedToTheNearestColoursTheFireworksLeaveAlone) {
    fixture::Folder folder;
    // RGBA: black, full green, yellow (the rocket's colour 15 exactly), a
    // transparent white, a half-opaque red, white.
    const std::vector<unsigned char> rgba = {
        0, 0, 0, 255,   0, 255, 0, 255,   255, 255, 85, 255,
        255, 255, 255, 0,   255, 0, 0, 128,   255, 255, 255, 255,
    };
    fixture::write_png(folder.file("rgba.png"), 6, 1, PNG_COLOR_TYPE_RGB_ALPHA, rgba);
    const maker::Logo logo = maker::read_logo_png(folder.file("rgba.png"));
    ASSERT_EQ(logo.pixels.size(), 6u);
    EXPECT_EQ(logo.pixels[0], 0);   // black: 0, not its twin 1
    EXPECT_EQ(logo.pixels[1], 96);  // full green: 96, not its twin 97
    EXPECT_TRUE(advert::logo_colour_allowed(logo.pixels[2])) << int(logo.pixels[2]);
    EXPECT_EQ(logo.pixels[3], 0);   // under half opaque: the background
    EXPECT_EQ(logo.pixels[4], 33);  // full red (33, as 56 lies in a burst's range)
    EXPECT_EQ(logo.pixels[5], 16);  // white

    const std::vector<unsigned char> grey = {0, 255, 0x55};
    fixture::write_png(folder.file("grey.png"), 3, 1, PNG_COLOR_TYPE_GRAY, grey);
    const maker::Logo greys = maker::read_logo_png(folder.file("grey.png"));
    EXPECT_EQ(greys.pixels, (std::vector<uint8_t>{0, 16, 9}));

    // Across the colour cube nothing matches a fireworks colour, and every
    // colour a logo may use comes back as itself or as an earlier twin.
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 15) {
                const uint8_t c = maker::nearest_logo_colour(static_cast<uint8_t>(r),
                                                            static_cast<uint8_t>(g),
                                                            static_cast<uint8_t>(b));
                ASSERT_TRUE(advert::logo_colour_allowed(c)) << r << ' ' << g << ' ' << b;
                ASSERT_LT(c, advert::kPaletteColours);
            }
        }
    }
    const uint8_t* palette = advert::palette_data();
    for (int k = 0; k < advert::kPaletteColours; ++k) {
        if (!advert::logo_colour_allowed(static_cast<uint8_t>(k))) {
            continue;
        }
        const uint8_t c = maker::nearest_logo_colour(emu::dac_level_to_8bit(palette[3 * k]),
                                                    emu::dac_level_to_8bit(palette[3 * k + 1]),
                                                    emu::dac_level_to_8bit(palette[3 * k + 2]));
        EXPECT_LE(c, k);
        EXPECT_EQ(std::vector<uint8_t>(palette + 3 * c, palette + 3 * c + 3),
                  std::vector<uint8_t>(palette + 3 * k, palette + 3 * k + 3))
            << k;
    }
}

}  // namespace

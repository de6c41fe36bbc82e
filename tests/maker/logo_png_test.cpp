// The logo from a PNG: the entries it gets, the files and sizes it refuses,
// the colours of an indexed PNG kept to 6 bits, a truecolour one's few
// colours kept and many reduced, and the largest size that fits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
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

// The logo's entries are exactly the display palette's colours that neither
// the fireworks nor the lines (96-111) use, but 0.
TEST(LogoPng, TheLogosEntriesAreTheColoursNoOneElseUses) {
    std::vector<uint8_t> free;
    for (int k = 1; k < advert::kPaletteColours; ++k) {
        if (advert::logo_colour_allowed(static_cast<uint8_t>(k)) && (k < 96 || k > 111)) {
            free.push_back(static_cast<uint8_t>(k));
        }
    }
    EXPECT_EQ(std::vector<uint8_t>(maker::kLogoEntries.begin(), maker::kLogoEntries.end()), free);
    EXPECT_EQ(free.size(), 74u);
}

// The level that shows nearest: every level comes back as itself, and no
// other level would show nearer to any 8-bit value.
TEST(LogoPng, EachValueTakesTheDacLevelThatShowsNearest) {
    for (int v = 0; v < 64; ++v) {
        EXPECT_EQ(maker::nearest_dac_level(emu::dac_level_to_8bit(static_cast<uint8_t>(v))), v);
    }
    for (int x = 0; x < 256; ++x) {
        const uint8_t level = maker::nearest_dac_level(static_cast<uint8_t>(x));
        const int off = std::abs(emu::dac_level_to_8bit(level) - x);
        for (int v = 0; v < 64; ++v) {
            ASSERT_LE(off, std::abs(emu::dac_level_to_8bit(static_cast<uint8_t>(v)) - x)) << x << " " << v;
        }
    }
}

TEST(LogoPng, RefusalsNameTheFileAndWhatIsWrong) {
    fixture::Folder folder;
    const std::string at = folder.file("logo.png");
    const struct {
        const char* what;
        std::function<void()> make;
        std::string message;
    } cases[] = {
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
    const std::string longer = ": longer than 16777216 bytes; no logo's picture needs more";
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

    // A picture of 100000 x 100000 is named too large, from its header
    // alone (a broken file is what it is not).
    {
        std::ofstream vast(folder.file("vast.png"), std::ios::binary);
        vast << std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\x01\x86\xA0\0\x01\x86\xA0\x08\x06\0\0\0", 29)
             << std::string(4, '\0');
    }
    EXPECT_EQ(refusal(folder.file("vast.png")),
              folder.file("vast.png") + ": the picture is 100000 x 100000 pixels, too large to be read (at most "
                                        "16384 x 16384; a logo is at most 320 x 74)");
}

maker::Levels nearest(int r, int g, int b) {
    return {maker::nearest_dac_level(static_cast<uint8_t>(r)), maker::nearest_dac_level(static_cast<uint8_t>(g)),
            maker::nearest_dac_level(static_cast<uint8_t>(b))};
}

// Too wide, too high or too many pixels: refused with the largest size at
// the picture's own shape, which itself is accepted; --fit-logo scales it
// down to that size.
TEST(LogoPng, ALogoTooLargeIsRefusedNamingTheLargestAtItsShape) {
    fixture::Folder folder;
    const std::string at = folder.file("logo.png");
    const uint32_t most = maker::largest_logo_pixels();
    ASSERT_GT(most, 158u * 67u);      // the default logo fits
    ASSERT_LT(most, 320u * 74u);      // and the whole width and height do not
    const struct {
        int width;
        int height;
        const char* why;
    } cases[] = {
        {321, 1, "it may be at most 320 wide and 74 high (the board lines begin at row 75)"},
        {1, 75, "it may be at most 320 wide and 74 high (the board lines begin at row 75)"},
        {640, 148, "it may be at most 320 wide and 74 high"},
        {200, 70, "it may have at most"},
        {320, 74, "it may have at most"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        fixture::write_png(at, c.width, c.height, PNG_COLOR_TYPE_RGB,
                           filled(c.width * 3, c.height, 200));
        const maker::Size size = maker::largest_logo_size(static_cast<uint32_t>(c.width),
                                                          static_cast<uint32_t>(c.height));
        EXPECT_LE(size.width, 320u);
        EXPECT_LE(size.height, 74u);
        EXPECT_LE(size.width * size.height, most);
        // Its shape, and no larger one of that shape fits.
        EXPECT_NEAR(static_cast<double>(size.width) / size.height,
                    static_cast<double>(c.width) / c.height,
                    static_cast<double>(c.width) / c.height / std::min(size.width, size.height) + 0.02);
        const double grow = 1.0 + 1.5 / std::min(size.width, size.height);
        const double w = size.width * grow;
        const double h = size.height * grow;
        EXPECT_TRUE(w > 320 || h > 74 || w * h > most) << size.width << " x " << size.height;

        const std::string message = refusal(at);
        EXPECT_EQ(message.rfind(at + ": the logo is " + std::to_string(c.width) + " x " +
                                    std::to_string(c.height) + " pixels; " + c.why, 0),
                  0u)
            << message;
        const std::string named = ": at its shape " + std::to_string(size.width) + " x " +
                                  std::to_string(size.height) + " (--fit-logo scales it down to that)";
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), named.size())), named);

        const maker::Logo fitted = maker::read_logo_png(at, true);
        EXPECT_EQ(fitted.width, size.width);
        EXPECT_EQ(fitted.height, size.height);
        // A plain colour stays that colour when it is scaled.
        ASSERT_EQ(fitted.colours.size(), 1u);
        EXPECT_EQ(fitted.colours[0], nearest(200, 200, 200));

        fixture::write_png(at, static_cast<int>(size.width), static_cast<int>(size.height),
                           PNG_COLOR_TYPE_RGB, filled(static_cast<int>(size.width) * 3,
                                                      static_cast<int>(size.height), 200));
        EXPECT_EQ(refusal(at), "(accepted)");
    }
}

// The levels an entry shows.
maker::Levels levels_of(const maker::Logo& logo, uint8_t entry) {
    const auto at = std::find(maker::kLogoEntries.begin(), maker::kLogoEntries.end(), entry);
    EXPECT_NE(at, maker::kLogoEntries.end()) << int(entry);
    const size_t k = static_cast<size_t>(at - maker::kLogoEntries.begin());
    EXPECT_LT(k, logo.colours.size());
    return k < logo.colours.size() ? logo.colours[k] : maker::Levels{};
}


// An indexed PNG shows the colours of its PLTE (the fixture's entry k is
// 255 - k, k, 0), each at its nearest 6-bit levels, packed or not.
TEST(LogoPng, AnIndexedPngShowsItsOwnPaletteToSixBits) {
    fixture::Folder folder;
    std::vector<unsigned char> small = {0, 1, 2, 3, 4, 5, 6, 14, 13, 12, 11, 10, 9, 15, 7};
    for (const int depth : {4, 8}) {
        SCOPED_TRACE(depth);
        fixture::write_png(folder.file("small.png"), 15, 1, PNG_COLOR_TYPE_PALETTE, small, depth);
        const maker::Logo logo = maker::read_logo_png(folder.file("small.png"));
        ASSERT_EQ(logo.pixels.size(), small.size());
        EXPECT_FALSE(logo.quantised);
        // Colours equal at 6 bits share an entry.
        std::set<maker::Levels> distinct;
        for (const unsigned char k : small) {
            distinct.insert(nearest(255 - k, k, 0));
        }
        EXPECT_EQ(logo.colours.size(), distinct.size());
        EXPECT_LT(distinct.size(), small.size());
        for (size_t x = 0; x < small.size(); ++x) {
            EXPECT_EQ(levels_of(logo, logo.pixels[x]), nearest(255 - small[x], small[x], 0)) << x;
        }
        EXPECT_LT(logo.error.max, 1.5);  // the DAC's 6 bits alone
    }
    // A PNG that uses more colours than there are entries is reduced to 74.
    std::vector<unsigned char> many(200);
    for (size_t k = 0; k < many.size(); ++k) {
        many[k] = static_cast<unsigned char>(k);
    }
    fixture::write_png(folder.file("many.png"), 200, 1, PNG_COLOR_TYPE_PALETTE, many);
    const maker::Logo reduced = maker::read_logo_png(folder.file("many.png"));
    EXPECT_TRUE(reduced.quantised);
    EXPECT_LE(reduced.colours.size(), 74u);
    EXPECT_GT(reduced.colours.size(), 60u);
    EXPECT_LT(reduced.error.mean, 3.0);
}

// A truecolour or grey PNG of few colours keeps each at its nearest levels;
// under half opaque is colour 0, a half-opaque one shows over black.
TEST(LogoPng, FewColoursAreKeptAndTransparencyIsTheBackground) {
    fixture::Folder folder;
    const std::vector<unsigned char> rgba = {
        0, 0, 0, 255,   0, 255, 0, 255,   255, 255, 85, 255,
        255, 255, 255, 127,   255, 0, 0, 128,   255, 255, 255, 255,
    };
    fixture::write_png(folder.file("rgba.png"), 6, 1, PNG_COLOR_TYPE_RGB_ALPHA, rgba);
    const maker::Logo logo = maker::read_logo_png(folder.file("rgba.png"));
    ASSERT_EQ(logo.pixels.size(), 6u);
    EXPECT_EQ(logo.pixels[3], 0);  // under half opaque: the background
    // Opaque black is a colour of the logo, not the background that flashes red.
    EXPECT_NE(logo.pixels[0], 0);
    const maker::Levels expected[] = {{0, 0, 0}, {0, 63, 0}, {63, 63, 21}, {}, nearest(128, 0, 0), {63, 63, 63}};
    for (const size_t x : {0u, 1u, 2u, 4u, 5u}) {
        EXPECT_EQ(levels_of(logo, logo.pixels[x]), expected[x]) << x;
    }
    EXPECT_EQ(logo.colours.size(), 5u);

    const std::vector<unsigned char> grey = {0, 255, 0x55, 0x55};
    fixture::write_png(folder.file("grey.png"), 4, 1, PNG_COLOR_TYPE_GRAY, grey);
    const maker::Logo greys = maker::read_logo_png(folder.file("grey.png"));
    EXPECT_EQ(greys.colours, (std::vector<maker::Levels>{{0, 0, 0}, {63, 63, 63}, {21, 21, 21}}));
    EXPECT_EQ(greys.pixels[2], greys.pixels[3]);
}

// A smooth picture of thousands of colours: reduced to at most 74 entries,
// none of them 0 for an opaque pixel, the same on every run, and its
// colours close to the picture's.
TEST(LogoPng, ManyColoursAreReducedTheSameWayEveryTime) {
    fixture::Folder folder;
    std::vector<unsigned char> rgb;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 160; ++x) {
            rgb.push_back(static_cast<unsigned char>(255 - x));
            rgb.push_back(static_cast<unsigned char>(x + y));
            rgb.push_back(static_cast<unsigned char>(4 * y));
        }
    }
    fixture::write_png(folder.file("smooth.png"), 160, 60, PNG_COLOR_TYPE_RGB, rgb);
    const maker::Logo first = maker::read_logo_png(folder.file("smooth.png"));
    const maker::Logo second = maker::read_logo_png(folder.file("smooth.png"));
    EXPECT_TRUE(first.quantised);
    EXPECT_EQ(first.pixels, second.pixels);
    EXPECT_EQ(first.colours, second.colours);
    EXPECT_LE(first.colours.size(), 74u);
    EXPECT_EQ(std::count(first.pixels.begin(), first.pixels.end(), 0), 0);
    const std::set<uint8_t> used(first.pixels.begin(), first.pixels.end());
    for (const uint8_t entry : used) {
        EXPECT_NE(std::find(maker::kLogoEntries.begin(), maker::kLogoEntries.end(), entry),
                  maker::kLogoEntries.end()) << int(entry);
    }
    EXPECT_LT(first.error.mean, 3.0);
    EXPECT_LT(first.error.p95, 8.0);
}

// The one line about colours that moved: said above the thresholds only.
TEST(LogoPng, TheNoticeComesOnlyWhenTheColoursMovedNoticeably) {
    maker::Logo logo;
    logo.error = {1.0, 4.0, 9.0};
    EXPECT_EQ(maker::colour_notice("l.png", logo), "");
    logo.error = {2.5, 4.0, 9.0};
    EXPECT_EQ(maker::colour_notice("l.png", logo).rfind("advert: l.png: the logo's colours moved noticeably", 0), 0u);
    logo.error = {1.0, 5.5, 9.0};
    EXPECT_NE(maker::colour_notice("l.png", logo).find("95th percentile 5.5"), std::string::npos);
}

}  // namespace

// Logos made the way people make them (tests/maker/make_test_logos.sh, with
// ImageMagick's convert), played by the show: on the screen their colours
// are within a mean CIEDE2000 of 3 and a 95th percentile of 8 of the
// picture's over its opaque pixels, an indexed PNG's exactly its PLTE's at
// 6 bits; the palette the block carries reaches the DAC, with the lines'
// house colours.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "emu/dac_colour.h"
#include "emu/program.h"
#include "emu/vga_timing.h"
#include "maker/advert_block.h"
#include "maker/logo_png.h"
#include "png_fixture.h"
#include "show_pc/show_program.h"

namespace {

// The screen with the logo and the lines in place.
emu::Screen screen_of(const std::vector<uint8_t>& block) {
    // The picture has to be taken while the show runs: the key at 5.0 s ends it, and emu::run
    // returns only after that, so the alarm at 4.9 s copies the screen out.
    emu::Machine machine(show_pc::show_config(block));
    machine.set_print_sink([](std::string_view) {});
    machine.press_key(emu::seconds_to_dots(5.0), ' ');
    emu::Screen shot;
    machine.set_alarm(emu::seconds_to_dots(4.9), [&](emu::Machine& m) {
        shot = m.screen();
        return emu::kNever;
    });
    EXPECT_EQ(emu::run(machine), 0);
    return shot;
}

// Measures colour differences through one lcms2 transform from 8-bit sRGB to CIELAB, built once
// because delta_e runs for each opaque pixel of a logo.
struct Lab {
    cmsHTRANSFORM transform;
    Lab() {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        transform = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        // The finished transform no longer needs its profiles, so both can be closed here; the
        // transform itself lives until the destructor.
        cmsCloseProfile(srgb);
        cmsCloseProfile(lab);
    }
    ~Lab() { cmsDeleteTransform(transform); }
    // Both arguments point to three bytes in the order red, green, blue. The three ones weight
    // lightness, chroma and hue equally, and equal colours give 0.
    double delta_e(const uint8_t* a, const uint8_t* b) const {
        cmsCIELab x;
        cmsCIELab y;
        cmsDoTransform(transform, a, &x, 1);
        cmsDoTransform(transform, b, &y, 1);
        return cmsCIE2000DeltaE(&x, &y, 1, 1, 1);
    }
};

// The logos are generated once for the whole suite into a folder that its tests share and only
// read from.
class TestLogos : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new fixture::Folder;
        // ADVERT_TESTS_DIR has to be defined as a quoted string, since it is joined to the
        // literals on either side of it.
        const std::string command = "bash " ADVERT_TESTS_DIR "/make_test_logos.sh " + folder_->path.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() { delete folder_; }
    static fixture::Folder* folder_;
};
fixture::Folder* TestLogos::folder_ = nullptr;

// Reads each PNG twice, as plain RGBA for the reference and as a logo for the block, then compares
// the reference with what the emulated screen shows.
TEST_F(TestLogos, TruecolourLogosShowCloseToTheirColours) {
    const Lab lab;
    for (const char* name : {"sunset.png", "sky.png", "chrome.png", "grey.png"}) {
        SCOPED_TRACE(name);
        const maker::Picture picture = maker::read_png_picture(folder_->file(name));
        maker::AdvertParts parts;
        parts.logo = maker::read_logo_png(folder_->file(name));
        const emu::Screen screen = screen_of(maker::make_advert_block(parts));
        ASSERT_EQ(screen.mode, 0x13);
        // The show centres the logo on column 160 with the half width rounded down: a width of 201
        // starts at column 60.
        const uint32_t left = 160 - picture.width / 2;
        std::vector<double> errors;
        for (uint32_t y = 0; y < picture.height; ++y) {
            for (uint32_t x = 0; x < picture.width; ++x) {
                const uint8_t* p = &picture.rgba[4 * (y * picture.width + x)];
                const uint8_t index = screen.pixels[y * 320 + left + x];
                // Alpha 127 or less must come out as index 0 and is kept out of the statistics;
                // from 128 up the pixel counts as opaque.
                if (p[3] < 128) {
                    ASSERT_EQ(index, 0) << x << ", " << y;
                    continue;
                }
                // A partly transparent pixel is expected as blended over black, rounded to
                // nearest: a channel of 200 at alpha 128 becomes 100, and at alpha 255 stays 200.
                const uint8_t source[3] = {static_cast<uint8_t>((p[0] * p[3] + 127) / 255),
                                           static_cast<uint8_t>((p[1] * p[3] + 127) / 255),
                                           static_cast<uint8_t>((p[2] * p[3] + 127) / 255)};
                uint8_t shown[3];
                for (int c = 0; c < 3; ++c) {
                    // DAC levels run from 0 to 63, so they are widened to 8 bits before being
                    // compared with the source.
                    shown[c] = emu::dac_level_to_8bit(screen.palette[index][c]);
                }
                errors.push_back(lab.delta_e(source, shown));
            }
        }
        // With no opaque pixel, the mean would divide by zero and the percentile would index an
        // empty vector.
        ASSERT_FALSE(errors.empty());
        std::sort(errors.begin(), errors.end());
        double sum = 0;
        for (const double e : errors) {
            sum += e;
        }
        const double mean = sum / static_cast<double>(errors.size());
        // Needs the sorted order. Multiplying before dividing keeps the integer arithmetic right:
        // 200 errors give index 190, and the index stays below the size.
        const double p95 = errors[errors.size() * 95 / 100];
        std::printf("%s: mean CIEDE2000 %.2f, 95th percentile %.2f over %zu opaque pixels\n", name, mean,
                    p95, errors.size());
        EXPECT_LE(mean, 3.0);
        EXPECT_LE(p95, 8.0);
    }
}

TEST_F(TestLogos, AnIndexedLogoShowsItsPaletteExactlyToSixBits) {
    const maker::Picture picture = maker::read_png_picture(folder_->file("indexed16.png"));
    maker::AdvertParts parts;
    parts.logo = maker::read_logo_png(folder_->file("indexed16.png"));
    // This logo must be taken over without colour reduction, which is why the loop below can
    // demand equality instead of a tolerance.
    EXPECT_FALSE(parts.logo->quantised);
    const emu::Screen screen = screen_of(maker::make_advert_block(parts));
    const uint32_t left = 160 - picture.width / 2;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.rgba[4 * (y * picture.width + x)];
            // Compares colours looked up through the DAC, not indices, so the entries may be
            // numbered differently from those in the PNG.
            const uint8_t* dac = screen.palette[screen.pixels[y * 320 + left + x]];
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(dac[c], maker::nearest_dac_level(p[c])) << x << ", " << y << " channel " << c;
            }
        }
    }
}

// The palette in the block is the one loaded: the logo's entries, the
// lines' gradient, and the rest the compiled-in colours.
TEST(BlockPalette, TheBlocksColoursReachTheDac) {
    maker::AdvertParts parts;
    maker::Logo logo;
    logo.width = 2;
    logo.height = 1;
    logo.pixels = {maker::kLogoEntries[0], maker::kLogoEntries[1]};
    // These are DAC levels, not 8-bit values; colour k belongs to palette entry kLogoEntries[k].
    logo.colours = {{10, 20, 30}, {63, 0, 40}};
    parts.logo = logo;
    parts.line_colours = maker::line_gradient({255, 0, 0}, {0, 0, 255});
    const emu::Screen screen = screen_of(maker::make_advert_block(parts));
    // Starts from the compiled-in colour and overrides it for the two logo entries and the
    // gradient, so a stray change to another entry fails as well.
    for (int k = 0; k < advert::kPaletteColours; ++k) {
        maker::Levels want{advert::palette_table[3 * k], advert::palette_table[3 * k + 1],
                           advert::palette_table[3 * k + 2]};
        if (k == maker::kLogoEntries[0] || k == maker::kLogoEntries[1]) {
            want = logo.colours[k == maker::kLogoEntries[0] ? 0 : 1];
        } else if (k >= 96 && k <= 111) {
            // Entry 96 holds the top row of the gradient and 111 the bottom one; entry 100, for
            // example, is row 4.
            want = (*parts.line_colours)[static_cast<size_t>(k - 96)];
        }
        EXPECT_EQ((maker::Levels{screen.palette[k][0], screen.palette[k][1], screen.palette[k][2]}), want) << k;
    }
}

TEST(LineColours, AGradientFromTopToBottomAtTheNearestLevels) {
    const auto rows = maker::line_gradient({0xFF, 0xCC, 0x00}, {0x33, 0x11, 0x99});
    auto nearest = [](int r, int g, int b) {
        return maker::Levels{maker::nearest_dac_level(static_cast<uint8_t>(r)),
                             maker::nearest_dac_level(static_cast<uint8_t>(g)),
                             maker::nearest_dac_level(static_cast<uint8_t>(b))};
    };
    EXPECT_EQ(rows[0], nearest(0xFF, 0xCC, 0x00));
    EXPECT_EQ(rows[15], nearest(0x33, 0x11, 0x99));
    // Written out as numbers so that the check does not rest on nearest_dac_level alone: 0xCC is
    // 204, and 204 * 63 / 255 is 50.4, hence 50.
    EXPECT_EQ(rows[0], (maker::Levels{63, 50, 0}));
    for (size_t k = 1; k < 16; ++k) {
        EXPECT_LE(rows[k][0], rows[k - 1][0]) << k;  // red falls
        EXPECT_GE(rows[k][2], rows[k - 1][2]) << k;  // blue rises
    }
    // Sixteen rows make fifteen steps, hence the 15. Row 8 is 255 - 204 * 8 / 15 = 146.2, which
    // rounds to 146 before it becomes a level.
    EXPECT_EQ(rows[8][0], maker::nearest_dac_level(static_cast<uint8_t>(0xFF - (0xFF - 0x33) * 8 / 15.0 + 0.5)));
    // The # is optional and hex digits may be in either case; a missing colour, five or seven
    // digits, a non-hex digit or another separator is refused.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {{"ffcc00,331199", true}, {"#FFCC00,#331199", true}, {"ffcc00", false},
                 {"ffcc00,33119", false}, {"ffcc00,3311990", false}, {"gfcc00,331199", false},
                 {",331199", false},      {"ffcc00;331199", false}};
    for (const auto& c : cases) {
        const maker::LineColours parsed = maker::parse_line_colours(c.text);
        // An empty error is the sign of success, so the two colours are looked at only for
        // accepted texts.
        EXPECT_EQ(parsed.error.empty(), c.ok) << c.text << ": " << parsed.error;
        if (c.ok) {
            EXPECT_EQ(parsed.top, (maker::Rgb{0xFF, 0xCC, 0x00})) << c.text;
            EXPECT_EQ(parsed.bottom, (maker::Rgb{0x33, 0x11, 0x99})) << c.text;
        }
    }
}

}  // namespace

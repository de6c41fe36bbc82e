// The logo zoom's 19 steps on the emulated screen.
#include <gtest/gtest.h>

#include <vector>

#include "assets/assets.h"
#include "effects/logo_zoom.h"
#include "test_support.h"

using namespace advert;

namespace {

// One step of the zoom: the percentage, the width and height of the block drawn, and the screen
// column of its left edge. The top edge is row 0 in every step.
struct Step {
    int16_t percent, sw, sh, x;
};

// Sizes are cut down to whole pixels: 55 % of 158 by 67 is 86.9 by 36.85, drawn as 86 by 36. The
// left edge is 160 less half the width, also cut down: 160 - 43 = 117, and for 15 columns 160 - 7
// = 153.
const Step kSteps[] = {
    {10, 15, 6, 153},    {15, 23, 10, 149},   {20, 31, 13, 145},   {25, 39, 16, 141},
    {30, 47, 20, 137},   {35, 55, 23, 133},   {40, 63, 26, 129},   {45, 71, 30, 125},
    {50, 79, 33, 121},   {55, 86, 36, 117},   {60, 94, 40, 113},   {65, 102, 43, 109},
    {70, 110, 46, 105},  {75, 118, 50, 101},  {80, 126, 53, 97},   {85, 134, 56, 93},
    {90, 142, 60, 89},   {95, 150, 63, 85},   {100, 158, 67, 81},
};

// The source index a shrunken axis shows at j: ceil((j + 1) S / D) - 2,
// or j at full size.
int sampled(int j, int S, int D) { return D == S ? j : ((j + 1) * S + D - 1) / D - 2; }

// The descriptor points into the two vectors, so they must not be resized and a Zoom must not be
// copied. The vectors are declared in the order their initialisers need, scaled taking its size
// from pixels.
struct Zoom {
    emu::Machine machine{test::piece_config()};
    std::vector<uint8_t> pixels, scaled;
    ImageDesc descriptor{};

    Zoom() : pixels(std::begin(logo_image), std::end(logo_image)), scaled(pixels.size()) {
        descriptor = {kLogoHeight, kLogoWidth, static_cast<uint16_t>(pixels.size()), pixels.data(),
                      scaled.data()};
        test::graphics_mode(machine);
    }
    void step(int16_t percent) {
        test::on(machine, [&] { zoom_logo(percent, &descriptor); });
    }
};

TEST(LogoZoom, EveryStepDrawsTheSampledLogoInItsBlockAndNothingElse) {
    // One machine goes through all steps without clearing. Each block covers the one before it, so
    // a pixel left over from an earlier step would show up as a wrong one.
    Zoom zoom;
    for (const Step& s : kSteps) {
        zoom.step(s.percent);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool inside = y < s.sh && x >= s.x && x < s.x + s.sw;
                const uint8_t expected =
                    inside ? logo_image[sampled(y, 67, s.sh) * 158 + sampled(x - s.x, 158, s.sw)]
                           : 0;
                ASSERT_EQ(test::pixel(zoom.machine, x, y), expected)
                    << s.percent << "% at " << x << "," << y;
            }
        }
        // At j = D - 1 the formula gives S - 2, so a shrunken logo ends at source column 156 and
        // row 65.
        if (s.percent < 100) {
            EXPECT_LT(column_map[s.sw - 1], 157) << "the last column only at full size";
            EXPECT_LT(row_map[s.sh - 1], 66) << "the last row only at full size";
        }
    }
    EXPECT_EQ(zoom.scaled, zoom.pixels) << "at 100 % the scaled buffer is an exact copy";
    EXPECT_EQ(zoom.machine.screen_faults(), 0u);
}

TEST(LogoZoom, FullSizeStepShowsTheLogoByteForByte) {
    Zoom zoom;
    zoom.step(100);
    for (int y = 0; y < 67; ++y) {
        for (int x = 0; x < 158; ++x) {
            ASSERT_EQ(test::pixel(zoom.machine, 81 + x, y), logo_image[y * 158 + x]);
        }
    }
}

TEST(LogoZoom, TenAndFiftyFivePercentMaps) {
    Zoom zoom;
    // Each map has one entry more than there are pixels: 15 columns and then 158, 6 rows and then
    // 67, the full size as an end mark. The first row is (67 + 5) / 6 - 2 = 10, the first column
    // (158 + 14) / 15 - 2 = 9.
    zoom.step(10);
    EXPECT_EQ(std::vector<int16_t>(column_map, column_map + 16),
              (std::vector<int16_t>{9, 20, 30, 41, 51, 62, 72, 83, 93, 104, 114, 125, 135, 146,
                                    156, 158}));
    EXPECT_EQ(std::vector<int16_t>(row_map, row_map + 7),
              (std::vector<int16_t>{10, 21, 32, 43, 54, 65, 67}));
    EXPECT_EQ(test::pixel(zoom.machine, 153, 0), logo_image[10 * 158 + 9]);

    zoom.step(55);
    EXPECT_EQ(std::vector<int16_t>(row_map, row_map + 37),
              (std::vector<int16_t>{0,  2,  4,  6,  8,  10, 12, 13, 15, 17, 19, 21, 23,
                                    25, 26, 28, 30, 32, 34, 36, 38, 39, 41, 43, 45, 47,
                                    49, 51, 52, 54, 56, 58, 60, 62, 64, 65, 67}));
    EXPECT_EQ(std::vector<int16_t>(column_map, column_map + 12),
              (std::vector<int16_t>{0, 2, 4, 6, 8, 10, 11, 13, 15, 17, 19, 21}));
    EXPECT_EQ(std::vector<int16_t>(column_map + 81, column_map + 87),
              (std::vector<int16_t>{149, 151, 153, 155, 156, 158}));
}

TEST(LogoZoom, PercentAboveHundredIsHeldAtFullSize) {
    Zoom zoom;
    zoom.step(150);
    // A negative percentage after the full-size step leaves the row checked below as it was, and
    // neither call may touch memory outside the screen.
    zoom.step(-20);
    for (int x = 0; x < 158; ++x) {
        ASSERT_EQ(test::pixel(zoom.machine, 81 + x, 30), logo_image[30 * 158 + x]);
    }
    EXPECT_EQ(zoom.machine.screen_faults(), 0u);
}

}  // namespace

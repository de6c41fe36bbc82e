// Where the screen lands in the window, its colours, and the picture made
// on the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "host/window/private/picture.h"

namespace {

using host::PictureLayout;
using host::PixelRect;
using host::WindowOptions;

// Checks the path from an indexed screen to window pixels: the layout picks a whole prescale and a
// rectangle, the palette is widened to 32-bit colours, and the scaler draws the indices through
// that colour table. The scaler's output is held against a slow floating-point model on repeatable
// random screens. A scaler is configured before its first draw and then remembers what it drew, so
// later draws must be given a buffer that still holds the previous picture, unless invalidate() is
// called first.
WindowOptions square() {
    WindowOptions options;
    options.square_pixels = true;
    return options;
}
WindowOptions scaled(int scale, bool square_pixels = false) {
    WindowOptions options;
    options.scale = scale;
    options.square_pixels = square_pixels;
    return options;
}

// The expected prescale is the whole part of the smaller enlargement, and at least 1. On the wide
// screen the 4:3 picture is 1080 * 4 / 3 = 1440 wide, with bars of (1920 - 1440) / 2 = 240. It
// enlarges the screen 4.5 times across and 5.4 times down, hence 4.
TEST(PictureLayout, FitsTheDisplayedShapeCentredWithAWholePrescale) {
    const struct {
        const char* name;
        int screen_width, screen_height, output_width, output_height;
        WindowOptions options;
        // The largest texture side, where 0 sets no limit. With 2048, a requested prescale of 16
        // comes down to 6, since 320 * 6 = 1920 fits and 320 * 7 = 2240 does not.
        int max_texture;
        PictureLayout expected;
    } cases[] = {
        {"default window, 4:3", 320, 200, 960, 720, {}, 0, {3, {0, 0, 960, 720}}},
        {"default window, square pixels", 320, 200, 960, 720, square(), 0, {3, {0, 60, 960, 600}}},
        {"wide screen: bars left and right", 320, 200, 1920, 1080, {}, 0,
         {4, {240, 0, 1440, 1080}}},
        {"tall window: bars above and below", 320, 200, 800, 1000, {}, 0,
         {2, {0, 200, 800, 600}}},
        {"text mode, also 4:3", 640, 400, 960, 720, {}, 0, {1, {0, 0, 960, 720}}},
        {"text mode, square pixels", 640, 400, 960, 720, square(), 0, {1, {0, 60, 960, 600}}},
        {"a window smaller than the screen", 320, 200, 200, 150, {}, 0, {1, {0, 0, 200, 150}}},
        {"odd sizes round to the nearest pixel", 320, 200, 1001, 700, {}, 0,
         {2, {34, 0, 933, 700}}},
        {"--scale chooses the prescale", 320, 200, 960, 720, scaled(5), 0, {5, {0, 0, 960, 720}}},
        {"the prescale stays within the largest texture", 320, 200, 960, 720, scaled(16), 2048,
         {6, {0, 0, 960, 720}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::layout_picture(c.screen_width, c.screen_height, c.output_width,
                                       c.output_height, c.options, c.max_texture),
                  c.expected)
            << c.name;
    }
}

// A scale multiplies the 320 columns, and the height follows from the shape: scale 2 gives 640 by
// 480 at 4:3, and scale 4 with square pixels gives 1280 by 800.
TEST(PictureLayout, TheWindowOpensAt960By720OrTheScaledScreen) {
    const struct {
        WindowOptions options;
        int width, height;
    } cases[] = {
        {{}, 960, 720},
        {square(), 960, 600},
        {scaled(2), 640, 480},
        {scaled(4, true), 1280, 800},
    };
    for (const auto& c : cases) {
        int width = 0;
        int height = 0;
        host::initial_window_size(c.options, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// The results fit (v << 2) | (v >> 4), which repeats the top two of the six bits at the bottom: 32
// becomes 128 + 2 = 82h, and 63 reaches the full 255.
TEST(PictureColours, EachPixelTakesItsDacColourExpandedToEightBits) {
    emu::Screen screen;
    screen.width = 4;
    screen.height = 1;
    screen.pixels = {0, 1, 2, 255};
    const uint8_t levels[][3] = {{0, 0, 0}, {63, 32, 1}, {16, 63, 0}};
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c) {
            screen.palette[k][c] = levels[k][c];
        }
    }
    // Sets red alone in the last entry, so the expected colour also relies on a new screen's
    // palette being zero.
    screen.palette[255][0] = 10;
    const host::ColourValues argb = host::argb_colours(screen.palette);
    EXPECT_EQ(argb[0], 0xFF000000u);
    EXPECT_EQ(argb[1], 0xFFFF8204u);  // 63 → FF, 32 → 82, 1 → 04
    EXPECT_EQ(argb[2], 0xFF41FF00u);  // 16 → 41
    EXPECT_EQ(argb[255], 0xFF280000u);  // 10 → 28
}

// The picture the long way: the screen prescaled by whole pixels, then each
// output pixel sampled bilinearly at its centre, in floating point.
std::vector<uint32_t> reference_picture(const std::vector<uint32_t>& screen, int width,
                                        int height, int prescale, int out_width,
                                        int out_height) {
    const int big_width = width * prescale;
    const int big_height = height * prescale;
    // Reads one channel of the enlarged picture without building it. Dividing by the prescale
    // leads back to the screen pixel: at prescale 3, columns 3 to 5 all read pixel 1.
    auto big = [&](int x, int y, int shift) {
        const uint32_t pixel =
            screen[static_cast<size_t>(y / prescale) * width + static_cast<size_t>(x / prescale)];
        return static_cast<double>((pixel >> shift) & 0xFF);
    };
    // Finds the two source pixels around an output pixel's centre and the share of the second.
    // From 2 pixels to 4, output pixel 1 lies at 1.5 * 2 / 4 - 0.5 = 0.25, so it takes a quarter
    // of source pixel 1.
    auto tap = [](int x, int source, int target, int& first, int& second, double& weight) {
        double at = (x + 0.5) * source / target - 0.5;
        // Centres near the border fall outside the source, such as -0.25 for output pixel 0 in
        // that example. Clamping makes them repeat the edge pixel.
        at = std::clamp(at, 0.0, static_cast<double>(source - 1));
        first = static_cast<int>(std::floor(at));
        // At the last source pixel there is no next one, so both taps read the same pixel and the
        // weight is 0.
        second = std::min(first + 1, source - 1);
        weight = at - first;
    };
    std::vector<uint32_t> out(static_cast<size_t>(out_width) * out_height);
    for (int y = 0; y < out_height; ++y) {
        int y0, y1;
        double wy;
        tap(y, big_height, out_height, y0, y1, wy);
        for (int x = 0; x < out_width; ++x) {
            int x0, x1;
            double wx;
            tap(x, big_width, out_width, x0, x1, wx);
            uint32_t pixel = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                const double top = big(x0, y0, shift) * (1 - wx) + big(x1, y0, shift) * wx;
                const double bottom = big(x0, y1, shift) * (1 - wx) + big(x1, y1, shift) * wx;
                const double value = top * (1 - wy) + bottom * wy;
                // Rounds once, after both blends. A blend of bytes stays within 0 to 255, so the
                // shifted value cannot spill into the next channel.
                pixel |= static_cast<uint32_t>(std::lround(value)) << shift;
            }
            out[static_cast<size_t>(y) * out_width + x] = pixel;
        }
    }
    return out;
}

// A screen of random indices and a table of random colours for them.
struct IndexedScreen {
    std::vector<uint8_t> indices;
    host::ColourValues colours{};

    // Gives the screen in the form that reference_picture takes, while the scaler gets the indices
    // and the colour table separately.
    std::vector<uint32_t> argb() const {
        std::vector<uint32_t> out(indices.size());
        for (size_t k = 0; k < out.size(); ++k) {
            out[k] = colours[indices[k]];
        }
        return out;
    }
};

// The standard fixes the sequence of mt19937, and its raw values are used without a distribution,
// so a seed gives the same screen with every standard library.
IndexedScreen random_screen(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    IndexedScreen screen;
    screen.indices.resize(static_cast<size_t>(width) * height);
    for (uint8_t& index : screen.indices) {
        index = static_cast<uint8_t>(random() % 256);
    }
    for (uint32_t& colour : screen.colours) {
        colour = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return screen;
}

// Walks the length of the first picture, so the second must be at least as long. Alpha is compared
// too.
int worst_channel_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int worst = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        for (int shift : {0, 8, 16, 24}) {
            // The bytes become int before the subtraction, because an unsigned difference such as
            // 5 - 7 would wrap round.
            const int difference = std::abs(static_cast<int>((a[k] >> shift) & 0xFF) -
                                            static_cast<int>((b[k] >> shift) & 0xFF));
            worst = std::max(worst, difference);
        }
    }
    return worst;
}

TEST(PictureScaler, MatchesPrescaleThenBilinearSampling) {
    const struct {
        int width, height, prescale, out_width, out_height;
    } cases[] = {
        {320, 200, 3, 960, 720},  // the default window
        {320, 200, 3, 1001, 700},
        {320, 200, 1, 960, 720},
        {640, 400, 1, 960, 720},  // text mode
        {7, 5, 2, 23, 17},
        {8, 8, 4, 16, 16},        // shrinking the prescaled picture
        {5, 3, 2, 10, 6},         // exactly the prescale: no smoothing at all
    };
    for (const auto& c : cases) {
        const IndexedScreen screen = random_screen(c.width, c.height, 7);
        host::PictureScaler scaler;
        scaler.configure(c.width, c.height, c.prescale, c.out_width, c.out_height);
        std::vector<uint32_t> out(static_cast<size_t>(c.out_width) * c.out_height);
        const auto rows = scaler.draw(screen.indices.data(), screen.colours, out.data(),
                                      static_cast<size_t>(c.out_width));
        // Nothing has been drawn since configure(), so the first draw must report all rows. The
        // second number is one past the last row.
        EXPECT_EQ(rows, std::make_pair(0, c.out_height));
        const std::vector<uint32_t> expected = reference_picture(
            screen.argb(), c.width, c.height, c.prescale, c.out_width, c.out_height);
        // Weights in 1/256ths: at most one level from the exact blend.
        EXPECT_LE(worst_channel_difference(out, expected), 2)
            << c.width << "x" << c.height << " x" << c.prescale << " to " << c.out_width << "x"
            << c.out_height;
        // Both directions must match. The default window at prescale 3 is exact across (960) but
        // not down (600 against 720), so it is still blended.
        if (c.out_width == c.width * c.prescale && c.out_height == c.height * c.prescale) {
            EXPECT_EQ(out, expected) << "an exact prescale is pure nearest-neighbour";
        }
    }
}

// Two rows, black over full red, drawn four rows tall: the rows between
// take 1/4 and 3/4 of the red (by 256ths, 64 and 192: 63.75 and 191.25),
// rounded to the nearest level.
TEST(PictureScaler, SmoothingRoundsToTheNearestLevel) {
    const std::vector<uint8_t> screen = {0, 0, 1, 1};
    host::ColourValues colours{};
    colours[0] = 0xFF000000u;
    colours[1] = 0xFFFF0000u;
    host::PictureScaler scaler;
    scaler.configure(2, 2, 1, 2, 4);
    std::vector<uint32_t> out(8);
    scaler.draw(screen.data(), colours, out.data(), 2);
    // The four row centres lie at -0.25, 0.25, 0.75 and 1.25 screen rows. The outer two are
    // clamped and stay pure, and cutting off the fraction of 63.75 would give 63 and fail here.
    const uint32_t reds[] = {0, 64, 191, 255};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(out[static_cast<size_t>(y) * 2 + x], 0xFF000000u | (reds[y] << 16))
                << "row " << y << ", column " << x;
        }
    }
}

// One scaler lives through all the changes, and after each its picture is compared with that of a
// fresh scaler, which has to draw everything. A row wrongly skipped shows up there, and too many
// rows drawn show up in the returned range.
TEST(PictureScaler, RedrawsOnlyTheRowsThatAChangeReaches) {
    const int width = 320, height = 200, out_width = 960, out_height = 720;
    IndexedScreen screen = random_screen(width, height, 3);
    // Colour 200 is shown in rows 20 and 150 alone.
    for (uint8_t& index : screen.indices) {
        index = index == 200 ? 201 : index;
    }
    screen.indices[20 * 320 + 5] = 200;
    screen.indices[150 * 320 + 300] = 200;
    host::PictureScaler scaler;
    scaler.configure(width, height, 3, out_width, out_height);
    // The output buffer has a wider pitch, as a window surface may.
    const size_t pitch = out_width + 40;
    // The fill value also stands in the 40 extra columns of each row. Whole buffers are compared
    // below, so a write past the picture's width is noticed.
    std::vector<uint32_t> out(pitch * out_height, 0x12345678u);
    const auto draw = [&](host::PictureScaler& into, std::vector<uint32_t>& picture) {
        return into.draw(screen.indices.data(), screen.colours, picture.data(), pitch);
    };
    draw(scaler, out);
    EXPECT_EQ(draw(scaler, out), std::make_pair(0, 0)) << "an unchanged screen changes nothing";

    // Each change: the output rows it may reach at most (a screen row is 3.6
    // output rows, and smoothing reaches a little further), and at least.
    const struct {
        const char* what;
        void (*change)(IndexedScreen&);
        // Screen row 100 covers output rows 360 to 363.6, and the bounds leave a few rows of room
        // on both sides. The range is a single span, so a colour in rows 20 and 150 may report
        // everything from one to the other.
        int first_at_least, last_at_most;
    } changes[] = {
        {"a pixel of row 100", [](IndexedScreen& s) { s.indices[100 * 320 + 17] ^= 0x55; },
         356, 366},
        {"the value of the colour that rows 20 and 150 alone show",
         [](IndexedScreen& s) { s.colours[200] ^= 0x00FF00FFu; }, 66, 547},
        {"the two pixels of that colour given another",
         [](IndexedScreen& s) {
             s.indices[20 * 320 + 5] = 7;
             s.indices[150 * 320 + 300] = 7;
         },
         66, 547},
    };
    for (const auto& c : changes) {
        // The changes add up, and the buffer holds the picture from the step before, which the
        // partial draw needs for the rows it skips.
        c.change(screen);
        const auto rows = draw(scaler, out);
        EXPECT_GE(rows.first, c.first_at_least) << c.what;
        EXPECT_LE(rows.second, c.last_at_most) << c.what;
        EXPECT_LT(rows.first, rows.second) << c.what;
        host::PictureScaler fresh;
        fresh.configure(width, height, 3, out_width, out_height);
        std::vector<uint32_t> whole(pitch * out_height, 0x12345678u);
        draw(fresh, whole);
        EXPECT_EQ(out, whole) << c.what << ": drawing the change alone gives the picture drawn whole";
    }
    // A colour shown by rows 20 and 150 alone changes: the rows between are
    // not drawn again.
    screen.indices[20 * 320 + 5] = 200;
    screen.indices[150 * 320 + 300] = 200;
    // Brings the scaler up to date with the two restored pixels, so that the next draw sees a
    // change of colour alone.
    draw(scaler, out);
    screen.colours[200] ^= 0x00123456u;
    std::vector<uint32_t> marked = out;
    for (int y = 100; y < 500; ++y) {
        // The colours here are opaque, with FF in the top byte, so a drawn pixel cannot look like
        // this mark.
        marked[static_cast<size_t>(y) * pitch] = 0xDEADBEEFu;
    }
    draw(scaler, marked);
    EXPECT_EQ(marked[static_cast<size_t>(300) * pitch], 0xDEADBEEFu)
        << "a row without the colour is drawn again";

    // The screen has not changed since the last draw, yet all rows must come again. That draw went
    // into the marked copy, so this one also brings the first buffer up to date.
    scaler.invalidate();
    EXPECT_EQ(draw(scaler, out), std::make_pair(0, out_height));
}

}  // namespace

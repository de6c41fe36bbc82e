// The frames a video's encoder takes: the screen scaled 2 × 2 in BT.601
// Y'CbCr 4:2:0, each VGA pixel 2 × 2 luma samples and one chroma sample of
// each kind, all in its colour.
#include <gtest/gtest.h>

#include <random>

#include "emu/dac_colour.h"
#include "host/record/video_frames.h"

namespace {

using host::record::kVideoHeight;
using host::record::kVideoWidth;
using host::record::VideoFrames;
using host::record::YCbCr;

// The published BT.601 limited-range values of the full colours.
TEST(VideoColours, AreBt601InLimitedRange) {
    const struct {
        const char* name;
        uint32_t rgb;
        YCbCr expected;
    } cases[] = {
        {"black", 0x000000, {16, 128, 128}},
        {"white", 0xFFFFFF, {235, 128, 128}},
        {"red", 0xFF0000, {81, 90, 240}},
        {"green", 0x00FF00, {145, 54, 34}},
        {"blue", 0x0000FF, {41, 240, 110}},
        {"yellow", 0xFFFF00, {210, 16, 146}},
        {"cyan", 0x00FFFF, {170, 166, 16}},
        {"magenta", 0xFF00FF, {106, 202, 222}},
    };
    for (const auto& c : cases) {
        const YCbCr got = host::record::ycbcr_of(c.rgb);
        EXPECT_EQ(got, c.expected) << c.name << ": " << int{got.y} << ", " << int{got.cb} << ", "
                                   << int{got.cr};
    }
}

emu::Screen random_screen(unsigned seed) {
    emu::Screen screen;
    screen.width = 320;
    screen.height = 200;
    screen.mode = 0x13;
    std::mt19937 random(seed);
    screen.pixels.resize(320 * 200);
    for (uint8_t& pixel : screen.pixels) {
        pixel = static_cast<uint8_t>(random() % 256);
    }
    for (auto& entry : screen.palette) {
        for (uint8_t& level : entry) {
            level = static_cast<uint8_t>(random() % 64);
        }
    }
    return screen;
}

// Each VGA pixel is 2 × 2 luma samples of its colour, and the one chroma
// sample of each kind at its place in the half-size planes.
void expect_frame_of(const std::vector<uint8_t>& frame, const emu::Screen& screen,
                     const char* what) {
    ASSERT_EQ(frame.size(), VideoFrames::kFrameBytes);
    const size_t luma = static_cast<size_t>(kVideoWidth) * kVideoHeight;
    const size_t chroma = luma / 4;
    ASSERT_EQ(frame.size(), luma + 2 * chroma);
    int wrong = 0;
    for (int y = 0; y < 200 && wrong < 5; ++y) {
        for (int x = 0; x < 320 && wrong < 5; ++x) {
            const uint8_t index = screen.pixels[static_cast<size_t>(y) * 320 + x];
            const YCbCr want = host::record::ycbcr_of(emu::dac_rgb(screen.palette[index]));
            const size_t cell = static_cast<size_t>(y) * (kVideoWidth / 2) + x;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const size_t at = static_cast<size_t>(2 * y + dy) * kVideoWidth + 2 * x + dx;
                    const YCbCr got{frame[at], frame[luma + cell], frame[luma + chroma + cell]};
                    if (got != want) {
                        ++wrong;
                        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") sample ("
                                      << dx << ", " << dy << ") is " << int{got.y} << "/"
                                      << int{got.cb} << "/" << int{got.cr} << ", not "
                                      << int{want.y} << "/" << int{want.cb} << "/"
                                      << int{want.cr};
                    }
                }
            }
        }
    }
}

TEST(VideoFrames, EachPixelIsTwoByTwoLumaSamplesAndOneChromaSample) {
    const emu::Screen screen = random_screen(5);
    VideoFrames frames;
    expect_frame_of(frames.frame(screen), screen, "a first frame");
}

// Only what changed is made again, and the result is the frame made whole:
// a pixel, a colour of the palette, and a frame that changes nothing.
TEST(VideoFrames, AChangedFrameEqualsTheSameFrameMadeWhole) {
    emu::Screen screen = random_screen(9);
    VideoFrames frames;
    frames.frame(screen);

    struct Step {
        const char* what;
        void (*change)(emu::Screen&);
    } steps[] = {
        {"one pixel", [](emu::Screen& s) { s.pixels[123 * 320 + 45] ^= 0x5A; }},
        {"the last pixel", [](emu::Screen& s) { s.pixels.back() ^= 0x01; }},
        {"a row at the bottom", [](emu::Screen& s) {
             for (int x = 0; x < 320; ++x) s.pixels[199 * 320 + x] = 7;
         }},
        {"a palette entry", [](emu::Screen& s) {
             const uint8_t index = s.pixels[1000];
             s.palette[index][0] = static_cast<uint8_t>((s.palette[index][0] + 17) % 64);
         }},
        {"nothing", [](emu::Screen&) {}},
    };
    for (const Step& step : steps) {
        step.change(screen);
        expect_frame_of(frames.frame(screen), screen, step.what);
        VideoFrames whole;
        EXPECT_EQ(frames.frame(screen), whole.frame(screen)) << step.what;
    }
}

// With a ring of buffers, a frame handed on stays as it was while the next
// ones are made, until the ring comes round to its buffer; a frame that
// changes nothing is the same buffer again.
TEST(VideoFrames, AFrameHandedOnStaysUntilTheRingComesRound) {
    const emu::Screen first = random_screen(1);
    emu::Screen second = first;
    second.pixels[5000] ^= 0x33;
    emu::Screen third = second;
    third.palette[third.pixels[7]][1] ^= 0x20;
    VideoFrames ring(3);
    VideoFrames alone;
    const std::vector<uint8_t>& a = ring.frame(first);
    const std::vector<uint8_t> a_made = alone.frame(first);
    EXPECT_EQ(&ring.frame(first), &a) << "the same picture is the same buffer";
    const std::vector<uint8_t>& b = ring.frame(second);
    const std::vector<uint8_t> b_made = alone.frame(second);
    const std::vector<uint8_t>& c = ring.frame(third);
    EXPECT_NE(&a, &b);
    EXPECT_NE(&b, &c);
    EXPECT_EQ(a, a_made) << "the first frame, two frames later";
    EXPECT_EQ(b, b_made);
    EXPECT_EQ(c, alone.frame(third));
    const std::vector<uint8_t>& d = ring.frame(first);
    EXPECT_EQ(&d, &a) << "round again";
    EXPECT_EQ(d, a_made);
}

TEST(VideoFrames, RefuseAScreenOfAnotherSize) {
    emu::Screen text;
    text.width = 640;
    text.height = 400;
    text.pixels.assign(640 * 400, 0);
    VideoFrames frames;
    EXPECT_THROW(frames.frame(text), std::logic_error);
}

}  // namespace

// The GIF writer on made-up frames: colours the global table lacks, and
// pictures that last longer than one GIF delay can say.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/record/colour_plan.h"
#include "host/record/gif_writer.h"
#include "record_support.h"

namespace {

using namespace record_test;
using host::record::ColourSurvey;
using host::record::GifWriter;

// A mode 13h screen: colour 0 with a 20 × 10 block of colour 1 at (x, 50).
emu::Screen block_at(int x, uint8_t red_of_colour_0) {
    emu::Screen screen;
    screen.width = 320;
    screen.height = 200;
    screen.mode = 0x13;
    screen.pixels.assign(320 * 200, 0);
    for (int y = 50; y < 60; ++y) {
        for (int dx = 0; dx < 20; ++dx) {
            screen.pixels[static_cast<size_t>(y) * 320 + x + dx] = 1;
        }
    }
    screen.palette[0][0] = red_of_colour_0;
    screen.palette[1][1] = 63;  // green
    return screen;
}

Picture picture_of(const emu::Screen& screen) {
    Picture picture(screen.pixels.size());
    for (size_t k = 0; k < picture.size(); ++k) {
        picture[k] = rgb(screen.palette[screen.pixels[k]]);
    }
    return picture;
}

struct Frame {
    uint64_t n;  // frame boundary it appears at
    emu::Screen screen;
};

DecodedGif write_and_decode(const std::string& name, const std::vector<Frame>& frames,
                            uint64_t total, const std::vector<size_t>& surveyed) {
    ColourSurvey survey;
    for (size_t k : surveyed) {
        survey.add(frames[k].screen);
    }
    const fs::path dir = scratch_dir(name);
    const fs::path path = dir / "made.gif";
    FILE* file = std::fopen(path.c_str(), "wb");
    {
        GifWriter writer(file, path.string(), survey.global_table());
        for (const Frame& frame : frames) {
            writer.add(frame.screen, frame.n);
        }
        writer.finish(total);
    }
    std::fclose(file);
    DecodedGif gif = decode_gif(path.string());
    fs::remove_all(dir);
    return gif;
}

// The survey saw only the black background; the red one is new to the
// global table, so that frame brings a local table, and every frame still
// shows its colours exactly.
TEST(GifWriter, ColoursTheGlobalTableLacksComeInALocalTable) {
    const std::vector<Frame> frames = {
        {0, block_at(10, 0)}, {10, block_at(40, 0)}, {20, block_at(40, 30)}, {30, block_at(70, 30)}};
    const DecodedGif gif = write_and_decode("local", frames, 40, {0, 1});
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(gif.frames[k].picture == picture_of(frames[k].screen));
        EXPECT_EQ(gif.frames[k].local_table, k >= 2) << "only the frames with the new colour";
    }
    // Frames are 10 display frames (14.27 cs) apart: 14, 15, 14, 14 keeps
    // the running total at the rounded true times 14, 29, 43, 57.
    const int expected[] = {14, 15, 14, 14};
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(gif.frames[k].delay, expected[k]) << k;
    }
}

// A picture that stays for 50,000 display frames (713.4 s) needs more than
// one GIF delay (at most 655.35 s): it is held by a frame that changes
// nothing, and the delays still add up to the true time.
TEST(GifWriter, PicturesLongerThanOneDelayAreHeld) {
    const std::vector<Frame> frames = {{0, block_at(10, 0)}, {50000, block_at(100, 0)}};
    const DecodedGif gif = write_and_decode("long", frames, 50010, {0, 1});
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.frames[0].delay, 65535);
    EXPECT_TRUE(gif.frames[1].picture == gif.frames[0].picture);
    EXPECT_EQ(gif.frames[0].delay + gif.frames[1].delay, 71341);  // 50,000 × 1.42681 cs
    EXPECT_TRUE(gif.frames[2].picture == picture_of(frames[1].screen));
    EXPECT_EQ(gif.frames[2].delay, 14);
}

}  // namespace

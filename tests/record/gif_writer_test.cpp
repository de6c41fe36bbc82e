// The GIF writer on made-up frames: colours the global table lacks, and
// pictures that last longer than one GIF delay can say.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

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
                            uint64_t total, const std::vector<size_t>& surveyed,
                            int workers = -1, int height = GifWriter::kScreenHeight) {
    ColourSurvey survey;
    for (size_t k : surveyed) {
        survey.add(frames[k].screen);
    }
    const fs::path dir = scratch_dir(name);
    const fs::path path = dir / "made.gif";
    FILE* file = std::fopen(path.c_str(), "wb");
    {
        GifWriter writer(file, path.string(), survey.global_table(), workers, height);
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

// A screen of random colours 1 to 40 (a seed per picture), so that no run
// is long by chance.
emu::Screen noise(unsigned seed) {
    emu::Screen screen = block_at(0, 0);
    std::mt19937 random(seed);
    for (uint8_t& pixel : screen.pixels) {
        pixel = static_cast<uint8_t>(1 + random() % 40);
    }
    for (int k = 1; k <= 41; ++k) {
        screen.palette[k][0] = static_cast<uint8_t>(k);
        screen.palette[k][1] = static_cast<uint8_t>(63 - k);
    }
    return screen;
}

void fill(emu::Screen& screen, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            screen.pixels[static_cast<size_t>(y) * 320 + x] = colour;
        }
    }
}

// Each picture's form is chosen before it is compressed: the unchanged
// pixels transparent where that makes fewer runs (a frame drawn round a
// busy picture), every pixel where the unchanged ones carry the runs on (a
// bar that grows by a pixel at each end).
TEST(GifWriter, ChoosesTheFormWithFewerRuns) {
    const struct {
        const char* name;
        void (*draw)(emu::Screen& before, emu::Screen& after);
        bool transparent;
    } cases[] = {
        {"a frame round a busy picture",
         [](emu::Screen&, emu::Screen& after) {
             fill(after, 100, 50, 199, 50, 41);
             fill(after, 100, 59, 199, 59, 41);
             fill(after, 100, 50, 100, 59, 41);
             fill(after, 199, 50, 199, 59, 41);
         },
         true},
        {"a bar that grows at both ends",
         [](emu::Screen& before, emu::Screen& after) {
             fill(before, 100, 50, 199, 59, 41);
             fill(after, 99, 50, 200, 59, 41);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emu::Screen before = noise(1);
        emu::Screen after = before;
        c.draw(before, after);
        const std::vector<Frame> frames = {{0, before}, {10, after}};
        const DecodedGif gif = write_and_decode("form", frames, 20, {0, 1});
        ASSERT_TRUE(gif.ok) << gif.error;
        ASSERT_EQ(gif.frames.size(), 2u);
        EXPECT_EQ(gif.frames[1].transparent, c.transparent);
        EXPECT_TRUE(gif.frames[1].picture == picture_of(after));
    }
}

// The pictures are compressed on other threads and written in their
// order: a show's GIF has the same bytes with any number of compressors,
// none among them.
TEST(GifWriter, SameBytesWhateverTheNumberOfCompressors) {
    Recording options;
    options.show.machine.cycles_per_ms = 3000;  // zoom, lines and flashes in 6 s
    options.record.length = 6;
    const std::vector<Picture> shown = emulated_frames(options);
    std::vector<Frame> frames;
    emu::Machine machine(options.show.machine);
    machine.press_key(emu::seconds_to_dots(options.record.length), ' ');
    uint64_t boundary = 0;
    machine.set_alarm(0, [&](emu::Machine& m) -> uint64_t {
        const emu::Screen screen = m.screen();
        if (screen.mode == 0x13) {
            frames.push_back({frames.size(), screen});
        } else if (!frames.empty()) {
            return emu::kNever;
        }
        return ++boundary * emu::kDotsPerFrame;
    });
    emu::run(machine);
    ASSERT_EQ(frames.size(), shown.size());
    std::vector<size_t> all(frames.size());
    for (size_t k = 0; k < all.size(); ++k) {
        all[k] = k;
    }
    std::vector<std::string> bytes;
    for (const int workers : {0, 1, 3}) {
        const fs::path dir = scratch_dir("workers-" + std::to_string(workers));
        const fs::path path = dir / "show.gif";
        ColourSurvey survey;
        for (const Frame& frame : frames) {
            survey.add(frame.screen);
        }
        FILE* file = std::fopen(path.c_str(), "wb");
        {
            GifWriter writer(file, path.string(), survey.global_table(), workers);
            for (const Frame& frame : frames) {
                writer.add(frame.screen, frame.n);
            }
            writer.finish(frames.size());
        }
        std::fclose(file);
        bytes.push_back(read_file(path));
        const DecodedGif gif = decode_gif(path.string());
        ASSERT_TRUE(gif.ok) << gif.error;
        // The show's last picture, or the one before when the last lasts
        // under the 2 cs a GIF frame needs (it is then left out), at 4:3.
        const Picture& last = gif.frames.back().picture;
        EXPECT_TRUE(last == at_height(shown.back(), GifWriter::kHeight43) ||
                    last == at_height(shown[shown.size() - 2], GifWriter::kHeight43))
            << workers << " compressors";
        fs::remove_all(dir);
    }
    EXPECT_GT(bytes[0].size(), 10000u);
    EXPECT_EQ(bytes[1], bytes[0]) << "one compressor";
    EXPECT_EQ(bytes[2], bytes[0]) << "three compressors";
}

// The colours that large pictures draw come first in the global table,
// before those that small pictures draw more often: the background that a
// flash recolours gets the lowest slots.
TEST(ColourSurvey, ColoursOfLargePicturesComeFirst) {
    ColourSurvey survey;
    emu::Screen black = block_at(10, 0);
    fill(black, 0, 0, 319, 199, 0);
    survey.add(black);  // the first picture, all of it new
    // A small block that moves in many pictures, with colour 1 (green).
    for (int x = 20; x < 120; x += 20) {
        survey.add(block_at(x, 0));
    }
    // Twice the whole background recoloured (colour 0 red, then redder),
    // the block where it was.
    survey.add(block_at(100, 20));
    survey.add(block_at(100, 40));
    const host::record::ColourTable table = survey.global_table();
    ASSERT_GE(table.size(), 4u);
    const uint32_t red_20 = rgb(std::array<uint8_t, 3>{20, 0, 0}.data());
    const uint32_t red_40 = rgb(std::array<uint8_t, 3>{40, 0, 0}.data());
    const uint32_t green = rgb(std::array<uint8_t, 3>{0, 63, 0}.data());
    const auto slot = [&](uint32_t colour) {
        return std::find(table.begin(), table.end(), colour) - table.begin();
    };
    EXPECT_LT(slot(red_20), slot(green));
    EXPECT_LT(slot(red_40), slot(green));
    EXPECT_LT(slot(green), static_cast<long>(table.size()));
}

}  // namespace

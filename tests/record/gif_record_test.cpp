// The recorded GIF against the emulated screen: every frame, every delay,
// at 320 × 240 (4:3 in a browser: each row a whole row of the screen) or,
// with square pixels, at 320 × 200.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/record/record.h"
#include "record_support.h"

namespace {

using namespace record_test;

constexpr double kCentisecondsPerFrame =
    100.0 * emu::kDotsPerFrame / static_cast<double>(emu::kDotsPerSecond);

double frame_time(size_t n) {
    return static_cast<double>(n) * kCentisecondsPerFrame;
}

Recording record_options(const fs::path& file, double length, uint32_t speed,
                         bool square_pixels = false) {
    Recording options;
    options.record.file = file.string();
    options.record.length = length;
    options.record.square_pixels = square_pixels;
    options.show.machine.cycles_per_ms = speed;
    return options;
}


struct ShowCase {
    const char* name;
    double length;
    uint32_t speed;
    bool flashes;  // the recording reaches a burst's red flash
    bool square_pixels = false;
};

void PrintTo(const ShowCase& c, std::ostream* out) {
    *out << c.name;
}

class GifRecording : public testing::TestWithParam<ShowCase> {};

// Frame j of the GIF is on from C(j-1) to C(j), the running totals of the
// delays. It must show the emulated screen of that time: some frame of the
// show at that time looks exactly like it, and every frame of the show well
// inside that time (1 cs, the rounding, from either end) looks like it too,
// unless that picture of the show lasts under 2 cs (it is merged into the
// next). Each C(j) is within 1 cs of a moment where the screen changes, the
// last one within 1 cs of the recording's end.
TEST_P(GifRecording, FramesAndDelaysFollowTheEmulatedScreen) {
    const ShowCase show = GetParam();
    const fs::path dir = scratch_dir(show.name);
    const Recording options =
        record_options(dir / "show.gif", show.length, show.speed, show.square_pixels);
    ASSERT_EQ(run_record(options), 0);
    const int height = show.square_pixels ? 200 : 240;
    std::vector<Picture> truth = emulated_frames(options);
    for (Picture& picture : truth) {
        picture = at_height(picture, height);
    }
    ASSERT_GT(truth.size(), 10u);
    const bool flashed = std::any_of(truth.begin(), truth.end(), [](const Picture& p) {
        return (p[0] >> 16) >= 0x80;  // the top-left corner is background
    });
    EXPECT_EQ(flashed, show.flashes);

    const DecodedGif gif = decode_gif(options.record.file);
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, height);
    EXPECT_TRUE(gif.loops_forever);
    EXPECT_GT(gif.global_colours, 0);
    ASSERT_FALSE(gif.frames.empty());
    const GifFrame& first = gif.frames.front();
    EXPECT_EQ(first.width * first.height, 320 * height) << "the first frame covers the screen";

    std::vector<double> changes;  // moments where the screen changes, and the end
    for (size_t n = 1; n < truth.size(); ++n) {
        if (truth[n] != truth[n - 1]) {
            changes.push_back(frame_time(n));
        }
    }
    const double end = frame_time(truth.size());
    changes.push_back(end);
    // How long the picture of each frame of the show stays on.
    std::vector<double> lasting(truth.size());
    for (size_t n = 0; n < truth.size();) {
        size_t m = n + 1;
        while (m < truth.size() && truth[m] == truth[n]) {
            ++m;
        }
        std::fill(lasting.begin() + static_cast<std::ptrdiff_t>(n),
                  lasting.begin() + static_cast<std::ptrdiff_t>(m), frame_time(m) - frame_time(n));
        n = m;
    }

    double shown = 0;  // GIF time at the start of frame j
    size_t local_tables = 0;
    for (size_t j = 0; j < gif.frames.size(); ++j) {
        SCOPED_TRACE("GIF frame " + std::to_string(j));
        const GifFrame& frame = gif.frames[j];
        const double from = shown;
        const double to = shown + frame.delay;
        shown = to;
        local_tables += frame.local_table ? 1 : 0;
        EXPECT_GE(frame.delay, 2);
        EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT);
        if (j > 0) {
            EXPECT_NE(frame.picture, gif.frames[j - 1].picture) << "identical frames not merged";
        }
        bool seen = false;
        for (size_t n = 0; n < truth.size(); ++n) {
            const double on = frame_time(n), off = frame_time(n + 1);
            if (off > from - 1 && on < to + 1 && truth[n] == frame.picture) {
                seen = true;
            }
            if (on >= from + 1 && off <= to - 1 && lasting[n] >= 2) {
                ASSERT_TRUE(truth[n] == frame.picture) << "the show's frame " << n << " differs";
            }
        }
        EXPECT_TRUE(seen) << "no frame of the show at this time looks like it";
        if (j + 1 < gif.frames.size()) {
            const bool near_change =
                std::any_of(changes.begin(), changes.end(),
                            [&](double at) { return std::fabs(at - to) <= 1.0; });
            EXPECT_TRUE(near_change) << "ends at " << to << " cs, no change of the screen near";
        }
    }
    EXPECT_NEAR(shown, end, 1.0);
    // The flash rewrites colour 0 again and again; the global table holds
    // those colours, so local tables stay rare.
    EXPECT_LE(local_tables, 2u);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Shows, GifRecording,
    testing::Values(ShowCase{"fireworks_and_flashes", 6, 6000, true},
                    ShowCase{"key_during_the_reveal", 1.5, 3000, false},
                    ShowCase{"fast_machine", 3, 20000, true},
                    ShowCase{"square_pixels", 6, 6000, true, true}),
    [](const testing::TestParamInfo<ShowCase>& param) { return std::string(param.param.name); });

TEST(GifRecordingFile, SameOptionsGiveTheSameBytes) {
    const fs::path dir = scratch_dir("same");
    const Recording one = record_options(dir / "one.gif", 5, 6000);
    const Recording two = record_options(dir / "two.gif", 5, 6000);
    ASSERT_EQ(run_record(one), 0);
    ASSERT_EQ(run_record(two), 0);
    const std::string a = read_file(one.record.file);
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == read_file(two.record.file));
    EXPECT_EQ(listing(dir).size(), 2u) << "no temporary file is left";
    fs::remove_all(dir);
}

// The front door decides the format from the name; the recorder writes the
// one it is handed and looks at no suffix.
TEST(GifRecordingFile, WritesTheFormatItIsHanded) {
    const fs::path dir = scratch_dir("handed");
    Recording options = record_options(dir / "show.mp4", 1.5, 6000);
    options.record.format = host::RecordFormat::gif;
    ASSERT_EQ(run_record(options), 0);
    const DecodedGif gif = decode_gif(options.record.file);
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_FALSE(gif.frames.empty());
    fs::remove_all(dir);
}

}  // namespace

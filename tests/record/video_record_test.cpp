// Videos through ffmpeg, checked with ffprobe: every frame of the show at
// the display's rate, 960 × 720.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "record_support.h"

namespace {

using namespace record_test;

std::string probe(const fs::path& file) {
    const fs::path out = file.string() + ".probe";
    const std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,nb_read_frames,r_frame_rate -of default=nw=1 '" +
        file.string() + "' >'" + out.string() + "' 2>&1";
    std::system(command.c_str());
    const std::string text = read_file(out);
    fs::remove(out);
    return text;
}

struct VideoCase {
    const char* extension;
    const char* codec;
};

void PrintTo(const VideoCase& c, std::ostream* out) {
    *out << c.extension;
}

class VideoRecording : public testing::TestWithParam<VideoCase> {};

TEST_P(VideoRecording, HoldsEveryFrameAtTheDisplayRate) {
    const VideoCase c = GetParam();
    const fs::path dir = scratch_dir(std::string("video-") + c.extension);
    const fs::path file = dir / (std::string("show.") + c.extension);
    host::Options options;
    options.record.length = 2;
    options.machine.cycles_per_ms = 6000;
    const Outcome run = run_advert({"--record", file.string(), "--length", "2", "--speed", "6000"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const size_t frames = emulated_frames(options).size();
    ASSERT_GT(frames, 100u);
    const std::string info = probe(file);
    EXPECT_NE(info.find(std::string("codec_name=") + c.codec), std::string::npos) << info;
    EXPECT_NE(info.find("width=960\n"), std::string::npos) << info;
    EXPECT_NE(info.find("height=720\n"), std::string::npos) << info;
    // 70.086 frames a second: exact in MP4; WebM counts time in milliseconds.
    const size_t rate_at = info.find("r_frame_rate=");
    ASSERT_NE(rate_at, std::string::npos) << info;
    const double rate = std::stod(info.substr(rate_at + 13)) /
                        std::stod(info.substr(info.find('/', rate_at) + 1));
    EXPECT_NEAR(rate, 25175000.0 / 359200.0, 1e-4) << info;
    EXPECT_NE(info.find("nb_read_frames=" + std::to_string(frames) + "\n"), std::string::npos)
        << info;
    EXPECT_EQ(listing(dir), std::vector<std::string>{file.filename().string()});
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoRecording,
                         testing::Values(VideoCase{"mp4", "h264"}, VideoCase{"webm", "vp9"}),
                         [](const testing::TestParamInfo<VideoCase>& param) {
                             return std::string(param.param.extension);
                         });

TEST(VideoFailure, FullDiskIsOneLine) {
    const fs::path dir = scratch_dir("video-full");
    const fs::path file = dir / "full.mp4";
    fs::create_symlink("/dev/full", file);
    const Outcome run = run_advert({"--record", file.string(), "--length", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(run.errors.rfind("advert: cannot write " + file.string(), 0), 0u) << run.errors;
    fs::remove_all(dir);
}

TEST(VideoFailure, InterruptedLeavesNothing) {
    const fs::path dir = scratch_dir("video-interrupt");
    const std::string errors = (dir.parent_path() / ("advert-video-interrupt-" +
                                                     std::to_string(getpid()) + ".txt")).string();
    const pid_t child =
        start_advert({"--record", (dir / "long.mp4").string(), "--length", "3600"}, errors);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(wait_for_a_file(dir));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // ffmpeg at work
    kill(child, SIGTERM);
    const Outcome run = finish_advert(child, errors);
    EXPECT_EQ(run.signal, SIGTERM) << run.errors;
    EXPECT_TRUE(listing(dir).empty());
    fs::remove_all(dir);
}

}  // namespace

// Videos made in the program's own process (FFmpeg's libraries, in the
// module advert-video.so), checked with ffprobe and ffmpeg: every frame of
// the show at the display's rate, 640 × 400 in 4:2:0 shown at 4:3, the
// module loaded for a video and for nothing else, and no ffmpeg program
// wanted.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <cstdlib>
#include <thread>

#include "emu/vga_timing.h"
#include "host/headless/headless.h"
#include "host/record/capture.h"
#include "host/record/video_check.h"
#include "host/record/video_frames.h"
#include "record_support.h"

namespace {

using namespace record_test;

std::string probe(const fs::path& file) {
    const fs::path out = file.parent_path().parent_path() /
                         ("advert-probe-" + std::to_string(getpid()) + ".txt");
    const std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,profile,width,height,sample_aspect_ratio,display_aspect_ratio,pix_fmt,"
        "nb_read_frames,r_frame_rate -of default=nw=1 '" +
        file.string() + "' >'" + out.string() + "' 2>&1";
    std::system(command.c_str());
    const std::string text = read_file(out);
    fs::remove(out);
    return text;
}

// "NAME=A:B" in ffprobe's listing as A / B (0 when missing).
double ratio_of(const std::string& info, const std::string& name) {
    // The newline pins the name to the start of a line, so an entry on the very first line is not
    // found.
    const size_t at = info.find("\n" + name);
    if (at == std::string::npos) {
        return 0;
    }
    const size_t colon = info.find(':', at);
    // The first number starts after the newline and the name, and stod stops at the colon:
    // "sample_aspect_ratio=5:6" gives 5 / 6. The name passed in must therefore include its "=".
    return std::stod(info.substr(at + 1 + name.size())) / std::stod(info.substr(colon + 1));
}

struct VideoCase {
    const char* extension;
    const char* codec;
    const char* profile;  // one that every player decodes
};

void PrintTo(const VideoCase& c, std::ostream* out) {
    *out << c.extension;
}

class VideoRecording : public testing::TestWithParam<VideoCase> {};

TEST_P(VideoRecording, HoldsEveryFrameAtTheDisplayRate) {
    const VideoCase c = GetParam();
    const fs::path dir = scratch_dir(std::string("video-") + c.extension);
    const fs::path file = dir / (std::string("show.") + c.extension);
    Recording options;
    options.record.length = 2;
    options.show.machine.cycles_per_ms = 6000;
    // No ffmpeg program on PATH: none is wanted.
    const fs::path bare = dir / "bin";
    fs::create_directories(bare);
    const Outcome run =
        run_advert({"--record", file.string(), "--length", "2", "--speed", "6000"}, bare.string());
    fs::remove_all(bare);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const size_t frames = emulated_frames(options).size();
    ASSERT_GT(frames, 100u);
    const std::string info = probe(file);
    EXPECT_NE(info.find(std::string("codec_name=") + c.codec), std::string::npos) << info;
    for (const std::string& expected : {std::string("width=640\n"), std::string("height=400\n"),
                                       std::string("pix_fmt=yuv420p\n"),
                                       std::string("profile=") + c.profile + "\n"}) {
        EXPECT_NE(info.find(expected), std::string::npos) << expected << " in " << info;
    }
    // Shown at 4:3: MP4 keeps the samples' 5:6; WebM keeps a display width
    // in whole pixels, 533 for 400 rows.
    EXPECT_NEAR(ratio_of(info, "display_aspect_ratio="), 4.0 / 3.0, 0.002) << info;
    EXPECT_NEAR(ratio_of(info, "sample_aspect_ratio="), 5.0 / 6.0, 0.002) << info;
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
                         testing::Values(VideoCase{"mp4", "h264", "High"},
                                         VideoCase{"webm", "vp9", "Profile 0"}),
                         [](const testing::TestParamInfo<VideoCase>& param) {
                             return std::string(param.param.extension);
                         });

TEST(VideoFailure, FullDiskIsOneLine) {
    const fs::path dir = scratch_dir("video-full");
    const fs::path file = dir / "full.mp4";
    // Opening /dev/full works but every write to it fails with "no space left", so this needs no
    // small disk. Removing the directory later removes the link, not the device.
    fs::create_symlink("/dev/full", file);
    const Outcome run = run_advert({"--record", file.string(), "--length", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    // rfind from position 0 can match only at the start, so this tests a prefix; what follows the
    // file name is left open.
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
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the encoder at work
    kill(child, SIGTERM);
    const Outcome run = finish_advert(child, errors);
    EXPECT_EQ(run.signal, SIGTERM) << run.errors;
    EXPECT_TRUE(listing(dir).empty());
    fs::remove_all(dir);
}

// Names that FFmpeg would read as a protocol, an option or a pattern, and
// names at the length limit: each gives exactly that file, and a whole one.
struct VideoName {
    const char* label;
    // Owns its text, because the names at the length limit are built at run time.
    std::string name;
};

void PrintTo(const VideoName& c, std::ostream* out) {
    *out << c.label;
}

class VideoNames : public testing::TestWithParam<VideoName> {};

TEST_P(VideoNames, WriteExactlyThatFile) {
    const VideoName c = GetParam();
    const fs::path dir = scratch_dir(std::string("video-name-") + c.label);
    Launch launch;
    // The program runs in the directory and gets the bare name. With a path in front, the leading
    // dash or the "file:" would no longer come first.
    launch.directory = dir.string();
    // Joined by "=", so that "-x.mp4" cannot be taken for an option of its own.
    const Outcome run = run_advert({"--record=" + c.name, "--length", "1"}, launch);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(listing(dir), std::vector<std::string>{c.name});
    const std::string info = probe(dir / c.name);
    EXPECT_NE(info.find("width=640\n"), std::string::npos) << info;
    EXPECT_NE(info.find("nb_read_frames="), std::string::npos) << info;
    fs::remove_all(dir);
}

// 237 + 4 and 250 + 5 bytes give 241 and 255. The latter is the usual limit for a file name on
// Linux, so no working name can be made by adding to it.
INSTANTIATE_TEST_SUITE_P(
    Names, VideoNames,
    testing::Values(VideoName{"colon_mp4", "12:30.mp4"},
                    VideoName{"date_and_time_webm", "show-2024-01-01T12:30.webm"},
                    VideoName{"leading_dash_mp4", "-x.mp4"},
                    VideoName{"file_protocol_mp4", "file:y.mp4"},
                    VideoName{"pipe_protocol_webm", "pipe:1.webm"},
                    VideoName{"percent_webm", "a b%d.webm"},
                    VideoName{"bytes_241_mp4", std::string(237, 'n') + ".mp4"},
                    VideoName{"bytes_255_webm", std::string(250, 'n') + ".webm"}),
    [](const testing::TestParamInfo<VideoName>& param) { return std::string(param.param.label); });

// A full disk or a size limit at any point of a video: while frames are
// written, or only when the muxer writes its trailer. One line, status 1,
// nothing left, an earlier file untouched.
struct FullCase {
    // The length and the limit together choose where the writing fails: more show puts more data
    // against the same limit.
    const char* name;
    const char* extension;
    const char* length;
    uint64_t limit;  // bytes; 0: a 64 KiB tmpfs instead
};

void PrintTo(const FullCase& c, std::ostream* out) {
    *out << c.name;
}

class VideoFull : public testing::TestWithParam<FullCase> {};

TEST_P(VideoFull, IsOneLineAndLeavesNothing) {
    const FullCase c = GetParam();
    const fs::path dir = scratch_dir(std::string("video-full-") + c.name);
    // Optional, so that the disk can be let go before the directory it is mounted on is removed;
    // both ways out of the test keep that order.
    std::optional<SmallDisk> disk;
    if (c.limit == 0) {
        disk.emplace(dir, "64k");
        if (!disk->mounted()) {
            disk.reset();
            fs::remove_all(dir);
            GTEST_SKIP() << "no tmpfs can be mounted here (not root); ulimit -f cases cover it";
        }
    }
    const fs::path file = dir / (std::string("v.") + c.extension);
    const fs::path earlier = dir / (std::string("earlier.") + c.extension);
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before the program starts.
    std::ofstream(earlier) << "an earlier recording";
    // The recording goes to a link whose target holds data: a failed run must leave both the link
    // and the text behind it. The target is a bare name, resolved in the link's own directory.
    fs::create_symlink(earlier.filename(), file);
    Launch launch;
    launch.file_size_limit = c.limit;
    const Outcome run = run_advert({"--record", file.string(), "--length", c.length}, launch);
    // Growing a file past the size limit raises SIGXFSZ, which kills a process by default; the
    // program has to report the failed write instead.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(line_count(run.errors), 1u) << run.errors;
    EXPECT_EQ(run.errors.rfind("advert: cannot write " + file.string() + ": ", 0), 0u)
        << run.errors;
    // The message must speak of the file the user named, not of a working file.
    EXPECT_EQ(run.errors.find(".partial"), std::string::npos) << "names its own file: " << run.errors;
    EXPECT_EQ(tree(dir), (std::vector<std::string>{earlier.filename().string(),
                                                   file.filename().string()}));
    EXPECT_EQ(read_file(earlier), "an earlier recording");
    disk.reset();
    fs::remove_all(dir);
}

// The two lengths under the same 64 KiB limit aim at the two moments: 5 at the trailer, 20 at the
// frames. 1024 bytes are used up almost immediately.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoFull,
    testing::Values(FullCase{"mp4_trailer_limit", "mp4", "5", 64 * 1024},
                    FullCase{"webm_trailer_limit", "webm", "5", 64 * 1024},
                    FullCase{"mp4_frames_limit", "mp4", "20", 64 * 1024},
                    FullCase{"webm_frames_limit", "webm", "20", 64 * 1024},
                    // (the limit holds for the error file too: room for the line)
                    FullCase{"mp4_at_once_limit", "mp4", "2", 1024},
                    FullCase{"mp4_small_disk", "mp4", "5", 0},
                    FullCase{"webm_small_disk", "webm", "5", 0}),
    [](const testing::TestParamInfo<FullCase>& param) { return std::string(param.param.name); });

// The check of the finished file against real videos: the recorder's own files
// pass; cut short anywhere, they fail.
TEST(VideoCheck, RealFilesPassAndFailWhenCut) {
    const fs::path dir = scratch_dir("video-check");
    for (const auto& [extension, format] :
         {std::pair{"mp4", host::record::VideoFormat::mp4},
          std::pair{"webm", host::record::VideoFormat::webm}}) {
        const fs::path file = dir / (std::string("show.") + extension);
        ASSERT_EQ(run_advert({"--record", file.string(), "--length", "2"}).status, 0);
        // Checks the file by its path, while the cuts below go to the check of bytes in memory;
        // for both, an empty string means whole.
        EXPECT_EQ(host::record::video_file_fault(file.string(), format), "") << extension;
        const std::string bytes = read_file(file);
        const std::vector<uint8_t> whole(bytes.begin(), bytes.end());
        // Nothing at all, a piece of the start, 64 KiB, half, and two cuts near the end, down to a
        // single missing byte. The recording must be longer than 65536 bytes, as the ranges are
        // taken from it unchecked.
        for (const size_t keep : {size_t{0}, size_t{40}, size_t{65536}, whole.size() / 2,
                                  whole.size() - 100, whole.size() - 1}) {
            const std::vector<uint8_t> part(whole.begin(),
                                            whole.begin() + static_cast<long>(keep));
            EXPECT_NE(host::record::container_fault(part, format), "")
                << extension << " cut to " << keep << " of " << whole.size() << " bytes";
        }
    }
    fs::remove_all(dir);
}

// A video over a link to a private file: the file is replaced, the link
// and the mode stay. A show that ends on its out-of-memory message leaves
// no video.
TEST(VideoFiles, LinksModesAndAShowThatFails) {
    const fs::path dir = scratch_dir("video-files");
    fs::create_directories(dir / "elsewhere");
    std::ofstream(dir / "elsewhere" / "real.webm") << "an earlier recording";
    // Narrower than the mode a new file usually gets, so a replacement made without copying the
    // mode would show.
    chmod((dir / "elsewhere" / "real.webm").c_str(), 0600);
    // The relative target is resolved from the link's directory, not from where the program runs.
    fs::create_symlink("elsewhere/real.webm", dir / "show.webm");
    const Outcome run = run_advert({"--record", (dir / "show.webm").string(), "--length", "1"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(fs::is_symlink(dir / "show.webm"));
    EXPECT_EQ(mode_of(dir / "elsewhere" / "real.webm"), 0600u);
    // Here the listing of ffprobe goes into the scratch directory itself, two levels above this
    // file; it is removed again before the tree is compared.
    EXPECT_NE(probe(dir / "elsewhere" / "real.webm").find("codec_name=vp9"), std::string::npos);
    EXPECT_EQ(tree(dir), (std::vector<std::string>{"elsewhere", "elsewhere/real.webm",
                                                   "show.webm"}));

    // The show itself fails here, not the writing, and still the error is one line with status 1.
    const Outcome failed =
        run_advert({"--record", (dir / "oom.mp4").string(), "--memory", "43571"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(line_count(failed.errors), 1u) << failed.errors;
    EXPECT_NE(failed.errors.find("Out of memory error #2"), std::string::npos) << failed.errors;
    EXPECT_FALSE(fs::exists(dir / "oom.mp4"));
    // The three entries of the first half are still the only ones, so no working file of the
    // failed run remains under another name.
    EXPECT_EQ(tree(dir).size(), 3u);
    fs::remove_all(dir);
}

// On a terminal the bar never shows a size that is not so: while the encoder
// has written nothing it says that, never "0 KB"; it ends full.
TEST(VideoProgress, SaysNothingIsWrittenUntilSomethingIs) {
    const fs::path dir = scratch_dir("video-progress");
    // Starts at a value that is not success and is filled in by the call.
    int status = -1;
    const std::string shown =
        on_a_terminal({"--record", (dir / "show.mp4").string(), "--length", "6"}, status);
    EXPECT_EQ(status, 0) << shown;
    const std::vector<ProgressState> states = progress_states(shown);
    // With no states the loop would check nothing and back() would be undefined.
    ASSERT_FALSE(states.empty()) << shown;
    for (const ProgressState& state : states) {
        // The space in front keeps sizes such as "10 KB" from matching.
        EXPECT_EQ(state.line.find(" 0 KB"), std::string::npos) << state.line;
    }
    // A full bar is 24 marks; the counts and a size in KB must agree with it in the last state
    // shown.
    EXPECT_EQ(states.back().bar, std::string(24, '#')) << states.back().line;
    EXPECT_EQ(states.back().done, states.back().total) << states.back().line;
    EXPECT_NE(states.back().line.find(" KB"), std::string::npos) << states.back().line;
    fs::remove_all(dir);
}

}  // namespace

namespace {

using namespace record_test;

// The frame of a video at a moment of the show, decoded by ffmpeg to RGB,
// beside the screenshot of that moment scaled to the video's size: the
// PSNR over the three channels, in dB.
double psnr_at(const fs::path& video, double seconds, std::string& note) {
    const show_pc::Settings show{show_pc::Settings{}.machine,
                                 host::record::record_key_times({}, 5)};
    const host::record::Capture capture =
        host::record::capture_show(show, [](const emu::Screen&, uint64_t) {}, false);
    const uint64_t n = emu::seconds_to_dots(seconds) / emu::kDotsPerFrame - capture.first;
    const double moment = emu::dots_to_seconds((capture.first + n) * emu::kDotsPerFrame);
    const emu::Screen screen =
        host::take_screenshots(show, {host::ScreenshotRequest{"", moment}}, false).screens.at(0);
    const fs::path decoded = video.parent_path() / "frame.rgb";
    const std::string command = "ffmpeg -v error -nostdin -y -i '" + video.string() +
                                "' -vf 'select=eq(n\\," + std::to_string(n) +
                                ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" +
                                decoded.string() + "'";
    note = "frame " + std::to_string(n) + " of " + video.filename().string();
    if (std::system(command.c_str()) != 0) {
        return 0;
    }
    const std::string got = read_file(decoded);
    constexpr int kWidth = host::record::kVideoWidth;
    constexpr int kHeight = host::record::kVideoHeight;
    if (got.size() != static_cast<size_t>(kWidth) * kHeight * 3) {
        return 0;
    }
    double squares = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t index = screen.pixels[static_cast<size_t>(y / 2) * 320 + x / 2];
            const uint32_t want = rgb(screen.palette[index]);
            for (int c = 0; c < 3; ++c) {
                const int a = static_cast<int>((want >> (16 - 8 * c)) & 0xFF);
                const int b = static_cast<uint8_t>(got[(static_cast<size_t>(y) * kWidth + x) * 3 +
                                                       static_cast<size_t>(c)]);
                squares += static_cast<double>((a - b) * (a - b));
            }
        }
    }
    const double mse = squares / static_cast<double>(got.size());
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

// 4:2:0 stays crisp: each VGA pixel is a whole cell of the chroma grid, so
// the frame of a moment (the board lines rising) is within 40 dB of that
// moment's screenshot in either format.
TEST(VideoPicture, AFrameIsCloseToTheScreenshotOfItsMoment) {
    const fs::path dir = scratch_dir("video-psnr");
    for (const char* extension : {"mp4", "webm"}) {
        const fs::path file = dir / (std::string("show.") + extension);
        const Outcome run = run_advert({"--record", file.string(), "--length", "5"});
        ASSERT_EQ(run.status, 0) << run.errors;
        std::string note;
        const double psnr = psnr_at(file, 3.4, note);
        EXPECT_GE(psnr, 40.0) << note;
    }
    fs::remove_all(dir);
}

// The dynamic loader's report (LD_DEBUG=libs) names every library it
// loads: FFmpeg's and the module come only with a video.
TEST(VideoModule, IsLoadedOnlyForAVideo) {
    const fs::path dir = scratch_dir("video-module");
    const auto at = [&](const char* name) { return (dir / name).string(); };
    const struct {
        const char* name;
        std::string args;
        bool video;
    } cases[] = {
        {"--version", "--version", false},
        {"headless", "--headless --key-at 1", false},
        {"a screenshot", "--screenshot " + at("a.png") + " --at 1", false},
        {"a GIF", "--record " + at("a.gif") + " --length 1", false},
        {"an MP4", "--record " + at("a.mp4") + " --length 1", true},
        {"a WebM", "--record " + at("a.webm") + " --length 1", true},
    };
    for (const auto& c : cases) {
        const std::string report = at("loader.txt");
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=libs " +
                                    std::string(ADVERT_BINARY) + " " + c.args +
                                    " </dev/null >/dev/null 2>'" + report + "'";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << c.name;
        const std::string loaded = read_file(report);
        EXPECT_NE(loaded.find("libstdc++"), std::string::npos)
            << c.name << ": the loader's report is missing";
        for (const char* library : {"advert-video.so", "libavcodec", "libavformat", "libx264"}) {
            EXPECT_EQ(loaded.find(library) != std::string::npos, c.video) << c.name << ": " << library;
        }
    }
    fs::remove_all(dir);
}

// Without its module, a video is one line and leaves nothing; a GIF is
// still made.
TEST(VideoModule, WithoutItAVideoIsOneLineAndLeavesNothing) {
    const fs::path dir = scratch_dir("video-no-module");
    const fs::path alone = dir / "bin" / "advert";
    fs::create_directories(alone.parent_path());
    fs::copy_file(ADVERT_BINARY, alone);
    fs::create_directories(dir / "out");
    const std::string errors = (dir / "errors.txt").string();
    const Outcome run = finish_advert(
        test::start_program(alone.string(), {"--record", (dir / "out" / "a.mp4").string(),
                                             "--length", "1"}, errors, Launch{}),
        errors);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(line_count(run.errors), 1u) << run.errors;
    EXPECT_EQ(run.errors.rfind("advert: cannot write " + (dir / "out" / "a.mp4").string() + ": ", 0),
              0u) << run.errors;
    EXPECT_NE(run.errors.find("advert-video.so"), std::string::npos) << run.errors;
    EXPECT_TRUE(listing(dir / "out").empty());
    const Outcome gif = finish_advert(
        test::start_program(alone.string(), {"--record", (dir / "out" / "a.gif").string(),
                                             "--length", "1"}, errors, Launch{}),
        errors);
    EXPECT_EQ(gif.status, 0) << gif.errors;
    EXPECT_TRUE(fs::exists(dir / "out" / "a.gif"));
    fs::remove_all(dir);
}

}  // namespace

namespace {

using namespace record_test;

// --square-pixels: the samples are square, so players show 8:5.
TEST(VideoAspect, SquarePixelsShowEightToFive) {
    const fs::path dir = scratch_dir("video-square");
    for (const char* extension : {"mp4", "webm"}) {
        const fs::path file = dir / (std::string("square.") + extension);
        const Outcome run =
            run_advert({"--record", file.string(), "--length", "1", "--square-pixels"});
        ASSERT_EQ(run.status, 0) << run.errors;
        const std::string info = probe(file);
        EXPECT_NEAR(ratio_of(info, "display_aspect_ratio="), 8.0 / 5.0, 0.002)
            << extension << ": " << info;
        EXPECT_NE(info.find("pix_fmt=yuv420p\n"), std::string::npos) << info;
    }
    fs::remove_all(dir);
}

}  // namespace

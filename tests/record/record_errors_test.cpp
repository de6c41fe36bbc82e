// What a recording does when it cannot be made or is stopped: one line on
// standard error, a non-zero status, and nothing left behind.
#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "record_support.h"

namespace {

using namespace record_test;

size_t lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct FailureCase {
    const char* name;
    const char* file;       // inside the test's directory
    const char* expected;   // a part of the message
    bool full_disk;         // `file` is a link to /dev/full
    bool no_ffmpeg;         // PATH without ffmpeg
    const char* machine;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class RecordFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(RecordFailure, SaysSoInOneLineAndLeavesNothing) {
    const FailureCase c = GetParam();
    const fs::path dir = scratch_dir(c.name);
    const fs::path file = dir / c.file;
    if (c.full_disk) {
        fs::create_symlink("/dev/full", file);
    }
    const std::vector<std::string> before = listing(dir);
    const Outcome run = run_advert(
        {"--record", file.string(), "--length", "3", "--speed", "6000", "--machine", c.machine},
        c.no_ffmpeg ? dir.string() : "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines(run.errors), 1u) << run.errors;
    EXPECT_EQ(run.errors.rfind("advert: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(c.expected), std::string::npos) << run.errors;
    EXPECT_EQ(listing(dir), before);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordFailure,
    testing::Values(
        FailureCase{"unknown_kind", "show.avi", ".gif, .mp4 or .webm", false, false, "vga"},
        FailureCase{"no_directory_gif", "missing/show.gif", "No such file", false, false, "vga"},
        FailureCase{"no_directory_mp4", "missing/show.mp4", "No such file", false, false, "vga"},
        FailureCase{"full_disk_gif", "full.gif", "No space left", true, false, "vga"},
        FailureCase{"ffmpeg_missing", "show.mp4", "ffmpeg", false, true, "vga"},
        FailureCase{"never_in_graphics", "show.gif", "nothing to record", false, false, "ega"}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

class RecordInterrupt : public testing::TestWithParam<int> {};

// A long recording stopped by a signal ends by that signal and leaves no
// file, finished or temporary.
TEST_P(RecordInterrupt, LeavesNothingBehind) {
    const int signal = GetParam();
    const fs::path dir = scratch_dir("interrupt-" + std::to_string(signal));
    const std::string errors = (dir.parent_path() / ("advert-interrupt-" +
                                                     std::to_string(getpid()) + ".txt")).string();
    const pid_t child = start_advert(
        {"--record", (dir / "long.gif").string(), "--length", "3600"}, errors);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(wait_for_a_file(dir));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child, signal);
    const Outcome run = finish_advert(child, errors);
    EXPECT_EQ(run.signal, signal) << "status " << run.status << ": " << run.errors;
    EXPECT_EQ(lines(run.errors), 1u) << run.errors;
    EXPECT_TRUE(listing(dir).empty());
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordInterrupt, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& param) {
                             return std::string(param.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// The progress bar: drawn on a terminal, absent otherwise.
TEST(RecordProgress, DrawnOnlyOnATerminal) {
    const fs::path dir = scratch_dir("progress");
    const Outcome quiet = run_advert({"--record", (dir / "a.gif").string(), "--length", "2"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.errors, "");

    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string file = (dir / "b.gif").string();
        execl(ADVERT_BINARY, ADVERT_BINARY, "--record", file.c_str(), "--length", "2",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) {
            break;  // EIO once the program has ended
        }
        shown.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(shown.find("recording ["), std::string::npos) << shown;
    EXPECT_NE(shown.find(" frames "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" / "), std::string::npos) << shown;
    EXPECT_EQ(read_file(dir / "a.gif"), read_file(dir / "b.gif"));
    fs::remove_all(dir);
}

}  // namespace

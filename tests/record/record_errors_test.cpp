// What a recording does when it cannot be made or is stopped: one line on
// standard error, a non-zero status, and nothing left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "record_support.h"

namespace {

using namespace record_test;

size_t lines(const std::string& text) {
    return line_count(text);
}

struct FailureCase {
    const char* name;
    std::string file;             // inside the test's directory
    const char* expected;         // a part of the message
    std::vector<std::string> args = {"--length", "3", "--speed", "6000"};
    uint64_t file_size_limit = 0; // ulimit -f, in bytes
    bool full_disk = false;       // `file` is a link to /dev/full
    bool existing = false;        // a file of mode 600 is there first and must stay as it was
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
    if (c.existing) {
        std::ofstream(file) << "an earlier recording";
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    const std::vector<std::string> before = tree(dir);
    std::vector<std::string> args = {"--record", file.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Launch launch;
    launch.file_size_limit = c.file_size_limit;
    const Outcome run = run_advert(args, launch);
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines(run.errors), 1u) << run.errors;
    EXPECT_EQ(run.errors.rfind("advert: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(c.expected), std::string::npos) << run.errors;
    EXPECT_EQ(tree(dir), before);
    if (c.existing) {
        EXPECT_EQ(read_file(file), "an earlier recording");
        EXPECT_EQ(mode_of(file), 0600u);
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordFailure,
    testing::Values(
        FailureCase{"no_directory_gif", "missing/show.gif", "No such file"},
        FailureCase{"no_directory_mp4", "missing/show.mp4", "No such file"},
        FailureCase{"full_disk_gif", "full.gif", "No space left", {"--length", "3"}, 0, true},
        // ulimit -f: the write past the limit fails (SIGXFSZ is ignored).
        FailureCase{"size_limit_gif", "big.gif", "File too large", {"--length", "20"}, 64 * 1024},
        // (the limit holds for the error file too: room for the line)
        FailureCase{"size_limit_at_once_gif", "big.gif", "File too large", {"--length", "2"}, 1024},
        FailureCase{"size_limit_over_a_file_gif", "big.gif", "File too large",
                    {"--length", "20"}, 64 * 1024, false, true},
        FailureCase{"never_in_graphics", "show.gif", "nothing to record",
                    {"--length", "3", "--machine", "ega"}},
        // The show ends on its out-of-memory message for a board line after
        // drawing frames: that is no recording, and no file.
        FailureCase{"out_of_memory_gif", "show.gif", "(it said: Out of memory error #2)",
                    {"--length", "3", "--memory", "43571"}, 0, false, true},
        FailureCase{"out_of_memory_before_graphics", "show.gif", "Out of memory error #1",
                    {"--length", "3", "--memory", "10000"}},
        FailureCase{"name_too_long", std::string(252, 'n') + ".gif", "File name too long"}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// A link that leads to itself gives one line, and both links stay.
TEST(RecordFailureLinks, ALoopOfLinksIsOneLine) {
    const fs::path dir = scratch_dir("link-loop");
    fs::create_symlink("b.gif", dir / "a.gif");
    fs::create_symlink("a.gif", dir / "b.gif");
    const Outcome run = run_advert({"--record", (dir / "a.gif").string(), "--length", "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines(run.errors), 1u) << run.errors;
    EXPECT_NE(run.errors.find("symbolic links"), std::string::npos) << run.errors;
    EXPECT_EQ(tree(dir), (std::vector<std::string>{"a.gif", "b.gif"}));
    fs::remove_all(dir);
}

// A full disk as a user meets it: a small tmpfs (where this process may
// mount one).
TEST(RecordFullDisk, ASmallFileSystemIsOneLineAndLeavesNothing) {
    const fs::path dir = scratch_dir("small-disk");
    {
        SmallDisk disk(dir, "64k");
        if (!disk.mounted()) {
            fs::remove_all(dir);
            GTEST_SKIP() << "no tmpfs can be mounted here (not root); ulimit -f cases cover it";
        }
        const Outcome run = run_advert({"--record", (dir / "v.gif").string(), "--length", "20"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(lines(run.errors), 1u) << run.errors;
        EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.errors;
        EXPECT_TRUE(listing(dir).empty());
    }
    fs::remove_all(dir);
}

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

// The progress bar: drawn on a terminal, absent otherwise; its last state
// is full, however long the recording came out.
TEST(RecordProgress, DrawnOnlyOnATerminalAndEndsFull) {
    const fs::path dir = scratch_dir("progress");
    const Outcome quiet = run_advert({"--record", (dir / "a.gif").string(), "--length", "2"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.errors, "");

    // A key during the zoom: the recording runs on to the fireworks' start,
    // longer than --length; a key in the fireworks: a little shorter.
    for (const char* length : {"2", "9"}) {
        const std::string file = (dir / (std::string("b") + length + ".gif")).string();
        int status = -1;
        const std::string shown =
            on_a_terminal({"--record", file, "--length", length}, status);
        EXPECT_EQ(status, 0) << shown;
        EXPECT_NE(shown.find("recording ["), std::string::npos) << shown;
        EXPECT_NE(shown.find(" frames "), std::string::npos) << shown;
        const ProgressState last = last_progress(shown);
        EXPECT_EQ(last.bar, std::string(24, '#')) << last.line;
        EXPECT_EQ(last.done, last.total) << last.line;
        // The last state names the file's size, and it is not nothing
        // ("100 KB" is a size: the number is read, not its last digit).
        const std::regex size(R"( ([0-9]+(\.[0-9])?) (bytes|KB|MB)$)");
        std::smatch written;
        ASSERT_TRUE(std::regex_search(last.line, written, size)) << last.line;
        EXPECT_GT(std::stod(written[1].str()), 0.0) << last.line;
    }
    EXPECT_EQ(read_file(dir / "a.gif"), read_file(dir / "b2.gif"));
    fs::remove_all(dir);
}

// A recording into a pipe (a FIFO): the show runs while nobody reads it
// (a show that fails says so), a signal while it waits for a reader ends
// the program by that signal with its one line, and the pipe stays; a
// reader that comes gets the very bytes of a recording into a file.
class RecordIntoAPipe : public testing::TestWithParam<const char*> {};

TEST_P(RecordIntoAPipe, WaitsForAReaderUntilASignal) {
    const std::string extension = GetParam();
    const fs::path dir = scratch_dir("pipe-" + extension);
    const fs::path pipe = dir / ("pipe." + extension);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string errors = (dir.parent_path() / ("advert-pipe-" +
                                                     std::to_string(getpid()) + ".txt")).string();
    const pid_t waiting = start_advert({"--record", pipe.string(), "--length", "2"}, errors);
    ASSERT_GT(waiting, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // long past its start
    kill(waiting, SIGTERM);
    const Outcome stopped = finish_advert(waiting, errors);
    EXPECT_EQ(stopped.signal, SIGTERM) << "status " << stopped.status << ": " << stopped.errors;
    EXPECT_EQ(stopped.errors, "advert: recording interrupted; " + pipe.string() +
                                  " was not written\n");
    EXPECT_EQ(listing(dir), std::vector<std::string>{pipe.filename().string()});

    // The show runs before the pipe is opened: one that never reaches
    // graphics mode says so with nobody reading.
    const Outcome no_show =
        run_advert({"--record", pipe.string(), "--length", "2", "--machine", "ega"});
    EXPECT_EQ(no_show.status, 1);
    EXPECT_NE(no_show.errors.find("nothing to record"), std::string::npos) << no_show.errors;

    const pid_t writing = start_advert({"--record", pipe.string(), "--length", "2"}, errors);
    ASSERT_GT(writing, 0);
    std::string got;
    const int reader = open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    char chunk[65536];
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) {
        got.append(chunk, static_cast<size_t>(n));
    }
    close(reader);
    const Outcome written = finish_advert(writing, errors);
    EXPECT_EQ(written.status, 0) << written.errors;
    if (extension == "gif") {
        const fs::path file = dir / "file.gif";
        ASSERT_EQ(run_advert({"--record", file.string(), "--length", "2"}).status, 0);
        EXPECT_TRUE(got == read_file(file)) << got.size() << " bytes from the pipe";
    } else {
        EXPECT_EQ(got.rfind("\x1A\x45\xDF\xA3", 0), 0u) << "a WebM's EBML header first";
        EXPECT_GT(got.size(), 10000u);
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordIntoAPipe, testing::Values("gif", "webm"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

}  // namespace

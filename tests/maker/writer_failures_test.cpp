// The DOS program's and the web page's writers when the writing fails or is
// stopped: one line that names the cause as a recording's does, and every
// target as it was, files, modes and links, with nothing half-written or
// temporary beside them. A folder written over holds an earlier page.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "png_fixture.h"
#include "../small_disk.h"
#include "../start_program.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything under a folder as it is: for each entry below it, its kind,
// its mode, and its bytes (their length and hash) or where it leads (a
// link).
using Snapshot = std::map<std::string, std::string>;

void add_entries(const fs::path& dir, const std::string& prefix, Snapshot& snapshot) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = prefix + entry.path().filename().string();
        struct stat info {};
        lstat(entry.path().c_str(), &info);
        std::string what = std::to_string(info.st_mode & 07777) + " ";
        if (S_ISLNK(info.st_mode)) {
            what += "link to " + fs::read_symlink(entry.path()).string();
        } else if (S_ISDIR(info.st_mode)) {
            what += "folder";
            add_entries(entry.path(), name + "/", snapshot);
        } else if (S_ISFIFO(info.st_mode)) {
            what += "pipe";
        } else {
            const std::string bytes = read_text(entry.path());
            what += "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                    std::to_string(std::hash<std::string>{}(bytes));
        }
        snapshot[name] = what;
    }
}

Snapshot snapshot_of(const fs::path& dir) {
    Snapshot snapshot;
    add_entries(dir, "", snapshot);
    return snapshot;
}

// The names that differ between two snapshots, for the failure message.
std::string changes(const Snapshot& before, const Snapshot& after) {
    std::string said;
    for (const auto& [name, what] : after) {
        const auto was = before.find(name);
        if (was == before.end()) {
            said += " added " + name + ";";
        } else if (was->second != what) {
            said += " changed " + name + ";";
        }
    }
    for (const auto& [name, what] : before) {
        if (after.count(name) == 0) {
            said += " removed " + name + ";";
        }
    }
    return said;
}

struct Ran {
    int status = -1;  // the exit status, or -1 when ended by a signal
    int signal = 0;
    std::string err;
};

using test::Launch;

pid_t start_advert(const std::vector<std::string>& args, const fs::path& err, const Launch& launch = {}) {
    return test::start_program(ADVERT_BINARY, args, err.string(), launch);
}

// Waits for the program's end (a minute at most: then it is killed, and
// the test sees SIGKILL).
Ran finish_advert(pid_t child, const fs::path& err) {
    Ran run;
    int raw = 0;
    pid_t ended = 0;
    for (int k = 0; k < 6000 && child > 0 && (ended = waitpid(child, &raw, WNOHANG)) == 0; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (child > 0 && ended == 0) {
        kill(child, SIGKILL);
        ended = waitpid(child, &raw, 0);
    }
    if (child > 0 && ended == child) {
        if (WIFEXITED(raw)) {
            run.status = WEXITSTATUS(raw);
        } else if (WIFSIGNALED(raw)) {
            run.signal = WTERMSIG(raw);
        }
    }
    run.err = read_text(err);
    fs::remove(err);
    return run;
}

// Waits (up to a minute) until `count` temporary files of a writer are in
// the folder: it has written that many files and so is inside its writing,
// where its signal handlers are in place.
bool await_temporary_files(const fs::path& dir, size_t count) {
    for (int k = 0; k < 6000; ++k) {
        size_t seen = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            seen += entry.path().filename().string().find(".partial-") != std::string::npos ? 1 : 0;
        }
        if (seen >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Where a run's standard error goes: beside the test's folders, not in
// them, and of this process alone (suites may run side by side).
fs::path error_file(const std::string& name) {
    return fs::temp_directory_path() /
           ("advert-writer-" + std::to_string(getpid()) + "-" + name + ".txt");
}

size_t lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A folder that holds an earlier page: the four files, one of mode 600,
// and a page's script that is a link to a file elsewhere.
void earlier_page(const fs::path& site, const fs::path& elsewhere) {
    fs::create_directories(site);
    fs::create_directories(elsewhere);
    std::ofstream(site / "advert.html") << "the earlier page";
    std::ofstream(site / "advert.wasm") << "the earlier wasm";
    std::ofstream(site / "advert.dat") << "the earlier data";
    fs::permissions(site / "advert.dat", fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(elsewhere / "script.js") << "the earlier script";
    fs::create_symlink(fs::path("..") / elsewhere.filename() / "script.js", site / "advert.js");
}

using test::SmallDisk;

struct FailureCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    const char* cause;              // the end of the one line
    bool needs_web = true;          // needs a build that carries the page
    uint64_t file_size_limit = 0;
    const char* small_disk = nullptr;  // a tmpfs of this size at @/disk, or skipped
    bool fresh = false;                // @/site is not there first
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class WriterFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(WriterFailure, NamesTheCauseAndLeavesEveryTargetAsItWas) {
    const FailureCase c = GetParam();
    if (c.needs_web && !ADVERT_CARRIES_WEB_PAGE) {
        GTEST_SKIP() << "built without the web page";
    }
    fixture::Folder folder;
    std::optional<SmallDisk> disk;
    fs::path base = folder.path;
    if (c.small_disk != nullptr) {
        disk.emplace(folder.path / "disk", c.small_disk);
        if (!disk->mounted()) {
            GTEST_SKIP() << "no tmpfs can be mounted here (not root); the ulimit -f cases cover it";
        }
        base = folder.path / "disk";
    }
    if (!c.fresh) {
        earlier_page(base / "site", base / "elsewhere");
        std::ofstream(base / "OUT.COM") << "an earlier program";
    }
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        args.push_back(arg.rfind("@", 0) == 0 ? (base / arg.substr(2)).string() : arg);
    }
    const Snapshot before = snapshot_of(folder.path);
    Launch launch;
    launch.file_size_limit = c.file_size_limit;
    const fs::path err = error_file(std::string("err-") + c.name);
    const Ran run = finish_advert(start_advert(args, err, launch), err);
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(lines(run.err), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("advert: cannot write " + base.string() + "/", 0), 0u) << run.err;
    const std::string cause = std::string(c.cause) + "\n";
    EXPECT_TRUE(run.err.size() >= cause.size() &&
                run.err.compare(run.err.size() - cause.size(), cause.size(), cause) == 0)
        << run.err;
    const Snapshot after = snapshot_of(folder.path);
    EXPECT_EQ(after, before) << changes(before, after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriterFailure,
    testing::Values(
        // A file-size limit (ulimit -f), which the program meets as EFBIG:
        // the wasm passes it, the page and its script before it do not.
        FailureCase{"web_page_over_a_size_limit", {"--write-web", "@/site"}, "File too large",
                    true, 64 * 1024},
        FailureCase{"new_web_folder_over_a_size_limit", {"--write-web", "@/site"},
                    "File too large", true, 64 * 1024, nullptr, true},
        FailureCase{"dos_program_over_a_size_limit", {"--write-dos", "@/OUT.COM"},
                    "File too large", false, 8 * 1024},
        // Both at once fail together: the program, which fits, is not
        // left behind by the page that does not.
        FailureCase{"dos_program_and_web_page_over_a_size_limit",
                    {"--write-dos", "@/OUT.COM", "--write-web", "@/site"}, "File too large",
                    true, 64 * 1024},
        // A full disk as a user meets it: a tmpfs that holds the page and
        // not much more.
        FailureCase{"web_page_on_a_full_disk", {"--write-web", "@/site"},
                    "No space left on device", true, 0, "180k"},
        FailureCase{"dos_program_and_web_page_on_a_full_disk",
                    {"--write-dos", "@/OUT.COM", "--write-web", "@/site"},
                    "No space left on device", true, 0, "180k"}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// A full device as the DOS program's target, and a folder where a page's
// file goes: the cause, and the other files as they were.
TEST(WriterFailureInPlace, ADeviceOrAFolderAtATargetIsNamed) {
    fixture::Folder folder;
    const Ran full = finish_advert(start_advert({"--write-dos", "/dev/full"}, folder.path / "err"),
                                   folder.path / "err");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "advert: cannot write /dev/full: No space left on device\n");
    if (!ADVERT_CARRIES_WEB_PAGE) {
        return;
    }
    earlier_page(folder.path / "site", folder.path / "elsewhere");
    fs::remove(folder.path / "site" / "advert.html");
    fs::create_directories(folder.path / "site" / "advert.html" / "inside");
    const Snapshot before = snapshot_of(folder.path);
    const fs::path err = error_file("folder");
    const Ran run = finish_advert(
        start_advert({"--write-web", (folder.path / "site").string()}, err), err);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "advert: cannot write " + (folder.path / "site" / "advert.html").string() +
                           ": Is a directory\n");
    EXPECT_EQ(snapshot_of(folder.path), before) << changes(before, snapshot_of(folder.path));
}

// Every file is complete before any is replaced, and a rename that fails
// (here onto a file made immutable, where chattr and root allow it) gives
// the files replaced before it their earlier contents back.
TEST(WriterFailureInPlace, AFailedRenamePutsTheEarlierFilesBack) {
    if (!ADVERT_CARRIES_WEB_PAGE) {
        GTEST_SKIP() << "built without the web page";
    }
    fixture::Folder folder;
    earlier_page(folder.path / "site", folder.path / "elsewhere");
    const fs::path last = folder.path / "site" / "advert.dat";  // the last one renamed
    if (std::system(("chattr +i " + last.string() + " 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "no immutable files here (chattr, root and ext4 are needed)";
    }
    const Snapshot before = snapshot_of(folder.path);
    const fs::path err = error_file("rename");
    const Ran run = finish_advert(
        start_advert({"--write-web", (folder.path / "site").string()}, err), err);
    std::system(("chattr -i " + last.string()).c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "advert: cannot write " + last.string() + ": Operation not permitted\n");
    EXPECT_EQ(snapshot_of(folder.path), before) << changes(before, snapshot_of(folder.path));
}

// Over an earlier page: the files replaced, the link kept and the file it
// leads to replaced, the replaced file's mode kept, nothing else there.
TEST(WriterSuccess, AnEarlierPageIsReplacedThroughItsLink) {
    if (!ADVERT_CARRIES_WEB_PAGE) {
        GTEST_SKIP() << "built without the web page";
    }
    fixture::Folder folder;
    const fs::path site = folder.path / "site";
    earlier_page(site, folder.path / "elsewhere");
    fs::create_directories(folder.path / "fresh");
    const Ran fresh = finish_advert(
        start_advert({"--write-web", (folder.path / "fresh").string()}, folder.path / "err"),
        folder.path / "err");
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    const Ran run = finish_advert(start_advert({"--write-web", site.string()}, folder.path / "err"),
                                  folder.path / "err");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* name : {"advert.html", "advert.js", "advert.wasm", "advert.dat"}) {
        EXPECT_EQ(read_text(site / name), read_text(folder.path / "fresh" / name)) << name;
    }
    EXPECT_TRUE(fs::is_symlink(site / "advert.js"));
    EXPECT_EQ(read_text(folder.path / "elsewhere" / "script.js"),
              read_text(folder.path / "fresh" / "advert.js"));
    EXPECT_EQ(fs::status(site / "advert.dat").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(site)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"advert.dat", "advert.html", "advert.js", "advert.wasm"}));
}

struct InterruptCase {
    const char* name;
    int signal;
    bool with_dos;  // --write-dos as well
};

void PrintTo(const InterruptCase& c, std::ostream* out) {
    *out << c.name;
}

class WriterInterrupt : public testing::TestWithParam<InterruptCase> {};

// The signals that end a recording cleanly end the writers cleanly too:
// stopped while the page's other files are written and its data block, a
// pipe nobody reads, waits to be opened, the program ends by that signal
// with one line and everything as it was.
TEST_P(WriterInterrupt, EndsByTheSignalAndLeavesEverythingAsItWas) {
    const InterruptCase c = GetParam();
    if (!ADVERT_CARRIES_WEB_PAGE) {
        GTEST_SKIP() << "built without the web page";
    }
    fixture::Folder folder;
    const fs::path site = folder.path / "site";
    earlier_page(site, folder.path / "elsewhere");
    fs::remove(site / "advert.dat");
    ASSERT_EQ(mkfifo((site / "advert.dat").c_str(), 0644), 0);
    std::ofstream(folder.path / "OUT.COM") << "an earlier program";
    const Snapshot before = snapshot_of(folder.path);
    std::vector<std::string> args = {"--write-web", site.string()};
    if (c.with_dos) {
        args.insert(args.end(), {"--write-dos", (folder.path / "OUT.COM").string()});
    }
    const fs::path err = error_file(std::string("signal-") + c.name);
    const pid_t child = start_advert(args, err);
    ASSERT_GT(child, 0);
    // advert.html, advert.wasm and the script's file beside its link.
    const bool written = await_temporary_files(site, 2) &&
                         await_temporary_files(folder.path / "elsewhere", 1) &&
                         (!c.with_dos || await_temporary_files(folder.path, 1));
    kill(child, c.signal);
    const Ran run = finish_advert(child, err);
    ASSERT_TRUE(written) << "the writer never got as far as the pipe";
    EXPECT_EQ(run.signal, c.signal) << "status " << run.status << ": " << run.err;
    EXPECT_EQ(lines(run.err), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("advert: writing interrupted; ", 0), 0u) << run.err;
    EXPECT_EQ(snapshot_of(folder.path), before) << changes(before, snapshot_of(folder.path));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, WriterInterrupt,
    testing::Values(InterruptCase{"SIGINT", SIGINT, false}, InterruptCase{"SIGTERM", SIGTERM, false},
                    InterruptCase{"SIGHUP", SIGHUP, false},
                    InterruptCase{"SIGTERM_with_the_DOS_program", SIGTERM, true}),
    [](const testing::TestParamInfo<InterruptCase>& param) { return std::string(param.param.name); });

}  // namespace

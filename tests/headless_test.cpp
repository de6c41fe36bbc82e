// The advert program without a window: options, screenshots, statuses.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "assets/assets.h"
#include "emu/palettes.h"
#include "host/headless.h"
#include "host/png_file.h"
#include "png_reader.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the advert program with the arguments, standard input closed.
Outcome run_advert(const std::string& args) {
    const fs::path dir = fs::temp_directory_path() / ("advert-run-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string out = (dir / "out").string(), err = (dir / "err").string();
    const std::string command = std::string(ADVERT_BINARY) + " " + args + " </dev/null >" + out +
                                " 2>" + err;
    const int raw = std::system(command.c_str());
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    fs::remove_all(dir);
    return outcome;
}

std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("advert-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST(Options, BadOptionsGetOneLineAndStatusTwo) {
    const char* cases[] = {
        "--bogus",
        "--machine cga",
        "--memory lots",
        "--speed 0",
        "--screenshot a.png",
        "--screenshot a.png --at -1",
        "--key-at nan",
    };
    for (const char* args : cases) {
        const Outcome outcome = run_advert(args);
        EXPECT_EQ(outcome.status, 2) << args;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(outcome.err.rfind("advert: ", 0), 0u) << outcome.err;
        EXPECT_EQ(outcome.out, "") << args;
    }
}

TEST(Options, HelpDocumentsTheOptions) {
    const Outcome outcome = run_advert("--help");
    EXPECT_EQ(outcome.status, 0);
    for (const char* option : {"--screenshot", "--at", "--key-at", "--machine", "--memory",
                               "--speed", "cycles per millisecond"}) {
        EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
    }
}

TEST(Options, VersionPrintsTheNameAndTheProjectsVersion) {
    const Outcome outcome = run_advert("--version");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "advert " ADVERT_VERSION "\n");
    EXPECT_EQ(outcome.err, "");
}

TEST(Options, HeadlessWithoutAnEndIsRefused) {
    const Outcome outcome = run_advert("--headless");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("--key-at"), std::string::npos);
}

TEST(Program, StatusAndOutputOfEachEnd) {
    const struct {
        const char* args;
        int status;
        const char* out;
    } cases[] = {
        {"--machine ega --headless --key-at 1", 0,
         "Sorry, you need a VGA monitor to view the screen.\n"},
        {"--memory 30000 --headless --key-at 1", 1, "Out of memory error #2\n"},
        {"--memory 10000 --headless --key-at 1", 1, "Out of memory error #1\n"},
        {"--headless --key-at 6", 0, ""},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run_advert(c.args);
        EXPECT_EQ(outcome.status, c.status) << c.args;
        EXPECT_EQ(outcome.out, c.out) << c.args;
        EXPECT_EQ(outcome.err, "") << c.args;
    }
}

TEST_F(Scratch, ScreenshotsHoldTheIndicesAndTheDacOfTheirMoment) {
    const Outcome outcome = run_advert("--screenshot " + at("logo.png") + " --at 1.5 --screenshot " +
                                       at("fireworks.png") + " --at 20 --screenshot " +
                                       at("start.png") + " --at 0");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const test::IndexedPng logo = test::read_indexed_png(at("logo.png"));
    EXPECT_EQ(logo.color_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(logo.bit_depth, 8);
    ASSERT_EQ(logo.width, 320);
    ASSERT_EQ(logo.height, 200);
    ASSERT_EQ(logo.palette.size(), 256u);
    for (int y = 0; y < 67; ++y) {
        for (int x = 0; x < 158; ++x) {
            ASSERT_EQ(logo.pixels[static_cast<size_t>(y * 320 + 81 + x)],
                      advert::logo_image[y * 158 + x]);
        }
    }
    for (int k = 0; k < 170; ++k) {
        EXPECT_EQ(logo.palette[static_cast<size_t>(k)].green,
                  host::expand_level(advert::palette_table[3 * k + 1]));
    }
    const test::IndexedPng fireworks = test::read_indexed_png(at("fireworks.png"));
    for (int k = 170; k < 256; ++k) {
        const png_color c = fireworks.palette[static_cast<size_t>(k)];
        EXPECT_EQ(c.red, host::expand_level(emu::kMode13DefaultPalette[k][0])) << k;
        EXPECT_EQ(c.green, host::expand_level(emu::kMode13DefaultPalette[k][1])) << k;
        EXPECT_EQ(c.blue, host::expand_level(emu::kMode13DefaultPalette[k][2])) << k;
    }
    const test::IndexedPng start = test::read_indexed_png(at("start.png"));
    EXPECT_EQ(start.width, 640) << "the text screen before the show";
    EXPECT_EQ(host::expand_level(21), 85);
    EXPECT_EQ(host::expand_level(63), 255);
}

TEST_F(Scratch, TwoRunsWriteIdenticalFiles) {
    for (const char* run : {"a", "b"}) {
        const Outcome outcome = run_advert("--screenshot " + at(std::string(run) + "1.png") +
                                           " --at 2.2 --screenshot " +
                                           at(std::string(run) + "2.png") + " --at 33.3");
        ASSERT_EQ(outcome.status, 0);
    }
    EXPECT_EQ(bytes_of(at("a1.png")), bytes_of(at("b1.png")));
    EXPECT_EQ(bytes_of(at("a2.png")), bytes_of(at("b2.png")));
    EXPECT_NE(bytes_of(at("a1.png")), bytes_of(at("a2.png")));
}

TEST_F(Scratch, UnwritableScreenshotFailsCleanly) {
    const Outcome missing = run_advert("--screenshot " + at("no/such/dir/x.png") + " --at 1");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
    EXPECT_NE(missing.err.find("x.png"), std::string::npos);

    const Outcome full = run_advert("--screenshot /dev/full --at 1");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "the device is left as it was";
    EXPECT_TRUE(fs::is_empty(dir)) << "no partial file is left behind";
}

}  // namespace

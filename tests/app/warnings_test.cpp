// What a sysop is told about an advert that plays but may not look as
// meant: one line each, the run going on.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/warnings.h"
#include "app_support.h"
#include "../maker/png_fixture.h"

namespace {

using namespace app_test;

// WCAG's ratio, from its definition's fixed points: white on black is
// 21:1, a colour on itself 1:1, pure red on black 5.25:1.
TEST(Warnings, ContrastRatioIsWcags) {
    EXPECT_NEAR(app::contrast_ratio({255, 255, 255}, {0, 0, 0}), 21.0, 1e-9);
    EXPECT_NEAR(app::contrast_ratio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(app::contrast_ratio({12, 200, 77}, {12, 200, 77}), 1.0, 1e-9);
    EXPECT_NEAR(app::contrast_ratio({255, 0, 0}, {0, 0, 0}), (0.2126 + 0.05) / 0.05, 1e-9);
    EXPECT_NEAR(app::contrast_ratio({0, 0, 255}, {0, 0, 0}), (0.0722 + 0.05) / 0.05, 1e-9);
}

std::vector<unsigned char> rgba(int width, int height, unsigned char alpha) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t k = 0; k < pixels.size(); k += 4) {
        pixels[k] = 200;
        pixels[k + 1] = 180;
        pixels[k + 2] = 40;
        pixels[k + 3] = alpha;
    }
    return pixels;
}

// Each warning once, as the one line it is, the run going on (status 0,
// the screenshot written); an advert that needs none gets none.
TEST(Warnings, EachWarningIsOneLineAndTheRunGoesOn) {
    Folder folder;
    // A logo with a transparent border, an opaque middle and, in it, 6
    // pixels at alpha 100 (cut) and 4 at alpha 200 (drawn opaque).
    std::vector<unsigned char> soft = rgba(20, 10, 0);
    for (int y = 2; y < 8; ++y) {
        for (int x = 2; x < 18; ++x) {
            soft[static_cast<size_t>(4 * (y * 20 + x) + 3)] = 255;
        }
    }
    for (int k = 0; k < 10; ++k) {
        soft[static_cast<size_t>(4 * (4 * 20 + 3 + k) + 3)] = k < 6 ? 100 : 200;
    }
    fixture::write_png(folder.file("soft.png"), 20, 10, PNG_COLOR_TYPE_RGBA, soft);
    fixture::write_png(folder.file("box.png"), 20, 10, PNG_COLOR_TYPE_RGBA, rgba(20, 10, 255));
    std::vector<unsigned char> wide = rgba(400, 10, 0);
    for (size_t k = 4 * 400 * 4 + 3; k < 4 * 400 * 6; k += 4) {
        wide[k] = 255;
    }
    fixture::write_png(folder.file("wide.png"), 400, 10, PNG_COLOR_TYPE_RGBA, wide);
    fixture::write_png(folder.file("clean.png"), 20, 10, PNG_COLOR_TYPE_RGBA, soft);
    const struct {
        std::string args;
        std::string line;  // "" for none
    } cases[] = {
        {"--line-colours ff8800,440000",
         "advert: warning: the line colours ff8800,440000 are hard to read over the flash's red a20000 (1.04:1 at "
         "glyph row 10, 8e3400) and over black (1.25:1 at glyph row 16, 450000); 3:1 is the least for legible text"},
        {"--line-colours ffffff,c0c0c0", ""},
        {"--line-colours ffffff,ffffff", ""},
        {"--line-colours 404040,404040",
         "advert: warning: the line colours 404040,404040 are hard to read over the flash's red a20000 (1.23:1"},
        {"--logo soft.png",
         "advert: warning: soft.png: 10 pixels are partly transparent; the show has no such pixels: the 6 under half "
         "opacity are cut away and the rest drawn opaque (flatten the logo over black to keep its soft edges)"},
        {"--logo box.png", "advert: warning: box.png: the background is opaque (all four corners are drawn)"},
        {"--logo wide.png --fit-logo", "advert: note: wide.png: 400 x 10 pixels, scaled down by --fit-logo to 320 x 8"},
    };
    for (const auto& c : cases) {
        const Ran ran = run_advert(folder, c.args + " --screenshot shot.png --at 5");
        EXPECT_EQ(ran.status, 0) << c.args << ": " << ran.err;
        EXPECT_TRUE(fs::exists(folder.path / "shot.png")) << c.args;
        fs::remove(folder.path / "shot.png");
        if (c.line.empty()) {
            EXPECT_EQ(ran.err, "") << c.args;
            continue;
        }
        EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << c.args << ": " << ran.err;
        EXPECT_EQ(ran.err.rfind(c.line, 0), 0u) << c.args << ": " << ran.err;
    }
    // Beside the DOS program: how to see it at the show's pace.
    const Ran dos = run_advert(folder, "--write-dos A.COM");
    EXPECT_EQ(dos.status, 0);
    EXPECT_NE(dos.err.find("cycles=fixed 1000"), std::string::npos) << dos.err;
    EXPECT_TRUE(fs::exists(folder.path / "A.COM"));
}

}  // namespace

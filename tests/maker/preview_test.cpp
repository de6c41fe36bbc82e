// advert-preview: it reads --logo and --boards as advert does and writes
// its sheets only where --logo-sheet and --font-sheet say, never over what
// it reads; the sheets show the user's own logo and lines as the show draws
// them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "emu/dac_colour.h"
#include "maker/boards_file.h"
#include "maker/logo_png.h"
#include "png_fixture.h"
#include "../png_reader.h"

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Ran {
    int status = -1;
    std::string err;
};

// Runs a program in the folder, standard input closed, output dropped.
Ran run_in(const fixture::Folder& folder, const std::string& program, const std::string& args) {
    const std::string err = (folder.path.parent_path() / ("advert-preview-err-" + std::to_string(getpid()))).string();
    const std::string command = "cd '" + folder.path.string() + "' && " + program + " " + args +
                                " </dev/null >/dev/null 2>" + err;
    const int raw = std::system(command.c_str());
    Ran run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, bytes_of(err)};
    fs::remove(err);
    return run;
}

Ran preview(const fixture::Folder& folder, const std::string& args) {
    return run_in(folder, ADVERT_PREVIEW_BINARY, args);
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Refused in one line with status 2, the inputs as they were and nothing
// written: above all the old way of asking for a sheet, --logo FILE, which
// took the user's logo as the sheet's name.
TEST(Preview, RefusalsWriteNothingAndNeverOverAnInput) {
    fixture::Folder folder;
    fs::copy_file(std::string(ADVERT_EXAMPLES) + "/logo.png", folder.path / "mine.png");
    fs::copy_file(std::string(ADVERT_EXAMPLES) + "/boards.txt", folder.path / "boards.txt");
    fs::create_symlink("mine.png", folder.path / "link.png");
    fixture::write_png(folder.file("wide.png"), 400, 10, PNG_COLOR_TYPE_GRAY,
                       std::vector<unsigned char>(400 * 10, 200));
    fs::create_directories(folder.path / "a-folder");
    const std::string logo = bytes_of(folder.path / "mine.png");
    const std::string boards = bytes_of(folder.path / "boards.txt");
    const std::set<std::string> before = names_in(folder.path);
    const struct {
        std::string args;
        std::string line;
    } cases[] = {
        {"", "advert-preview: nothing to write: name a picture with --logo-sheet OUT.png or "
             "--font-sheet OUT.png (see advert-preview --help)"},
        {"--logo mine.png", "advert-preview: nothing to write"},
        {"--logo mine.png --font-sheet f.png", "advert-preview: --logo: only for --logo-sheet"},
        {"--boards boards.txt --logo-sheet l.png", "advert-preview: --boards: only for --font-sheet"},
        {"--logo mine.png --logo-sheet mine.png",
         "advert-preview: --logo-sheet: mine.png is the --logo file; advert-preview never writes "
         "over what it reads"},
        {"--logo mine.png --logo-sheet link.png", "link.png is the --logo file"},
        {"--logo mine.png --logo-sheet ./mine.png", "./mine.png is the --logo file"},
        {"--boards boards.txt --font-sheet boards.txt", "boards.txt is the --boards file"},
        {"--logo-sheet a.png --font-sheet a.png",
         "advert-preview: --font-sheet: a.png is named twice (by --logo-sheet too)"},
        {"--logo-sheet ''", "advert-preview: --logo-sheet: a file name is expected"},
        {"--logo '' --logo-sheet l.png", "advert-preview: --logo: a file name is expected"},
        {"--logo a-folder --logo-sheet l.png",
         "advert-preview: a-folder: is a directory; a logo is a PNG file"},
        {"--logo wide.png --logo-sheet l.png", "advert-preview: wide.png: the logo is 400 x 10 pixels"},
        {"--boards a-folder --font-sheet f.png", "advert-preview: a-folder: is a directory; a board list"},
        {"--logo-sheet l.png --scale 9", "advert-preview: --scale"},
    };
    for (const auto& c : cases) {
        const Ran run = preview(folder, c.args);
        EXPECT_EQ(run.status, 2) << c.args << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
        EXPECT_EQ(run.err.rfind("advert-preview: ", 0), 0u) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << c.args << ": " << run.err;
        EXPECT_EQ(names_in(folder.path), before) << c.args;
        EXPECT_EQ(bytes_of(folder.path / "mine.png"), logo) << c.args;
        EXPECT_EQ(bytes_of(folder.path / "boards.txt"), boards) << c.args;
    }
}

// The logo sheet shows the logo it is given: at 100 % its pixels are the
// logo's, in the last of the four panels; the font sheet shows the lines
// it is given as the reveal draws them (the screen's rows 75 to 186 once
// the lines stand).
TEST(Preview, TheSheetsShowTheUsersOwnLogoAndLines) {
    fixture::Folder folder;
    const std::string logo_file = std::string(ADVERT_EXAMPLES) + "/logo.png";
    const std::string boards_file = std::string(ADVERT_EXAMPLES) + "/boards.txt";
    ASSERT_EQ(preview(folder, "--logo " + logo_file + " --boards " + boards_file +
                                  " --logo-sheet logo.png --font-sheet font.png --scale 1")
                  .status,
              0);
    ASSERT_EQ(preview(folder, "--logo-sheet own-logo.png --font-sheet own-font.png --scale 1").status, 0);

    const maker::Logo logo = maker::read_logo_png(logo_file);
    const test::IndexedPng sheet = test::read_indexed_png(folder.file("logo.png"));
    const int gap = 8;
    ASSERT_EQ(sheet.width, 4 * logo.width + 5 * gap);
    ASSERT_EQ(sheet.height, logo.height + 2 * gap);
    const int left = gap + 3 * (logo.width + gap);
    size_t wrong = 0;
    for (int y = 0; y < logo.height; ++y) {
        for (int x = 0; x < logo.width; ++x) {
            wrong += sheet.pixels[static_cast<size_t>((gap + y) * sheet.width + left + x)] !=
                             logo.pixels[static_cast<size_t>(y * logo.width + x)]
                         ? 1
                         : 0;
        }
    }
    EXPECT_EQ(wrong, 0u) << "pixels of the 100 % panel unlike the logo's";
    // ...and shown in the logo's own colours, as the show loads them.
    ASSERT_FALSE(logo.colours.empty());
    for (size_t e = 0; e < logo.colours.size(); ++e) {
        const png_color shown = sheet.palette.at(maker::kLogoEntries[e]);
        EXPECT_EQ(shown.red, emu::dac_level_to_8bit(logo.colours[e][0])) << e;
        EXPECT_EQ(shown.green, emu::dac_level_to_8bit(logo.colours[e][1])) << e;
        EXPECT_EQ(shown.blue, emu::dac_level_to_8bit(logo.colours[e][2])) << e;
    }
    EXPECT_NE(bytes_of(folder.path / "logo.png"), bytes_of(folder.path / "own-logo.png"));

    ASSERT_EQ(run_in(folder, ADVERT_BINARY,
                     "--boards " + boards_file + " --screenshot lines.png --at 3.4")
                  .status,
              0);
    const test::IndexedPng font = test::read_indexed_png(folder.file("font.png"));
    const test::IndexedPng screen = test::read_indexed_png(folder.file("lines.png"));
    const int lines_left = (font.width - 200) / 2;
    const int lines_top = font.height - 8 - 7 * 16;
    wrong = 0;
    for (int y = 0; y < 7 * 16; ++y) {
        for (int x = 0; x < 200; ++x) {
            wrong += font.pixels[static_cast<size_t>((lines_top + y) * font.width + lines_left + x)] !=
                             screen.pixels[static_cast<size_t>((75 + y) * 320 + 60 + x)]
                         ? 1
                         : 0;
        }
    }
    EXPECT_EQ(wrong, 0u) << "pixels of the sheet's lines unlike the screen's";
    EXPECT_NE(bytes_of(folder.path / "font.png"), bytes_of(folder.path / "own-font.png"));
}

// The two sheets are written together or not at all: one that cannot be
// written leaves no other behind.
TEST(Preview, BothSheetsOrNeither) {
    fixture::Folder folder;
    const Ran run = preview(folder, "--logo-sheet logo.png --font-sheet /dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "advert-preview: cannot write /dev/full: No space left on device\n");
    EXPECT_TRUE(fs::is_empty(folder.path));
}

}  // namespace

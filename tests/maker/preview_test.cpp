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

#include "assets/advert_data.h"
#include "emu/dac_colour.h"
#include "emu/video_rom.h"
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
        {"", "advert-preview: nothing to write: name a picture with --logo-sheet OUT.png, "
             "--font-sheet OUT.png or --terminal-sheet OUT.png (see advert-preview --help)"},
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

namespace {

struct Rgb8 {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// An 8-bit RGB PNG read whole.
Rgb8 read_rgb_png(const std::string& path) {
    Rgb8 out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return out;
    }
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr);
    return out;
}

uint32_t pixel(const Rgb8& p, int x, int y) {
    const uint8_t* c = &p.rgb[3 * (static_cast<size_t>(y) * p.width + x)];
    return static_cast<uint32_t>(c[0] << 16 | c[1] << 8 | c[2]);
}

// The preview takes the inputs advert takes, with advert's checks: a
// larger logo fitted, the lines' colours, a code page 437 boards file and
// the advert file.
TEST(Preview, TakesTheInputsAdvertTakes) {
    fixture::Folder folder;
    std::vector<unsigned char> wide(400 * 10 * 4, 255);
    fixture::write_png(folder.file("wide.png"), 400, 10, PNG_COLOR_TYPE_RGBA, wide);
    ASSERT_EQ(preview(folder, "--logo wide.png --fit-logo --logo-sheet l.png --scale 1").status, 0);
    EXPECT_EQ(test::read_indexed_png(folder.file("l.png")).width, 4 * 320 + 5 * 8) << "not fitted to 320 x 8";

    ASSERT_EQ(preview(folder, "--line-colours ff0000,0000ff --font-sheet c.png --scale 1").status, 0);
    const test::IndexedPng coloured = test::read_indexed_png(folder.file("c.png"));
    EXPECT_EQ(coloured.palette.at(96).red, 255);
    EXPECT_EQ(coloured.palette.at(96).blue, 0);
    EXPECT_EQ(coloured.palette.at(111).red, 0);
    EXPECT_EQ(coloured.palette.at(111).blue, 255);

    std::string dos;
    for (int k = 0; k < 7; ++k) {
        dos += "Caf\x82 \x7F\r\n";
    }
    std::ofstream(folder.file("dos.txt"), std::ios::binary) << dos;
    EXPECT_EQ(preview(folder, "--boards dos.txt --font-sheet d.png").status, 2) << "cp437 read as UTF-8";
    ASSERT_EQ(preview(folder, "--boards dos.txt --boards-encoding cp437 --font-sheet d.png").status, 0);

    // The advert file's logo and lines: the sheets of the same options.
    std::ofstream(folder.file("lines.txt")) << "ONE\nTWO\nTHREE\nFOUR\nFIVE\nSIX\nSEVEN\n";
    std::ofstream(folder.file("a.toml")) << "[advert]\nlogo = \"" << ADVERT_EXAMPLES
                                          << "/logo.png\"\nlines = [\"ONE\", \"TWO\", \"THREE\", \"FOUR\", "
                                             "\"FIVE\", \"SIX\", \"SEVEN\"]\nline_colours = \"ffff00,402000\"\nend_after = 30\n";
    ASSERT_EQ(preview(folder, "--advert a.toml --logo-sheet fl.png --font-sheet ff.png").status, 0);
    ASSERT_EQ(preview(folder, std::string("--logo ") + ADVERT_EXAMPLES +
                                  "/logo.png --logo-sheet ol.png --boards lines.txt --line-colours ffff00,402000 "
                                  "--font-sheet of.png")
                  .status,
              0);
    EXPECT_EQ(bytes_of(folder.path / "fl.png"), bytes_of(folder.path / "ol.png"));
    EXPECT_EQ(bytes_of(folder.path / "ff.png"), bytes_of(folder.path / "of.png"));

    const std::string out = folder.file("version.txt");
    ASSERT_EQ(std::system((std::string(ADVERT_PREVIEW_BINARY) + " --version >" + out).c_str()), 0);
    EXPECT_EQ(bytes_of(out), "advert-preview " ADVERT_VERSION "\n");
}

// advert's messages: decimal numbers only, an option given once, and what
// acts only beside another refused without it.
TEST(Preview, RefusalsAreAdvertsOwn) {
    fixture::Folder folder;
    const struct {
        std::string args;
        std::string line;
    } cases[] = {
        {"--logo-sheet l.png --scale 0x2", "advert-preview: --scale: 0x2 is not a decimal number; a whole number "
                                           "from 1 to 8 is expected"},
        {"--logo-sheet l.png --scale ' 3'", "advert-preview: --scale:  3 is not a number"},
        {"--logo-sheet l.png --scale 2.5", "advert-preview: --scale: 2.5 is not a whole number"},
        {"--logo-sheet a.png --logo-sheet b.png", "advert-preview: --logo-sheet: given twice; give it once"},
        {"--fit-logo --logo-sheet l.png", "advert-preview: --fit-logo: only with --logo"},
        {"--boards-encoding cp437 --font-sheet f.png", "advert-preview: --boards-encoding: only with --boards"},
        {"--line-colours ff0000 --font-sheet f.png", "advert-preview: --line-colours: ff0000 is not two colours"},
        {"--line-colours ff0000,00ff00 --logo-sheet l.png", "advert-preview: --line-colours: only for --font-sheet"},
        {"--advert none.toml --font-sheet f.png", "advert-preview: none.toml: cannot be read"},
    };
    for (const auto& c : cases) {
        const Ran run = preview(folder, c.args);
        EXPECT_EQ(run.status, 2) << c.args << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
        EXPECT_EQ(run.err.rfind(c.line, 0), 0u) << c.args << ": " << run.err;
        EXPECT_TRUE(fs::is_empty(folder.path)) << c.args;
    }
}

// Past a file-size limit the write fails in one line and nothing is left
// (SIGXFSZ is ignored, as advert ignores it).
TEST(Preview, NothingIsLeftPastAFileSizeLimit) {
    fixture::Folder folder;
    const Ran run = run_in(folder, std::string("ulimit -f 1 && ") + ADVERT_PREVIEW_BINARY, "--logo-sheet l.png");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "advert-preview: cannot write l.png: File too large\n");
    EXPECT_TRUE(fs::is_empty(folder.path));
}

// The terminal sheet: the screen of the revealed advert, then each cell of
// the ANSI and the UTF-8 caller's view drawn in the 8 x 16 font; a board
// line's first letter is its glyph, in one colour over another.
TEST(Preview, TheTerminalSheetShowsTheScreenAndTheCallersCells) {
    fixture::Folder folder;
    ASSERT_EQ(preview(folder, "--terminal-sheet t.png").status, 0);
    ASSERT_EQ(run_in(folder, ADVERT_BINARY, "--screenshot s.png --at 4.6").status, 0);
    const Rgb8 sheet = read_rgb_png(folder.file("t.png"));
    ASSERT_EQ(sheet.width, 3 * 640 + 2 * 8);
    ASSERT_EQ(sheet.height, 400);
    const test::IndexedPng screen = test::read_indexed_png(folder.file("s.png"));
    size_t unlike = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const png_color c = screen.palette.at(screen.pixels[static_cast<size_t>(y / 2) * 320 + x / 2]);
            unlike += pixel(sheet, x, y) != static_cast<uint32_t>(c.red << 16 | c.green << 8 | c.blue) ? 1 : 0;
        }
    }
    EXPECT_EQ(unlike, 0u) << "the screen panel is not the screen";
    // The first line's first character: row 10, column 27 of the cells.
    const auto code = static_cast<uint8_t>(advert::default_advert.boards[0][0]);
    for (const int panel : {1, 2}) {
        const int left = panel * (640 + 8) + 8 * 27, top = 16 * 10;
        const uint32_t front = pixel(sheet, left, top + 5);  // the H's left stem
        std::set<uint32_t> behind;
        size_t wrong = 0;
        for (int y = 0; y < 16; ++y) {
            const uint8_t bits = emu::kRomFont8x16[code * 16 + y];
            for (int x = 0; x < 8; ++x) {
                const uint32_t shown = pixel(sheet, left + x, top + y);
                if ((bits & (0x80 >> x)) != 0) {
                    wrong += shown != front ? 1 : 0;
                } else {
                    behind.insert(shown);
                }
            }
        }
        EXPECT_EQ(wrong, 0u) << "panel " << panel;
        ASSERT_EQ(behind.size(), 1u) << "panel " << panel;
        EXPECT_NE(*behind.begin(), front) << "panel " << panel;
    }
}

}  // namespace

// The DOS program's writer and the command line of your own advert: the
// template filled in place, the heap check at its boundary, and each refusal
// with its status, its one line and no file left behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/advert_data.h"
#include "maker/advert_block.h"
#include "maker/dos_writer.h"
#include "maker/embedded.h"
#include "show_pc/show_program.h"
#include "png_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Ran {
    int status = -1;
    std::string err;
};

Ran advert(const std::string& args, const fixture::Folder& folder) {
    const std::string err = folder.file("stderr.txt");
    const std::string command = std::string(ADVERT_BINARY) + " " + args + " 2>" + err + " >/dev/null";
    const int raw = std::system(command.c_str());
    Ran run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = read_text(err);
    fs::remove(err);
    return run;
}

maker::Logo solid(uint16_t width, uint16_t height) {
    return maker::Logo{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 106)};
}

TEST(DosWriter, TheDefaultAdvertGivesTheBuildsOwnProgramByteForByte) {
    EXPECT_EQ(maker::dos_program(show_pc::default_advert_block()), read_bytes(ADVERT_DOS_DIR "/ADVERT.COM"));
    // The writer's heap figures are the build's for the default block.
    EXPECT_EQ(maker::dos_heap_needed(158, 67), maker::embedded::advert_com_heap_needed);
    EXPECT_EQ(maker::dos_heap_capacity(static_cast<uint32_t>(show_pc::default_advert_block().size())),
              maker::embedded::advert_com_heap_capacity);

    // Another block: the same code and data before it, the block after.
    const std::vector<uint8_t> block = maker::make_advert_block(std::nullopt, solid(100, 30));
    const std::vector<uint8_t> program = maker::dos_program(block);
    const uint32_t offset = maker::embedded::advert_com_block_offset;
    ASSERT_EQ(program.size(), offset + block.size());
    EXPECT_TRUE(std::equal(program.begin(), program.begin() + offset, maker::embedded::advert_com));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), program.begin() + offset));
}

// The widest logo of 60 rows that fits is written; one column more is
// refused, naming both figures.
TEST(DosWriter, TheHeapCheckRefusesTheFirstLogoThatDoesNotFit) {
    uint16_t widest = 0;
    for (uint16_t w = 1; w <= 320; ++w) {
        const uint32_t size = advert::block_size_for(w, 60);
        if (maker::dos_heap_needed(w, 60) <= maker::dos_heap_capacity(size)) {
            widest = w;
        }
    }
    ASSERT_GT(widest, 158);
    ASSERT_LT(widest, 320);
    EXPECT_NO_THROW(maker::dos_program(maker::make_advert_block(std::nullopt, solid(widest, 60))));
    const uint16_t over = static_cast<uint16_t>(widest + 1);
    try {
        maker::dos_program(maker::make_advert_block(std::nullopt, solid(over, 60)));
        FAIL() << "accepted " << over << " x 60";
    } catch (const maker::AdvertFileError& error) {
        const uint32_t needed = maker::dos_heap_needed(over, 60);
        const uint32_t capacity = maker::dos_heap_capacity(advert::block_size_for(over, 60));
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("a " + std::to_string(over) + " x 60 logo does not fit the DOS program", 0), 0u)
            << message;
        EXPECT_NE(message.find("need " + std::to_string(needed) + " bytes"), std::string::npos) << message;
        EXPECT_NE(message.find("has " + std::to_string(capacity)), std::string::npos) << message;
    }
}

TEST(AdvertCommandLine, RefusalsGiveOneLineAStatusAndNoFile) {
    fixture::Folder folder;
    const std::string boards = std::string(ADVERT_EXAMPLES) + "/boards.txt";
    const std::string logo = std::string(ADVERT_EXAMPLES) + "/logo.png";
    std::ofstream(folder.file("long.txt")) << "Harbor Lights       (012)X\n";
    std::vector<unsigned char> pixels(4 * 3, 106);
    pixels[5] = 131;
    fixture::write_png(folder.file("burst.png"), 4, 3, PNG_COLOR_TYPE_PALETTE, pixels);
    fixture::write_png(folder.file("huge.png"), 320, 74, PNG_COLOR_TYPE_PALETTE,
                       std::vector<unsigned char>(320 * 74, 106));
    std::ofstream(folder.file("a-file")) << "not a folder\n";
    const std::string out = folder.file("OUT.COM");
    const struct {
        const char* what;
        std::string args;
        int status;
        std::string line;
        std::string not_left;
    } cases[] = {
        {"a line too long", "--boards " + folder.file("long.txt") + " --write-dos " + out, 2,
         folder.file("long.txt") + ":1:26: the line is 26 characters long; a board line holds at most 25\n", out},
        {"a burst colour in an indexed logo", "--logo " + folder.file("burst.png") + " --headless --key-at 1", 2,
         folder.file("burst.png") + ": pixel (1, 1) has colour 131, which the fireworks draw with or erase; "
         "a logo may use any colour but 15, 50-87, 115-146 and 162-177\n", ""},
        {"a logo too large for the DOS program", "--logo " + folder.file("huge.png") + " --write-dos " + out, 2,
         "", out},
        {"a DOS program into a missing folder", "--boards " + boards + " --write-dos " + folder.file("no/OUT.COM"), 1,
         "", folder.file("no/OUT.COM")},
        {"a web folder where a file is", "--logo " + logo + " --write-web " + folder.file("a-file"), 1, "", ""},
        {"a device as the boards file", "--boards /dev/zero --write-dos " + out, 2,
         "/dev/zero: is a device; a board list is a text file of seven lines\n", out},
        {"a folder as the logo", "--logo " + folder.path.string() + " --headless --key-at 1", 2,
         folder.path.string() + ": is a directory; a logo is a PNG file\n", ""},
    };
    for (const auto& c : cases) {
        const Ran run = advert(c.args, folder);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        if (!c.line.empty()) {
            EXPECT_EQ(run.err, c.line) << c.what;
        }
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        if (!c.not_left.empty()) {
            EXPECT_FALSE(fs::exists(c.not_left)) << c.what;
        }
        // Nothing half-written beside the target either.
        for (const auto& entry : fs::directory_iterator(folder.path)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "long.txt" || name == "burst.png" || name == "huge.png" || name == "a-file")
                << c.what << " left " << name;
        }
    }
    // A page's file named as the DOS program, or as an input.
    if (ADVERT_CARRIES_WEB_PAGE) {
        const std::string my_boards = read_text(boards);
        std::ofstream(folder.file("advert.dat")) << my_boards;
        const struct {
            std::string args;
            std::string line;
        } named[] = {
            {"--write-dos " + folder.file("site/advert.js") + " --write-web " + folder.file("site"),
             "advert: --write-dos: " + folder.file("site/advert.js") +
                 " is one of --write-web's files too, and one would replace the other (see advert --help)\n"},
            {"--boards " + folder.file("advert.dat") + " --write-web " + folder.path.string(),
             "advert: --write-web: " + folder.file("advert.dat") +
                 " is the --boards file; advert never writes over what it reads (see advert --help)\n"},
        };
        for (const auto& c : named) {
            const Ran run = advert(c.args, folder);
            EXPECT_EQ(run.status, 2) << c.args << ": " << run.err;
            EXPECT_EQ(run.err, c.line);
            EXPECT_FALSE(fs::exists(folder.file("site"))) << c.args;
            EXPECT_FALSE(fs::exists(folder.file("advert.html"))) << c.args;
            EXPECT_EQ(read_text(folder.file("advert.dat")), my_boards) << c.args;
        }
        fs::remove(folder.file("advert.dat"));
    }

    const Ran huge = advert("--logo " + folder.file("huge.png") + " --write-dos " + out, folder);
    EXPECT_EQ(huge.err.rfind("advert: " + out + " not written: a 320 x 74 logo does not fit the DOS program", 0), 0u)
        << huge.err;
}

TEST(AdvertCommandLine, TheExampleAdvertIsWrittenForDosAndTheWebAndRecorded) {
    fixture::Folder folder;
    const std::string files = std::string("--boards ") + ADVERT_EXAMPLES + "/boards.txt --logo " +
                              ADVERT_EXAMPLES + "/logo.png";
    const std::vector<uint8_t> block = maker::advert_block_from_files(
        std::string(ADVERT_EXAMPLES) + "/boards.txt", std::string(ADVERT_EXAMPLES) + "/logo.png");
    ASSERT_EQ(advert(files + " --write-dos " + folder.file("NORTH.COM"), folder).status, 0);
    EXPECT_EQ(read_bytes(folder.file("NORTH.COM")), maker::dos_program(block));

    const Ran web = advert(files + " --write-web " + folder.file("site"), folder);
    if (ADVERT_CARRIES_WEB_PAGE) {
        ASSERT_EQ(web.status, 0) << web.err;
        EXPECT_EQ(read_bytes(folder.file("site/advert.dat")), block);
        EXPECT_NE(read_text(folder.file("site/advert.html")).find("data-advert=\"advert.dat\""),
                  std::string::npos);
    } else {
        // Built without the web page (-DADVERT_WEB=OFF): one line, no folder.
        EXPECT_EQ(web.status, 1);
        EXPECT_NE(web.err.find("carries no web page"), std::string::npos) << web.err;
        EXPECT_FALSE(std::filesystem::exists(folder.file("site")));
    }

    // Both at once: the same program and the same page.
    if (ADVERT_CARRIES_WEB_PAGE) {
        const Ran both = advert(files + " --write-dos " + folder.file("BOTH.COM") + " --write-web " +
                                    folder.file("both"), folder);
        ASSERT_EQ(both.status, 0) << both.err;
        EXPECT_EQ(both.err, "");
        EXPECT_EQ(read_bytes(folder.file("BOTH.COM")), read_bytes(folder.file("NORTH.COM")));
        for (const char* name : {"advert.html", "advert.js", "advert.wasm", "advert.dat"}) {
            EXPECT_EQ(read_bytes(folder.file(std::string("both/") + name)),
                      read_bytes(folder.file(std::string("site/") + name)))
                << name;
        }
    }

    // A recording of the example is not the default's.
    ASSERT_EQ(advert(files + " --record " + folder.file("north.gif") + " --length 5", folder).status, 0);
    ASSERT_EQ(advert("--record " + folder.file("default.gif") + " --length 5", folder).status, 0);
    EXPECT_NE(read_bytes(folder.file("north.gif")), read_bytes(folder.file("default.gif")));
}

}  // namespace

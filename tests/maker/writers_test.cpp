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
#include "../png_reader.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error. Two unreadable files would
// therefore compare equal, so the tests assert a run's status before they compare the files it
// wrote.
std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing or empty file gives "". Inserting an empty file's buffer sets failbit on the
// stringstream, but str() still returns the empty string, so a run that printed nothing needs no
// special case.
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

// Runs the program through the shell and waits for it. Standard output is thrown away and standard
// error goes through a file in the test's own folder, so one folder must not serve two runs at
// once.
Ran advert(const std::string& args, const fixture::Folder& folder) {
    const std::string err = folder.file("stderr.txt");
    // The arguments are pasted in unquoted and the shell splits them at spaces, so the paths a
    // test passes must hold no spaces or shell characters.
    const std::string command = std::string(ADVERT_BINARY) + " " + args + " 2>" + err + " >/dev/null";
    const int raw = std::system(command.c_str());
    Ran run;
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as
    // 512, which WEXITSTATUS turns back into 2. The -1 matches no status a test expects.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = read_text(err);
    // Removed before returning because the refusal test lists this folder after each run and
    // accepts only its own input files there.
    fs::remove(err);
    return run;
}

// One byte per pixel, all alike. The cast widens before multiplying: two uint16_t values are
// multiplied as int, and 65535 x 65535 is 4294836225, past what a 32-bit int holds.
maker::Logo solid(uint16_t width, uint16_t height) {
    return maker::Logo{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 106)};
}

TEST(DosWriter, TheDefaultAdvertGivesTheBuildsOwnProgramByteForByte) {
    EXPECT_EQ(maker::dos_program(show_pc::default_advert_block()), read_bytes(ADVERT_DOS_DIR "/ADVERT.COM"));
    // The writer's heap figures are the build's for the default block.
    EXPECT_EQ(maker::dos_heap_needed(158, 67), maker::embedded::advert_com_heap_needed);
    // Capacity follows from the size of the block, need from the logo's width and height, so the
    // two figures are checked separately.
    EXPECT_EQ(maker::dos_heap_capacity(static_cast<uint32_t>(show_pc::default_advert_block().size())),
              maker::embedded::advert_com_heap_capacity);

    // Another block: the same code and data before it, the block after.
    const std::vector<uint8_t> block = maker::make_advert_block(std::nullopt, solid(100, 30));
    const std::vector<uint8_t> program = maker::dos_program(block);
    const uint32_t offset = maker::embedded::advert_com_block_offset;
    // Has to be an ASSERT: the std::equal calls below walk offset bytes and then block.size()
    // bytes of the program, and would run past the end of a shorter one. Equal sizes also show
    // that nothing follows the block.
    ASSERT_EQ(program.size(), offset + block.size());
    EXPECT_TRUE(std::equal(program.begin(), program.begin() + offset, maker::embedded::advert_com));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), program.begin() + offset));
}

// The widest logo of 60 rows that fits is written; one column more is
// refused, naming both figures.
TEST(DosWriter, TheHeapCheckRefusesTheFirstLogoThatDoesNotFit) {
    // The loop does not stop at the first width that fails, so this ends as the largest fitting
    // width from 1 to 320, or 0 if none fits.
    uint16_t widest = 0;
    for (uint16_t w = 1; w <= 320; ++w) {
        const uint32_t size = advert::block_size_for(w, 60);
        if (maker::dos_heap_needed(w, 60) <= maker::dos_heap_capacity(size)) {
            widest = w;
        }
    }
    // These bounds keep the test meaningful. Above 158 the sweep got past the logo width used in
    // the heap check of the test before; below 320 the next width was itself tried by the loop and
    // found not to fit.
    ASSERT_GT(widest, 158);
    ASSERT_LT(widest, 320);
    EXPECT_NO_THROW(maker::dos_program(maker::make_advert_block(std::nullopt, solid(widest, 60))));
    const uint16_t over = static_cast<uint16_t>(widest + 1);
    // A try block rather than EXPECT_THROW, since the message is examined too. FAIL leaves the
    // test if nothing is thrown, and an exception of another type escapes to gtest, which reports
    // it as a failure.
    try {
        maker::dos_program(maker::make_advert_block(std::nullopt, solid(over, 60)));
        FAIL() << "accepted " << over << " x 60";
    } catch (const maker::AdvertFileError& error) {
        // Both figures are worked out again with the writer's own functions, so the test follows a
        // change in the heap's layout without numbers to update.
        const uint32_t needed = maker::dos_heap_needed(over, 60);
        const uint32_t capacity = maker::dos_heap_capacity(advert::block_size_for(over, 60));
        const std::string message = error.what();
        // rfind with position 0 can match only at the very start, so a result of 0 means "begins
        // with". The same idiom is used in the tests below.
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
    // Seven lines, the first too long: one fault (every fault of a file is
    // named at once).
    std::ofstream(folder.file("long.txt")) << "Harbor Lights       (012)X\n2\n3\n4\n5\n6\n7\n";
    std::ofstream(folder.file("twice.txt")) << "x\n";
    fixture::write_png(folder.file("huge.png"), 320, 74, PNG_COLOR_TYPE_PALETTE,
                       std::vector<unsigned char>(320 * 74, 106));
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
    // is complete before the program reads it.
    std::ofstream(folder.file("a-file")) << "not a folder\n";
    const std::string out = folder.file("OUT.COM");
    const struct {
        const char* what;
        std::string args;
        // In this table 2 goes with input or options that are refused, 1 with a target that cannot
        // be written.
        int status;
        // The whole of standard error, or empty where only the status and the number of lines are
        // checked. For long.txt, "Harbor Lights" is 13 characters, the spaces 7 and "(012)" 5,
        // which makes 25; the X is the 26th, hence ":1:26:".
        std::string line;
        // A path that must not exist after the run; empty for cases that name no new file to look
        // for.
        std::string not_left;
    } cases[] = {
        {"a line too long", "--boards " + folder.file("long.txt") + " --write-dos " + out, 2,
         folder.file("long.txt") + ":1:26: the line is 26 characters long; a board line holds at most 25 "
         "(spaces at its end do not count)\n", out},
        {"a logo too large for the DOS program, refused before anything is written",
         "--logo " + folder.file("huge.png") + " --write-dos " + out, 2, "", out},
        {"a logo too large for any target, refused before the show runs",
         "--logo " + folder.file("huge.png") + " --headless --key-at 1", 2, "", ""},
        {"an option given twice", "--boards " + boards + " --boards " + boards + " --write-dos " + out, 2,
         "advert: --boards: given twice; give it once (see advert --help)\n", out},
        {"--memory beside --write-dos", "--memory 60000 --write-dos " + out, 2,
         "advert: --memory: not for --write-dos: the DOS program's heap is the memory DOS gives it "
         "(see advert --help)\n", out},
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
        // Counting newlines holds the cases without a fixed text to one finished line as well.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        if (!c.not_left.empty()) {
            EXPECT_FALSE(fs::exists(c.not_left)) << c.what;
        }
        // Nothing half-written beside the target either.
        for (const auto& entry : fs::directory_iterator(folder.path)) {
            // A list of allowed names rather than of forbidden ones, so a temporary file is caught
            // whatever it is called. All cases share the folder, so a leftover would be reported
            // again by the cases after it.
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "long.txt" || name == "twice.txt" || name == "huge.png" || name == "a-file")
                << c.what << " left " << name;
        }
    }
    // A page's file named as the DOS program, or as an input.
    if (ADVERT_CARRIES_WEB_PAGE) {
        // A copy of the example's boards, so the second case reads a valid list and is refused
        // only for where the file lies: the page's folder, under the name of one of the page's
        // files.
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
            // The first case names this folder as its target, so its absence shows that the clash
            // is found before any folder is made.
            EXPECT_FALSE(fs::exists(folder.file("site"))) << c.args;
            EXPECT_FALSE(fs::exists(folder.file("advert.html"))) << c.args;
            EXPECT_EQ(read_text(folder.file("advert.dat")), my_boards) << c.args;
        }
        fs::remove(folder.file("advert.dat"));
    }

    // The same arguments as a case in the table, which left the text open. Only the start and the
    // hint are compared, so the limit itself is not fixed here.
    const Ran huge = advert("--logo " + folder.file("huge.png") + " --write-dos " + out, folder);
    EXPECT_EQ(huge.err.rfind(folder.file("huge.png") + ": the logo is 320 x 74 pixels; it may have at most ", 0), 0u)
        << huge.err;
    EXPECT_NE(huge.err.find("(--fit-logo scales it down to that)"), std::string::npos) << huge.err;
    // Scaled down, it is written, and the program plays it (the DOS writer's
    // own check passes).
    EXPECT_EQ(advert("--logo " + folder.file("huge.png") + " --fit-logo --write-dos " + out, folder).status, 0);
    // The table's cases checked that this file was absent, so it comes from the runs after them.
    EXPECT_TRUE(fs::exists(out));
}

TEST(AdvertCommandLine, TheExampleAdvertIsWrittenForDosAndTheWebAndRecorded) {
    fixture::Folder folder;
    const std::string files = std::string("--boards ") + ADVERT_EXAMPLES + "/boards.txt --logo " +
                              ADVERT_EXAMPLES + "/logo.png";
    // The expected block is made in this process from the same two files. The command line names
    // no encoding, so the comparisons below also require it to read the boards as UTF-8 by
    // default.
    const std::vector<uint8_t> block = maker::advert_block_from_files(
        {std::string(ADVERT_EXAMPLES) + "/boards.txt", maker::BoardsEncoding::utf8,
         std::string(ADVERT_EXAMPLES) + "/logo.png"}).block;
    ASSERT_EQ(advert(files + " --write-dos " + folder.file("NORTH.COM"), folder).status, 0);
    EXPECT_EQ(read_bytes(folder.file("NORTH.COM")), maker::dos_program(block));

    // Run in both kinds of build, because each has an outcome to check: the page, or a refusal.
    const Ran web = advert(files + " --write-web " + folder.file("site"), folder);
    if (ADVERT_CARRIES_WEB_PAGE) {
        ASSERT_EQ(web.status, 0) << web.err;
        // The page's data file is the bare block, the same bytes the DOS program carries at its
        // end.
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
        // Only what a sysop should know once the files are written: the
        // example logo's black background and how to see the program.
        std::istringstream lines(both.err);
        // A successful run may print several lines or none, but each one must be marked as a
        // warning or a note.
        for (std::string line; std::getline(lines, line);) {
            EXPECT_TRUE(line.rfind("advert: warning: ", 0) == 0 || line.rfind("advert: note: ", 0) == 0) << line;
        }
        EXPECT_EQ(read_bytes(folder.file("BOTH.COM")), read_bytes(folder.file("NORTH.COM")));
        for (const char* name : {"advert.html", "advert.js", "advert.wasm", "advert.dat"}) {
            EXPECT_EQ(read_bytes(folder.file(std::string("both/") + name)),
                      read_bytes(folder.file(std::string("site/") + name)))
                << name;
        }
    }

    // A recording of the example is not the default's.
    ASSERT_EQ(advert(files + " --record " + folder.file("north.gif") + " --length 5", folder).status, 0);
    // Recorded at the same length as the example, so a difference in the bytes does not come from
    // the duration.
    ASSERT_EQ(advert("--record " + folder.file("default.gif") + " --length 5", folder).status, 0);
    EXPECT_NE(read_bytes(folder.file("north.gif")), read_bytes(folder.file("default.gif")));
}

}  // namespace

namespace {

// --end-after: a headless show needs no key time, and ends at the end time
// (the lines and fireworks still on the screen just before it, the text
// screen just after), in a recording too; a key time before it ends it
// first.
TEST(AdvertCommandLine, AnEndTimeEndsTheShowOnItsOwn) {
    fixture::Folder folder;
    const std::string before = folder.file("before.png");
    const std::string after = folder.file("after.png");
    const Ran alone = advert("--end-after 5 --headless", folder);
    EXPECT_EQ(alone.status, 0) << alone.err;
    // One run takes both pictures, each --screenshot followed by its own --at, on either side of
    // the end at 5 seconds.
    const Ran shots = advert("--end-after 5 --screenshot " + before + " --at 4.99 --screenshot " + after +
                                 " --at 5.2",
                             folder);
    ASSERT_EQ(shots.status, 0) << shots.err;
    // The width tells the screens apart: 320 while the show is running, 640 once the text screen
    // is up.
    EXPECT_EQ(test::read_indexed_png(before).width, 320);
    EXPECT_EQ(test::read_indexed_png(after).width, 640);  // the text screen after the end
    // At 4.5 the end time has not come, so a width of 640 can only be due to the key at 4. The run
    // writes over the earlier before.png, which was 320 wide, so the old picture cannot pass for
    // the new one.
    const Ran early = advert("--end-after 5 --key-at 4 --screenshot " + before + " --at 4.5", folder);
    ASSERT_EQ(early.status, 0) << early.err;
    EXPECT_EQ(test::read_indexed_png(before).width, 640);
    // Values just outside the range on both sides are refused as bad options, with status 2.
    EXPECT_EQ(advert("--end-after 0 --headless", folder).status, 2);
    EXPECT_EQ(advert("--end-after 3601 --headless", folder).status, 2);
    // A recording without --length lasts until the end time.
    ASSERT_EQ(advert("--end-after 6 --record " + folder.file("six.gif"), folder).status, 0);
    ASSERT_EQ(advert("--length 20 --record " + folder.file("twenty.gif"), folder).status, 0);
    // File size stands in for duration: a recording that ran on past its end time of 6 seconds
    // would come closer to the 20-second one.
    EXPECT_LT(std::filesystem::file_size(folder.file("six.gif")),
              std::filesystem::file_size(folder.file("twenty.gif")));
}

}  // namespace

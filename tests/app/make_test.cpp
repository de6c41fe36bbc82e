// advert new, then advert make: every output of [make], each checked for
// what it is, and none when one cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "app_support.h"
#include "record/record_support.h"

namespace {

using namespace app_test;

// The starter with its end time and colours of a sysop's choosing.
void make_starter(const Folder& folder) {
    ASSERT_EQ(run_advert(folder, "new ad").status, 0);
    std::string text = bytes_of(folder.path / "ad" / "advert.toml");
    const std::string from = "# line_colours = \"00ff00,044c00\"";
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), "line_colours = \"ffffff,c0c0c0\"");
    write_text(folder.path / "ad" / "advert.toml", text);
    write_text(folder.path / "ad" / "boards.txt", "THE NORTH BBS\nSECOND LINE\n\nFOURTH\n\n\nSEVENTH LINE\n");
}

TEST(AdvertMake, NewThenMakeWritesEveryOutputAsItsOwnOptionWould) {
    Folder folder;
    make_starter(folder);
    const Ran made = run_advert(folder, "make ad/advert.toml");
    ASSERT_EQ(made.status, 0) << made.err;
    // One line per file written.
    for (const char* name : {"ADVERT.COM", "ADVERT.ANS", "advert.gif", "advert.mp4", "zoom.png", "fireworks.png"}) {
        EXPECT_NE(made.out.find("wrote ad/" + std::string(name) + "\n"), std::string::npos) << made.out;
    }
    const fs::path ad = folder.path / "ad";
    const std::string options = "--advert ad/advert.toml";
    // The DOS program carries the lines, and is --write-dos's.
    const std::string com = bytes_of(ad / "ADVERT.COM");
    EXPECT_NE(com.find("THE NORTH BBS            "), std::string::npos);
    EXPECT_NE(com.find("SEVENTH LINE             "), std::string::npos);
    ASSERT_EQ(run_advert(folder, options + " --write-dos D.COM --write-web w --write-ansi A.ANS").status, 0);
    EXPECT_EQ(com, bytes_of(folder.path / "D.COM"));
    // The ANSI screen ends in its SAUCE record and is --write-ansi's.
    const std::string ans = bytes_of(ad / "ADVERT.ANS");
    ASSERT_GT(ans.size(), 128u);
    EXPECT_EQ(ans.substr(ans.size() - 128, 7), "SAUCE00");
    EXPECT_EQ(ans, bytes_of(folder.path / "A.ANS"));
    // The page is --write-web's, file for file.
    for (const char* name : {"advert.html", "advert.js", "advert.wasm", "advert.dat"}) {
        if (fs::exists(folder.path / "w" / name)) {
            EXPECT_EQ(bytes_of(ad / "web" / name), bytes_of(folder.path / "w" / name)) << name;
        }
    }
    EXPECT_EQ(names_in(ad / "web"), names_in(folder.path / "w"));
    // The GIF decodes, at the show's size; the MP4 decodes to its end.
    const record_test::DecodedGif gif = record_test::decode_gif((ad / "advert.gif").string());
    EXPECT_EQ(gif.error, "");
    EXPECT_EQ(gif.width, 320);
    EXPECT_GT(gif.frames.size(), 10u);
    EXPECT_EQ(std::system(("ffmpeg -v error -i '" + (ad / "advert.mp4").string() + "' -f null - 2>/dev/null").c_str()), 0);
    // Each screenshot is --screenshot's with the same options.
    ASSERT_EQ(run_advert(folder, options + " --screenshot z.png --at 1.5").status, 0);
    ASSERT_EQ(run_advert(folder, options + " --screenshot f.png --at 26").status, 0);
    EXPECT_EQ(bytes_of(ad / "zoom.png"), bytes_of(folder.path / "z.png"));
    EXPECT_EQ(bytes_of(ad / "fireworks.png"), bytes_of(folder.path / "f.png"));
    EXPECT_NE(bytes_of(ad / "zoom.png"), bytes_of(ad / "fireworks.png"));
}

// One output that cannot be written (its folder is a file): nothing is
// written, nothing is left beside the targets, and the reason is one line.
TEST(AdvertMake, OneUnwritableOutputLeavesNothing) {
    Folder folder;
    make_starter(folder);
    write_text(folder.path / "ad" / "a-file", "x");
    std::string text = bytes_of(folder.path / "ad" / "advert.toml");
    const std::string from = "ansi = \"ADVERT.ANS\"";
    text.replace(text.find(from), from.size(), "ansi = \"a-file/ADVERT.ANS\"");
    write_text(folder.path / "ad" / "advert.toml", text);
    // The recordings' own temporary folder, apart from other runs'.
    fs::create_directories(folder.path / "tmp");
    const std::set<std::string> before = names_in(folder.path);
    const Ran made = run_in(folder, std::string("TMPDIR=tmp ") + ADVERT_BINARY, "make ad/advert.toml");
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.err, "advert: cannot write ad/a-file/ADVERT.ANS: Not a directory\n");
    EXPECT_EQ(made.out, "");
    EXPECT_EQ(names_in(folder.path), before) << "something was written or left behind";
}

}  // namespace

namespace {

using namespace app_test;

// Ctrl-C while the recordings are made: the program ends by the signal,
// and nothing is written or left behind, in the folder or among the
// temporary files.
TEST(AdvertMake, AnInterruptLeavesNothing) {
    Folder folder;
    make_starter(folder);
    std::string text = bytes_of(folder.path / "ad" / "advert.toml");
    const std::string from = "# length = 20";
    text.replace(text.find(from), from.size(), "length = 600");
    // Without the starter's end time, which would end the show at 30 s
    // and the make, on a quick machine, before the signal comes.
    const std::string end = "\nend_after = 30";
    ASSERT_NE(text.find(end), std::string::npos);
    text.replace(text.find(end), end.size(), "\n# end_after = 30");
    write_text(folder.path / "ad" / "advert.toml", text);
    fs::create_directories(folder.path / "tmp");
    const std::set<std::string> before = names_in(folder.path);
    const Ran made = run_in(folder, "TMPDIR=tmp timeout --preserve-status -s INT 2",
                            std::string(ADVERT_BINARY) + " make ad/advert.toml");
    EXPECT_EQ(made.status, 128 + SIGINT) << made.err;
    EXPECT_EQ(made.err.substr(made.err.rfind("advert:")), "advert: make interrupted; nothing was written\n") << made.err;
    EXPECT_EQ(names_in(folder.path), before) << "something was written or left behind";
}

}  // namespace

// The advert file: what it refuses (the file, the line and the key named),
// and that --advert plays as the same options would.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/advert_file.h"
#include "app_support.h"
#include "png_reader.h"

namespace {

using namespace app_test;

// Each fault of a file named where it is: "FILE:LINE: [TABLE] KEY: why",
// one line, status 2, nothing written.
TEST(AdvertFile, FaultsNameTheFileTheLineAndTheKey) {
    // One folder serves all the cases, and a.toml is written anew for each.
    Folder folder;
    const struct {
        std::string text;
        // The start of the message, without the program's name. Where the text stops early, as in
        // "a.toml:1:" for the unclosed table, the rest of the wording is left open.
        std::string says;
    } cases[] = {
        {"[advert]\nlogo = 3\n", "a.toml:2: [advert] logo: a file name in quotes is expected"},
        {"[advert]\nlogo = \"\"\n", "a.toml:2: [advert] logo: a file name is expected"},
        {"[advert]\n\ncolour = \"x\"\n", "a.toml:3: [advert] colour: no such key; [advert] has logo"},
        {"[adverts]\n", "a.toml:1: adverts: no such table"},
        {"advert = 1\n", "a.toml:1: advert: a table, [advert], is expected"},
        {"[advert\n", "a.toml:1:"},
        {"[advert]\nend_after = 1.5\n", "a.toml:2: [advert] end_after: a whole number is expected"},
        {"[advert]\nend_after = 0\n", "a.toml:2: [advert] end_after: 0 is out of range; a whole number of seconds from 1 to 3600"},
        {"[advert]\nfit_logo = \"yes\"\n", "a.toml:2: [advert] fit_logo: true or false is expected"},
        {"[advert]\nline_colours = \"00ff00\"\n", "a.toml:2: [advert] line_colours: "},
        {"[advert]\nboards_encoding = \"latin1\"\n", "a.toml:2: [advert] boards_encoding: latin1 is not one of utf-8, cp437"},
        {"[advert]\nlines = [\"one\", \"two\"]\n", "a.toml:2: [advert] lines: seven lines in quotes are expected"},
        {"[advert]\nlines = [\"1\", \"2\", \"3\", \"4\", \"5\", \"6\", 7]\n", "a.toml:2: [advert] lines: a text in quotes is expected"},
        {"[advert]\nboards = \"b.txt\"\nlines = [\"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\"]\n",
         "a.toml:3: [advert] lines: give boards or lines, not both"},
        {"[advert]\nlines = [\"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"a line much longer than twenty-five\"]\n",
         "a.toml:2: [advert] lines:7:"},
        {"[make]\nrecord = \"show.avi\"\n", "a.toml:2: [make] record: show.avi does not end in .gif, .mp4 or .webm"},
        {"[make]\nscreenshots = [{ file = \"a.png\" }]\n", "a.toml:2: [make] screenshots: each is { file"},
        {"[make]\nscreenshots = [{ file = \"a.png\", at = -1 }]\n", "a.toml:2: [make] screenshots: -1 is out of range"},
        {"[make]\nlength = \"long\"\n", "a.toml:2: [make] length: a number is expected"},
        {"[make]\ndvd = \"x\"\n", "a.toml:2: [make] dvd: no such key; [make] has dos"},
    };
    for (const auto& c : cases) {
        write_text(folder.path / "a.toml", c.text);
        // Taken after a.toml is written and before the run, so any name that appears later is the
        // program's doing.
        const std::set<std::string> before = names_in(folder.path);
        const Ran ran = run_advert(folder, "make a.toml");
        EXPECT_EQ(ran.status, 2) << c.text << ran.err;
        // Exactly one newline means that the program stops at one fault and adds no usage text or
        // second message.
        EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << c.text << ran.err;
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(ran.err.rfind("advert: " + c.says, 0), 0u) << c.text << ran.err;
        EXPECT_EQ(names_in(folder.path), before) << c.text;
    }
}

// Paths are the file's folder's, and the keys become the options' values.
TEST(AdvertFile, KeysBecomeTheOptionsWithPathsFromTheFilesFolder) {
    Folder folder;
    // The file lies one folder below the test's own, so a path resolved from the wrong folder
    // would lack "mine" and fail the comparison.
    fs::create_directories(folder.path / "mine");
    write_text(folder.path / "mine" / "a.toml",
               "[advert]\nlogo = \"art/logo.png\"\nfit_logo = true\nboards = \"/abs/b.txt\"\nend_after = 30\n"
               "[make]\nrecord = [\"a.gif\", \"b.mp4\"]\nlength = 12.5\n"
               "screenshots = [{ file = \"z.png\", at = 1.5 }]\n");
    // Reads the file directly, without running the program, so the entries are seen before any
    // option is acted on.
    const app::AdvertFile file = app::read_advert_file(folder.file("mine/a.toml"));
    std::vector<std::string> advert;
    for (const app::AdvertEntry& entry : file.advert) {
        // Joins option and value into one string for comparing. A switch has no value: fit_logo =
        // true becomes "--fit-logo=" with nothing after the sign.
        advert.push_back(entry.option + "=" + entry.text);
    }
    const std::string mine = folder.file("mine");
    // Sorted because the order of the entries is not what is checked here; the expected list is in
    // sorted order as well.
    std::sort(advert.begin(), advert.end());
    // The relative logo gets the file's folder in front, while the absolute boards path stays as
    // written.
    EXPECT_EQ(advert, (std::vector<std::string>{"--boards=/abs/b.txt", "--end-after=30", "--fit-logo=",
                                                "--logo=" + mine + "/art/logo.png"}));
    std::vector<std::string> make;
    for (const app::AdvertEntry& entry : file.make) {
        make.push_back(entry.option + "=" + entry.text);
    }
    std::sort(make.begin(), make.end());
    // A list gives one entry for each element, hence two of --record. A screenshot's table splits
    // into --screenshot and --at, and only its file name gets the folder in front; numbers keep
    // their form, 12.5 and 1.5.
    EXPECT_EQ(make, (std::vector<std::string>{"--at=1.5", "--length=12.5", "--record=" + mine + "/a.gif",
                                              "--record=" + mine + "/b.mp4", "--screenshot=" + mine + "/z.png"}));
}

// --advert plays as the options of its keys; an option beside it wins.
TEST(AdvertFile, AdvertPlaysAsTheSameOptionsAndTheCommandLineWins) {
    Folder folder;
    const std::string examples = ADVERT_EXAMPLES;
    // The examples' path is pasted into a quoted TOML string, so it must hold no quote or
    // backslash.
    write_text(folder.path / "a.toml", "[advert]\nlogo = \"" + examples + "/logo.png\"\nboards = \"" + examples +
                                           "/boards.txt\"\nline_colours = \"ffff00,402000\"\nend_after = 9\n");
    // The line colours are left out here, because each case below adds the ones it expects to win.
    const std::string options = "--logo " + examples + "/logo.png --boards " + examples + "/boards.txt --end-after 9";
    const struct {
        std::string with_file;
        std::string with_options;
    } cases[] = {
        {"--advert a.toml", options + " --line-colours ffff00,402000"},
        {"--advert a.toml --line-colours 00ffff,002040", options + " --line-colours 00ffff,002040"},
    };
    for (const auto& c : cases) {
        // Both runs must succeed before the pictures are compared, or a picture left by the
        // previous case could stand in for a new one.
        ASSERT_EQ(run_advert(folder, c.with_file + " --screenshot f.png --at 5").status, 0) << c.with_file;
        ASSERT_EQ(run_advert(folder, c.with_options + " --screenshot o.png --at 5").status, 0) << c.with_options;
        // The whole files are compared, so this also relies on equal pictures being written as
        // equal bytes.
        EXPECT_EQ(bytes_of(folder.path / "f.png"), bytes_of(folder.path / "o.png")) << c.with_file;
    }
    ASSERT_EQ(run_advert(folder, options + " --line-colours 00ff00,044c00 --screenshot green.png --at 5").status, 0);
    // f.png is now the second case's, with colours 00ffff,002040. Only the line colours differ
    // between the two runs, so equal files would mean that the comparisons above prove nothing
    // about colours.
    EXPECT_NE(bytes_of(folder.path / "f.png"), bytes_of(folder.path / "green.png")) << "the colours do nothing";
    // The seven lines in the file itself, as a boards file of them.
    write_text(folder.path / "lines.toml",
               "[advert]\nlines = [\"ONE\", \"TWO\", \"THREE\", \"\", \"FIVE\", \"SIX\", \"SEVEN\"]\n");
    // The empty fourth string corresponds to the blank line, which must count as a line of its own
    // for the seven to match.
    write_text(folder.path / "lines.txt", "ONE\nTWO\nTHREE\n\nFIVE\nSIX\nSEVEN\n");
    ASSERT_EQ(run_advert(folder, "--advert lines.toml --screenshot l1.png --at 5").status, 0);
    ASSERT_EQ(run_advert(folder, "--boards lines.txt --screenshot l2.png --at 5").status, 0);
    EXPECT_EQ(bytes_of(folder.path / "l1.png"), bytes_of(folder.path / "l2.png"));
}

// advert new writes the starter and nothing over anything.
TEST(AdvertNew, WritesTheStarterAndNeverOverAFile) {
    Folder folder;
    const Ran made = run_advert(folder, "new starter");
    ASSERT_EQ(made.status, 0) << made.err;
    // Comparing the whole set also catches any additional file.
    EXPECT_EQ(names_in(folder.path / "starter"), (std::set<std::string>{"advert.toml", "boards.txt", "logo.png"}));
    // Every key is named in the starter.
    const std::string text = bytes_of(folder.path / "starter" / "advert.toml");
    for (const char* key : {"logo", "fit_logo", "boards", "boards_encoding", "lines", "line_colours", "end_after",
                            "dos", "web", "ansi", "record", "length", "screenshots"}) {
        // A plain search of the text rather than a parse, so a key that stands in a comment line
        // counts too.
        EXPECT_NE(text.find(std::string(key) + " ="), std::string::npos) << key;
    }
    // The starter's logo and lines are the show's own: its screen shows
    // the default show's colours pixel for pixel (the logo's colours in
    // entries of their own), and it warns of nothing.
    const Ran own = run_advert(folder, "--logo starter/logo.png --boards starter/boards.txt --screenshot s.png --at 9");
    ASSERT_EQ(own.status, 0);
    // Warnings go to the error output, and a status of 0 alone would not reveal them.
    EXPECT_EQ(own.err, "");
    ASSERT_EQ(run_advert(folder, "--screenshot d.png --at 9").status, 0);
    const test::IndexedPng starter = test::read_indexed_png(folder.file("s.png"));
    const test::IndexedPng shown = test::read_indexed_png(folder.file("d.png"));
    ASSERT_EQ(starter.pixels.size(), shown.pixels.size());
    size_t unlike = 0;
    for (size_t k = 0; k < starter.pixels.size(); ++k) {
        // Pixels are compared by the colour their index leads to, since the same colour may sit in
        // different palette entries in the two pictures. at() throws if an index lies outside its
        // palette.
        const png_color a = starter.palette.at(starter.pixels[k]), b = shown.palette.at(shown.pixels[k]);
        // Counting the differences instead of stopping at the first lets a failure tell how much
        // of the screen is wrong.
        unlike += a.red != b.red || a.green != b.green || a.blue != b.blue ? 1 : 0;
    }
    EXPECT_EQ(unlike, 0u);

    // With one of the three files gone, the second run shows that advert new refuses as a whole
    // and does not fill in what is absent.
    fs::remove(folder.path / "starter" / "boards.txt");
    // Kept from before the second run, to show afterwards that the refusal left the file's
    // contents alone.
    const std::string toml = bytes_of(folder.path / "starter" / "advert.toml");
    const Ran again = run_advert(folder, "new starter");
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err, "advert: new: starter/advert.toml is there already; advert new writes over nothing\n");
    EXPECT_FALSE(fs::exists(folder.path / "starter" / "boards.txt"));
    EXPECT_EQ(bytes_of(folder.path / "starter" / "advert.toml"), toml);
}

}  // namespace

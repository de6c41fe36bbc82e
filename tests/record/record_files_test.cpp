// Where a recording's file goes: any name a file can have, a symbolic link
// (its target is replaced, the link stays), the mode of a file replaced;
// and what goes with a recording: its key presses and screenshots.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "record_support.h"

namespace {

using namespace record_test;

struct NameCase {
    const char* label;
    std::string name;  // as given, relative to the working directory
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

// A name of `bytes` bytes, mostly two-byte characters (é), so that cutting
// it short for a temporary name would split one but for care.
std::string utf8_name(size_t bytes, const std::string& extension) {
    const size_t body = bytes - 1 - extension.size();
    std::string name = "x";
    while (name.size() + 2 <= body) {
        name += "\xC3\xA9";
    }
    name.append(body - name.size(), 'z');
    return name + "." + extension;
}

// Names that other programs read as options, protocols or patterns, and
// names at the length limit, where a temporary suffix would not fit.
std::vector<NameCase> names(const std::string& extension) {
    return {
        {"colon", "12:30." + extension},
        {"date_and_time", "show-2024-01-01T12:30." + extension},
        {"leading_dash", "-x." + extension},
        {"file_protocol", "file:y." + extension},
        {"space_and_percent", "a b%d." + extension},
        {"bytes_241", std::string(240 - extension.size(), 'n') + "." + extension},
        {"bytes_255", std::string(254 - extension.size(), 'n') + "." + extension},
        {"bytes_255_utf8", utf8_name(255, extension)},
    };
}

class GifNames : public testing::TestWithParam<NameCase> {};

TEST_P(GifNames, WriteExactlyThatFile) {
    const NameCase c = GetParam();
    const fs::path dir = scratch_dir(std::string("name-") + c.label);
    Launch launch;
    launch.directory = dir.string();
    const Outcome run = run_advert({"--record=" + c.name, "--length", "2"}, launch);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(tree(dir), std::vector<std::string>{c.name});
    const DecodedGif gif = decode_gif((dir / c.name).string());
    EXPECT_TRUE(gif.ok) << gif.error;
    EXPECT_GT(gif.frames.size(), 10u);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Names, GifNames, testing::ValuesIn(names("gif")),
                         [](const testing::TestParamInfo<NameCase>& param) {
                             return std::string(param.param.label);
                         });

struct LinkCase {
    const char* name;
    // Made in the test's directory before the run: links (name -> target)
    // and files (name, mode); then the recording to `record`.
    std::vector<std::pair<std::string, std::string>> links;
    std::vector<std::pair<std::string, unsigned>> files;
    std::string record;
    std::string written;  // the file that must hold the recording
    unsigned mode;        // its mode afterwards (umask 022)
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

class GifDestination : public testing::TestWithParam<LinkCase> {};

TEST_P(GifDestination, ReplacesWhatTheLinkLeadsToAndKeepsItsMode) {
    const LinkCase c = GetParam();
    const fs::path dir = scratch_dir(std::string("link-") + c.name);
    fs::create_directories(dir / "elsewhere");
    for (const auto& [name, mode] : c.files) {
        std::ofstream(dir / name) << "an earlier recording";
        chmod((dir / name).c_str(), mode);
    }
    for (const auto& [name, target] : c.links) {
        fs::create_symlink(target, dir / name);
    }
    std::vector<std::string> expected = tree(dir);
    if (std::find(expected.begin(), expected.end(), c.written) == expected.end()) {
        expected.push_back(c.written);
        std::sort(expected.begin(), expected.end());
    }
    const mode_t mask = umask(022);
    const Outcome run = run_advert({"--record", (dir / c.record).string(), "--length", "2"});
    umask(mask);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(tree(dir), expected) << "the links stay links, nothing else is left";
    for (const auto& [name, target] : c.links) {
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
        EXPECT_EQ(fs::read_symlink(dir / name), target) << name;
    }
    const DecodedGif gif = decode_gif((dir / c.written).string());
    EXPECT_TRUE(gif.ok) << c.written << ": " << gif.error;
    EXPECT_EQ(mode_of(dir / c.written), c.mode) << std::oct << mode_of(dir / c.written);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GifDestination,
    testing::Values(
        LinkCase{"new_file", {}, {}, "show.gif", "show.gif", 0644},
        LinkCase{"replaced_600", {}, {{"show.gif", 0600}}, "show.gif", "show.gif", 0600},
        LinkCase{"replaced_640", {}, {{"show.gif", 0640}}, "show.gif", "show.gif", 0640},
        LinkCase{"link_to_600",
                 {{"show.gif", "elsewhere/real.gif"}}, {{"elsewhere/real.gif", 0600}},
                 "show.gif", "elsewhere/real.gif", 0600},
        LinkCase{"chain_of_links",
                 {{"a.gif", "b.gif"}, {"b.gif", "elsewhere/real.gif"}},
                 {{"elsewhere/real.gif", 0664}}, "a.gif", "elsewhere/real.gif", 0664},
        LinkCase{"relative_to_the_link",
                 {{"elsewhere/link.gif", "../real.gif"}}, {{"real.gif", 0600}},
                 "elsewhere/link.gif", "real.gif", 0600},
        LinkCase{"dangling_link",
                 {{"show.gif", "elsewhere/new.gif"}}, {}, "show.gif", "elsewhere/new.gif",
                 0644}),
    [](const testing::TestParamInfo<LinkCase>& param) { return std::string(param.param.name); });

// --key-at in a recording takes the place of --length's key press: the
// same file. Screenshots during a recording are those of a headless run
// with the same key press.
TEST(RecordWith, KeyAtIsTheKeyPressAndScreenshotsAreTheHeadlessOnes) {
    const fs::path dir = scratch_dir("record-with");
    const auto at = [&](const char* name) { return (dir / name).string(); };
    ASSERT_EQ(run_advert({"--record", at("length.gif"), "--length", "6"}).status, 0);
    const Outcome keyed = run_advert({"--record", at("key.gif"), "--key-at", "6",
                                      "--screenshot", at("during.png"), "--at", "5",
                                      "--screenshot", at("after.png"), "--at", "9"});
    ASSERT_EQ(keyed.status, 0) << keyed.errors;
    EXPECT_EQ(keyed.errors, "");
    ASSERT_EQ(run_advert({"--headless", "--key-at", "6", "--screenshot", at("h-during.png"),
                          "--at", "5", "--screenshot", at("h-after.png"), "--at", "9"})
                  .status,
              0);
    EXPECT_EQ(read_file(at("key.gif")), read_file(at("length.gif")));
    EXPECT_EQ(read_file(at("during.png")), read_file(at("h-during.png")));
    EXPECT_EQ(read_file(at("after.png")), read_file(at("h-after.png")));
    EXPECT_NE(read_file(at("during.png")), read_file(at("after.png")));
    // A later key press: a longer recording.
    ASSERT_EQ(run_advert({"--record", at("later.gif"), "--key-at", "8"}).status, 0);
    EXPECT_GT(read_file(at("later.gif")).size(), read_file(at("key.gif")).size());
    fs::remove_all(dir);
}

}  // namespace

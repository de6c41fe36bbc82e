/*
 * Turns the TOML text of an advert file into an AdvertFile, where a key becomes the command-line
 * option it stands for. read_advert_file parses the text and hands the two tables to one Reader,
 * which checks the type behind each key and appends to its out member. Ranges are not checked
 * here: an end_after of 99999 goes on as the text "99999", with its place kept for a later
 * message. A wrong key or type throws, so a caller gets a whole result or none. The Reader's path
 * and folder must be set before a table is read.
 */
#include "app/advert_file.h"

#include <toml++/toml.h>

#include <charconv>
#include <filesystem>
#include <sstream>

#include "maker/input_file.h"

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMostBytes = 1 << 20;

// The file's name and the keys' places in it.
struct Reader {
    std::string path;
    // Empty when path names no folder, as with "advert.toml"; file_of then leaves names as they
    // are.
    fs::path folder;
    AdvertFile out;

    // The line is where the value begins, so an element of a list spread over several lines is
    // named by its own line, not the key's.
    std::string place(const toml::node& node, const std::string& table, const std::string& key) const {
        return path + ":" + std::to_string(node.source().begin.line) + ": [" + table + "] " + key;
    }
    // Does not return, so callers may use an optional or a pointer right after the test that leads
    // here.
    [[noreturn]] void fail(const toml::node& node, const std::string& table, const std::string& key,
                           const std::string& why) const {
        throw maker::AdvertFileError(place(node, table, key) + ": " + why);
    }
    // A path as the file gives it, made relative to the file's folder.
    std::string file_of(const toml::node& node, const std::string& table, const std::string& key) const {
        const std::optional<std::string> text = node.value<std::string>();
        if (!text) {
            fail(node, table, key, "a file name in quotes is expected");
        }
        if (text->empty()) {
            fail(node, table, key, "a file name is expected");
        }
        const fs::path given(*text);
        // With the advert file at adverts/mine.toml, "logo.png" becomes "adverts/logo.png", while
        // "/pics/logo.png" stays as it is. Without this, a name would be looked up from the folder
        // the program was started in.
        return given.is_absolute() || folder.empty() ? *text : (folder / given).string();
    }
    std::string text_of(const toml::node& node, const std::string& table, const std::string& key) const {
        const std::optional<std::string> text = node.value_exact<std::string>();
        if (!text) {
            fail(node, table, key, "a text in quotes is expected");
        }
        return *text;
    }
    // A number as its option's text: whole ones as digits, others in the
    // shortest form that reads back the same.
    std::string number_of(const toml::node& node, const std::string& table, const std::string& key,
                          bool whole) const {
        // An integer is tried first even when a fraction is allowed, so at = 26 gives "26". With
        // whole set, 26.0 is refused, as TOML types it as a float.
        if (const std::optional<int64_t> integer = node.value_exact<int64_t>()) {
            return std::to_string(*integer);
        }
        const std::optional<double> real = node.value_exact<double>();
        if (whole || !real) {
            fail(node, table, key, whole ? "a whole number is expected" : "a number is expected");
        }
        // The shortest form of a double takes at most 24 characters, so it fits and the error code
        // needs no test. to_chars writes no closing zero, hence the string is built from two
        // pointers.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *real);
        return std::string(buffer, result.ptr);
    }
    // The place is worked out now, while the node exists: the parsed tree is gone once
    // read_advert_file returns.
    void add(std::vector<AdvertEntry>& to, const char* option, std::string text, const toml::node& node,
             const std::string& table, const std::string& key) {
        to.push_back({option, std::move(text), place(node, table, key)});
    }

    void read_lines(const toml::node& node) {
        const toml::array* lines = node.as_array();
        if (lines == nullptr || lines->size() != 7) {
            fail(node, "advert", "lines", "seven lines in quotes are expected, as [\"...\", ...]");
        }
        std::string text;
        for (const toml::node& line : *lines) {
            const std::string one = text_of(line, "advert", "lines");
            // A quoted TOML string can hold a line break as an escape. Once joined below, such a
            // line would count as two and shift those after it.
            if (one.find_first_of("\r\n") != std::string::npos) {
                fail(line, "advert", "lines", "a line has no line break in it");
            }
            // The strings become one text with a break after each, which parse_boards takes. An
            // empty string gives an empty line and so keeps its place among the seven.
            text += one + '\n';
        }
        out.lines_place = place(node, "advert", "lines");
        out.lines = maker::parse_boards(text, out.lines_place);
    }

    void read_advert(const toml::table& table) {
        // toml++ keeps a table sorted by key, so entries come in the order of the names, not of
        // the file: boards before end_after before logo. The parser refuses a key given twice, so
        // a branch runs at most once per table.
        for (const auto& [name, node] : table) {
            const std::string key(name.str());
            if (key == "logo") {
                add(out.advert, "--logo", file_of(node, "advert", key), node, "advert", key);
            } else if (key == "boards") {
                add(out.advert, "--boards", file_of(node, "advert", key), node, "advert", key);
            } else if (key == "fit_logo") {
                const std::optional<bool> fit = node.value_exact<bool>();
                if (!fit) {
                    fail(node, "advert", key, "true or false is expected");
                }
                // A flag has no text and no opposite, so false adds no entry and means the same as
                // leaving the key out.
                if (*fit) {
                    add(out.advert, "--fit-logo", "", node, "advert", key);
                }
            } else if (key == "boards_encoding") {
                add(out.advert, "--boards-encoding", text_of(node, "advert", key), node, "advert", key);
            } else if (key == "line_colours") {
                add(out.advert, "--line-colours", text_of(node, "advert", key), node, "advert", key);
            } else if (key == "end_after") {
                add(out.advert, "--end-after", number_of(node, "advert", key, true), node, "advert", key);
            } else if (key == "lines") {
                read_lines(node);
            } else {
                fail(node, "advert", key,
                     "no such key; [advert] has logo, fit_logo, boards, boards_encoding, lines, "
                     "line_colours and end_after");
            }
        }
        // Tested after the loop, when out.lines is settled whatever the order of the keys. It is
        // set only by the lines key, so get("lines") is not null here.
        if (out.lines && table.contains("boards")) {
            fail(*table.get("lines"), "advert", "lines", "give boards or lines, not both");
        }
    }

    void read_screenshots(const toml::node& node) {
        const toml::array* shots = node.as_array();
        if (shots == nullptr) {
            fail(node, "make", "screenshots", "a list of { file = \"...\", at = SECONDS } is expected");
        }
        for (const toml::node& shot : *shots) {
            const toml::table* entry = shot.as_table();
            // Both keys present and a size of two leave no room for a third, so a stray extra key
            // is refused too.
            if (entry == nullptr || !entry->contains("file") || !entry->contains("at") || entry->size() != 2) {
                fail(shot, "make", "screenshots", "each is { file = \"...\", at = SECONDS }");
            }
            // One --screenshot, then one --at, for each picture, so the nth of one belongs to the
            // nth of the other. The starter file's list gives zoom.png, 1.5, fireworks.png, 26 in
            // that order.
            add(out.make, "--screenshot", file_of(*entry->get("file"), "make", "screenshots"), shot, "make",
                "screenshots");
            add(out.make, "--at", number_of(*entry->get("at"), "make", "screenshots", false), shot, "make",
                "screenshots");
        }
    }

    void read_make(const toml::table& table) {
        const struct {
            const char* key;
            const char* option;
        } outputs[] = {{"dos", "--write-dos"}, {"web", "--write-web"}, {"ansi", "--write-ansi"}};
        for (const auto& [name, node] : table) {
            const std::string key(name.str());
            // A continue in the inner loop would go on to the next output, not the next key, so
            // this flag carries the match out of it.
            bool known = false;
            for (const auto& output : outputs) {
                if (key == output.key) {
                    add(out.make, output.option, file_of(node, "make", key), node, "make", key);
                    known = true;
                }
            }
            if (known) {
                continue;
            }
            if (key == "record") {
                // Takes one name or a list: each name gives its own --record entry with its own
                // line, and an empty list gives none.
                if (const toml::array* files = node.as_array()) {
                    for (const toml::node& file : *files) {
                        add(out.make, "--record", file_of(file, "make", key), file, "make", key);
                    }
                } else {
                    add(out.make, "--record", file_of(node, "make", key), node, "make", key);
                }
            } else if (key == "length") {
                add(out.make, "--length", number_of(node, "make", key, false), node, "make", key);
            } else if (key == "screenshots") {
                read_screenshots(node);
            } else {
                fail(node, "make", key,
                     "no such key; [make] has dos, web, ansi, record, length and screenshots");
            }
        }
    }
};

}  // namespace

AdvertFile read_advert_file(const std::string& path) {
    Reader reader;
    reader.path = path;
    reader.folder = fs::path(path).parent_path();
    const std::string text =
        maker::read_input_file(path, kMostBytes, "an advert file is a TOML text file",
                               "no advert file is that long");
    toml::table root;
    try {
        root = toml::parse(text, path);
    } catch (const toml::parse_error& error) {
        const toml::source_position at = error.source().begin;
        throw maker::AdvertFileError(path + ":" + std::to_string(at.line) + ":" +
                                     std::to_string(at.column) + ": " + std::string(error.description()));
    }
    for (const auto& [name, node] : root) {
        const std::string key(name.str());
        const toml::table* table = node.as_table();
        if (key != "advert" && key != "make") {
            throw maker::AdvertFileError(path + ":" + std::to_string(node.source().begin.line) + ": " + key +
                                         ": no such table; an advert file has [advert] and [make]");
        }
        if (table == nullptr) {
            throw maker::AdvertFileError(path + ":" + std::to_string(node.source().begin.line) + ": " + key +
                                         ": a table, [" + key + "], is expected");
        }
        if (key == "advert") {
            reader.read_advert(*table);
        } else {
            reader.read_make(*table);
        }
    }
    // out is a member, not a local variable of its own, so without std::move it would be copied on
    // return.
    return std::move(reader.out);
}

std::string starter_advert_file() {
    // The keys without a # must be ones that read_advert and read_make accept together: lines
    // stays commented out because boards is given. The raw string ends at the first closing
    // bracket followed by a quote, so the text must not contain that pair.
    return R"(# Your advert. advert make writes every output of [make]; advert --advert
# advert.toml plays it in any run (the window, --terminal, --record, ...),
# an option given beside it winning. Paths are relative to this file's folder.

[advert]
# The logo: a PNG with a transparent or black background. Without it, the
# show's own. fit_logo = true scales a larger one down instead of refusing it.
logo = "logo.png"
# fit_logo = false
# The seven board lines: a text file of seven lines of at most 25
# characters (boards_encoding = "cp437" for a DOS text file), or the lines
# here instead of boards:
# lines = ["one", "two", "three", "four", "five", "six", "seven"]
boards = "boards.txt"
# boards_encoding = "utf-8"
# The lines' gradient, top and bottom colour (RRGGBB,RRGGBB); by default
# the show's green, 00ff00 to 044c00.
# line_colours = "00ff00,044c00"
# End the fireworks this many seconds after the start, as a key would
# (1 to 3600); without it, the show waits for a key.
end_after = 30

[make]
# The DOS program, the web page's folder and the still ANSI screen.
dos = "ADVERT.COM"
web = "web"
ansi = "ADVERT.ANS"
# Recordings (.gif, .mp4, .webm) of length seconds until the key press
# (without length, end_after ends them).
record = ["advert.gif", "advert.mp4"]
# length = 20
# Pictures of the screen at virtual times.
screenshots = [{ file = "zoom.png", at = 1.5 }, { file = "fireworks.png", at = 26 }]
)";
}

}  // namespace app

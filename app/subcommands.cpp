// advert new DIR and advert make [FILE]: the words before any option.
#include <cstring>
#include <iostream>
#include <string>

#include "app/option_rows.h"
#include "app/parse.h"
#include "app/say.h"

namespace app {

namespace {

int refuse(const std::string& why) {
    say(why + " (see advert --help)");
    return 2;
}

// The [make] keys into the options: each checked as its option is.
void store_make(Options& options, const AdvertFile& file) {
    for (const AdvertEntry& entry : file.make) {
        const OptionRow& row = *row_named(entry.option);
        Value value;
        // A refused value is reported with the entry's place in the advert file, so the user is
        // led to the key and not to an option never typed.
        if (const std::string why = refusal_of(row, entry.text, &value); !why.empty()) {
            throw maker::AdvertFileError(entry.place + ": " + why);
        }
        // Recordings are gathered in a list, as [make] may name several; the other keys use the
        // store of their option's row.
        if (entry.option == "--record") {
            options.make.recordings.push_back(entry.text);
        } else {
            row.store(options, value);
        }
    }
    // The rows' store leaves files and times in two parallel lists. They are paired by index into
    // options.make, then cleared so that the same shots do not also count as --screenshot
    // requests.
    for (size_t k = 0; k < options.screenshots.size(); ++k) {
        options.make.screenshots.push_back({options.screenshots[k].file, options.screenshot_times[k]});
    }
    options.screenshots.clear();
    options.screenshot_times.clear();
}

}  // namespace

// The caller must have seen a first word, since argv[1] is read at once. Options are turned away
// here: an argument that is empty or starts with a dash is refused with status 2.
ParseResult parse_subcommand(int argc, char** argv) {
    const std::string word = argv[1];
    ParseResult result;
    if (word == "new") {
        if (argc != 3 || argv[2][0] == '-' || argv[2][0] == '\0') {
            return {Run::end, {}, refuse("new: name the folder to write the starter advert into: advert new DIR")};
        }
        result.run = Run::create;
        result.options.new_folder = argv[2];
        return result;
    }
    if (argc > 3 || (argc == 3 && (argv[2][0] == '-' || argv[2][0] == '\0'))) {
        return {Run::end, {}, refuse("make: takes one advert file and no options: advert make [FILE]")};
    }
    std::string path = argc == 3 ? argv[2] : "advert.toml";
    std::string program = argv[0];
    std::string option = "--advert";
    // make reads its file through the ordinary parser, as if "--advert PATH" had been typed. The
    // three strings are named variables because the parser takes writable char pointers, which
    // must stay valid during the call.
    char* args[] = {program.data(), option.data(), path.data()};
    AdvertFile file;
    result = parse_command_line(3, args, &file);
    if (result.run == Run::end) {
        return result;
    }
    try {
        store_make(result.options, file);
    } catch (const maker::AdvertFileError& error) {
        say(error.what());
        return {Run::end, {}, 2};
    }
    // Set last, because the parser has already filled in a run of its own for --advert.
    result.run = Run::make;
    return result;
}

}  // namespace app

// advert-preview: pictures of the artwork as the show draws it, written
// only where it is told and never over what it reads:
//   --logo-sheet OUT.png: the logo (the show's own, or --logo FILE.png as
//   advert takes it) at 25, 50, 75 and 100 %, as the zoom leaves it;
//   --font-sheet OUT.png: the 256 glyphs in a 16 × 16 grid and, under them,
//   the seven board lines (the show's own, or --boards FILE's) in their
//   gradient;
//   --terminal-sheet OUT.png: the revealed advert on the VGA screen and as
//   an ANSI and a UTF-8 caller's terminal shows it.
// Its options are rows as advert's are (app/option_rows.h), with advert's
// checks and messages; the sheets are written together or none.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstring>
#include <iostream>
#include <variant>

#include "app/parse.h"
#include "app/preview_sheets.h"
#include "app/terminal_sheet.h"
#include "app/writers.h"
#include "files/atomic_file.h"
#include "files/clash.h"
#include "files/interrupt.h"
#include "files/png_file.h"
#include "files/printable.h"

namespace {

using app::Kind;
using app::OptionRow;

// The text can contain file names and other input, so it goes through printable before it reaches
// the terminal.
void say(const std::string& text) {
    std::cerr << "advert-preview: " << files::printable(text) << '\n';
}

// advert's row of the option, for its kind, its range and its setting.
OptionRow as_advert(const char* name, const char* help) {
    // Copies advert's row, so the kind, range and store function stay the same and only the help
    // and the runs differ. The name must have a row in advert, as the pointer is used without a
    // test. This runs while kRows is initialised, before main.
    OptionRow row = *app::row_named(name);
    row.help = help;
    row.runs = app::kEveryRun;
    return row;
}

// The rows taken from advert bring their own store functions; the preview's own rows have none,
// and store reads their texts by name. The index of a row here is also its index in Given.
const OptionRow kRows[] = {
    as_advert("--advert", "Your advert's file, as advert --advert takes it: its [advert] keys as the\n"
                          "options of the same names; an option given beside it wins"),
    as_advert("--logo", "Your logo, a PNG as advert --logo takes it, in the logo sheet instead of\n"
                        "the show's own; it is read, never written"),
    as_advert("--fit-logo", "Scale a larger logo down to the largest size at its shape, as advert does"),
    as_advert("--boards", "Your board list, as advert --boards takes it, under the font sheet\n"
                          "instead of the show's own; it is read, never written"),
    as_advert("--boards-encoding", "How the boards file is written: utf-8, or cp437"),
    as_advert("--line-colours", "The board lines' gradient, RRGGBB,RRGGBB, as advert takes it"),
    {"--logo-sheet", "OUT.png", "Write the logo at 25, 50, 75 and 100 % of its size to OUT.png", app::kEveryRun, "",
     "", Kind::file},
    {"--font-sheet", "OUT.png", "Write the 256 glyphs and the seven board lines to OUT.png", app::kEveryRun, "", "",
     Kind::file},
    {"--terminal-sheet", "OUT.png",
     "Write the revealed advert as the VGA screen, an ANSI (CP437) caller and a\n"
     "UTF-8 caller see it, in the 8 x 16 font, side by side, to OUT.png",
     app::kEveryRun, "", "", Kind::file},
    {"--scale", "N", "Whole-pixel enlargement of the logo and font sheets, 1 to 8", app::kEveryRun, "", "",
     Kind::whole, 1, 8, "a whole number % is", "", false, [](const app::Options&) { return std::string("3"); }},
};

// The scale of 3 is what applies when --scale is absent, and the --scale row shows the same 3 in
// the help, so both change together.
struct Preview {
    app::Options advert;  // the inputs, as advert keeps them
    std::string logo_sheet, font_sheet, terminal_sheet;
    int scale = 3;
};

// The row's index, or the rows' count for an option the preview has not.
size_t index_of(const char* name) {
    // Unlike advert's lookup, an unknown name is a normal result here, since an advert file may
    // hold keys that the preview does not take. Callers must compare the result with the rows'
    // count before indexing.
    size_t k = 0;
    while (k < std::size(kRows) && std::strcmp(kRows[k].name, name) != 0) {
        ++k;
    }
    return k;
}

const std::vector<std::string>& given_to(const app::Given& given, const char* name) {
    const size_t k = index_of(name);
    if (k == std::size(kRows)) {
        // Reached only when the code asks for a name that kRows lacks; it stops the read past the
        // end of Given.
        throw std::logic_error(std::string(name) + " has no row");
    }
    return given[k];
}

// The advert file's keys for the inputs not given beside it.
std::optional<maker::BoardRows> merge_advert_file(app::Given& given) {
    const std::vector<std::string>& named = given_to(given, "--advert");
    if (named.empty()) {
        return std::nullopt;
    }
    const app::AdvertFile file = app::read_advert_file(named.front());
    for (const app::AdvertEntry& entry : file.advert) {
        const size_t k = index_of(entry.option.c_str());
        if (k == std::size(kRows)) {
            continue;  // the end time draws nothing
        }
        std::vector<std::string>& texts = given[k];
        // A text from the command line stays, and the file's entry is then not even checked.
        if (!texts.empty()) {
            continue;
        }
        // Checks against advert's own row. The preview's copy differs only in help and runs, so an
        // entry gets the same verdict in both programs.
        if (const std::string why = app::refusal_of(*app::row_named(entry.option), entry.text); !why.empty()) {
            throw maker::AdvertFileError(entry.place + ": " + why);
        }
        texts = {entry.text};
    }
    // Returned even when --boards was given; store decides whether the lines are used.
    return file.lines;
}

// Runs on the merged options, so for --fit-logo and --boards-encoding it makes no difference
// whether the logo or the boards file was named on the command line or in the advert file.
void check_rules(const app::Given& given) {
    auto has = [&given](const char* name) { return !given_to(given, name).empty(); };
    if (!has("--logo-sheet") && !has("--font-sheet") && !has("--terminal-sheet")) {
        throw CLI::ValidationError("nothing to write", "name a picture with --logo-sheet OUT.png, --font-sheet "
                                                       "OUT.png or --terminal-sheet OUT.png");
    }
    if (has("--logo") && !has("--logo-sheet") && !has("--terminal-sheet")) {
        throw CLI::ValidationError("--logo", "only for --logo-sheet or --terminal-sheet, which draw it");
    }
    if ((has("--boards") || has("--line-colours")) && !has("--font-sheet") && !has("--terminal-sheet")) {
        // When both options are given, the message names --boards.
        throw CLI::ValidationError(has("--boards") ? "--boards" : "--line-colours",
                                   "only for --font-sheet or --terminal-sheet, which draw the lines");
    }
    if (has("--fit-logo") && !has("--logo")) {
        throw CLI::ValidationError("--fit-logo", "only with --logo, whose picture it scales");
    }
    if (has("--boards-encoding") && !has("--boards")) {
        throw CLI::ValidationError("--boards-encoding", "only with --boards, whose file it says how to read");
    }
}

// Fills the advert settings through the rows' store functions, then picks up the sheets' names and
// the scale, and last compares the files. The texts must have passed their checks before.
Preview store(const app::Given& given, std::optional<maker::BoardRows> lines) {
    Preview preview;
    for (size_t k = 0; k < std::size(kRows); ++k) {
        for (const std::string& text : given[k]) {
            app::Value value;
            // Only the converted value is wanted here; the texts were checked during the parse or
            // the merge.
            app::refusal_of(kRows[k], text, &value);
            if (kRows[k].store != nullptr) {
                kRows[k].store(preview.advert, value);
            }
        }
    }
    // Gives an empty string for an option that was not given, which draw later reads as a sheet
    // that nobody asked for.
    auto last = [&given](const char* name) {
        const std::vector<std::string>& texts = given_to(given, name);
        return texts.empty() ? std::string() : texts.back();
    };
    preview.logo_sheet = last("--logo-sheet");
    preview.font_sheet = last("--font-sheet");
    preview.terminal_sheet = last("--terminal-sheet");
    if (const std::string scale = last("--scale"); !scale.empty()) {
        // The row has already limited the text to 1 to 8, so the result is used without a test. If
        // the row's range grows, these bounds must grow with it: a 9 let through by the row would
        // give no value here.
        preview.scale = static_cast<int>(*app::decimal_integer(scale, 1, 8));
    }
    // A boards file takes precedence over the lines in the advert file, which are then dropped.
    if (preview.advert.advert.source.boards_file.empty()) {
        preview.advert.advert.source.rows = std::move(lines);
    }
    const maker::AdvertSource& source = preview.advert.advert.source;
    std::vector<files::NamedFile> named = {{"--logo", source.logo_file}, {"--boards", source.boards_file},
                                           {"--advert", preview.advert.advert_file}};
    // The first element spells out the pair type for the whole list. The pairs refer to strings
    // inside preview, which outlives the loop.
    for (const auto& [by, file] : {std::pair<const char*, const std::string&>{"--logo-sheet", preview.logo_sheet},
                                   {"--font-sheet", preview.font_sheet},
                                   {"--terminal-sheet", preview.terminal_sheet}}) {
        named.push_back({by, file, true});
    }
    // Options that were not given all have the same empty name, so they are removed before names
    // are compared with each other.
    std::erase_if(named, [](const files::NamedFile& file) { return file.file.empty(); });
    if (const std::string why = files::file_clash(named, "advert-preview"); !why.empty()) {
        const size_t colon = why.find(": ");
        throw CLI::ValidationError(why.substr(0, colon), why.substr(colon + 2));
    }
    return preview;
}

int print_out(const std::string& text) {
    std::cout << text << std::flush;
    if (!std::cout) {
        say(std::string("cannot write to standard output: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

// The command line, or the status to end with at once.
std::variant<Preview, int> parse(int argc, char** argv) {
    CLI::App app("advert-preview: the logo, the font and the callers' view as the show draws them, in\n"
                 "PNG files written only where --logo-sheet, --font-sheet and --terminal-sheet\n"
                 "say (at least one). Numbers are decimal.",
                 "advert-preview");
    app.get_formatter()->column_width(30);
    app.set_version_flag("--version", "advert-preview " ADVERT_VERSION,
                         "Print the program's name and version and exit");
    app::Targets targets;
    // The validators keep references to the rows, which is fine for kRows because it lives as long
    // as the program.
    app::add_rows(app, kRows, targets);
    try {
        app.parse(argc, argv);
        app::Given given = app::given_of(app, kRows, targets);
        // Comes before check_rules, so that inputs from the file count in the rules between
        // options.
        std::optional<maker::BoardRows> lines = merge_advert_file(given);
        check_rules(given);
        return store(given, std::move(lines));
    } catch (const CLI::CallForHelp&) {
        // Help and version derive from ParseError and so must be caught before it. Their status is
        // 0 unless standard output cannot be written.
        return print_out(app.help());
    } catch (const CLI::CallForVersion& version) {
        return print_out(std::string(version.what()) + '\n');
    } catch (const CLI::ParseError& error) {
        say(std::string(error.what()) + " (see advert-preview --help)");
    } catch (const maker::AdvertFileError& error) {
        say(error.what());
    }
    // Both refusals above end here after printing their message.
    return 2;
}

// Builds each requested sheet in memory and writes no file. Errors from reading the inputs pass
// through to main.
std::vector<files::FileBytes> draw(const Preview& preview) {
    const maker::AdvertSource& source = preview.advert.advert.source;
    std::vector<files::FileBytes> sheets;
    if (!preview.logo_sheet.empty()) {
        const maker::Logo logo =
            source.logo_file.empty() ? app::default_logo() : maker::read_logo_png(source.logo_file, source.fit_logo);
        sheets.push_back({preview.logo_sheet, files::screen_png(app::enlarge(app::logo_sheet(logo), preview.scale))});
    }
    if (!preview.font_sheet.empty()) {
        // The order of preference is the boards file, then the advert file's lines, then the
        // show's own list.
        const maker::BoardRows boards = !source.boards_file.empty()
                                            ? maker::read_boards_file(source.boards_file, source.boards_encoding)
                                        : source.rows ? *source.rows
                                                      : app::default_boards();
        sheets.push_back({preview.font_sheet, files::screen_png(app::enlarge(
                                                  app::font_sheet(boards, source.line_colours), preview.scale))});
    }
    if (!preview.terminal_sheet.empty()) {
        // With one input of its own, such as only --line-colours, the whole block is made from the
        // source. Otherwise an empty block is passed, which stands for the show's own advert.
        const bool own = !source.boards_file.empty() || !source.logo_file.empty() || source.line_colours ||
                         source.rows;
        const std::vector<uint8_t> block = own ? maker::advert_block_from_files(source).block : std::vector<uint8_t>();
        // --scale has no effect on this sheet, as it is not passed through enlarge.
        sheets.push_back({preview.terminal_sheet, app::rgb_png(app::terminal_sheet(block))});
    }
    return sheets;
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit (ulimit -f) a write fails with EFBIG and is
    // reported, instead of the signal ending the program with its
    // temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    std::variant<Preview, int> parsed = parse(argc, argv);
    // An int means that the parse has already printed what there was to say, and only the status
    // is left to return.
    if (const int* status = std::get_if<int>(&parsed)) {
        return *status;
    }
    std::vector<files::FileBytes> sheets;
    try {
        // All sheets are finished before the first write, so a bad logo or boards file leaves no
        // picture behind, even if an earlier sheet was drawn.
        sheets = draw(std::get<Preview>(parsed));
    } catch (const maker::AdvertFileError& error) {
        say(error.what());
        // 2 for an error in the advert's inputs, as for a refused option; 1 for other failures.
        return 2;
    } catch (const std::exception& error) {
        say(error.what());
        return 1;
    }
    // Takes the sheets together, so that they are written as one set, and its result is the
    // program's exit status. Its messages go through the preview's say and carry this program's
    // name.
    return app::write_all_or_none(sheets, {}, "interrupted; nothing was written", say);
}

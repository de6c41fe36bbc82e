/*
 * Turns the argument list into a run and its filled Options, or into Run::end with an exit status.
 * CLI11 collects the raw texts in Targets, given_of turns them into one list of texts for each
 * row, and the advert file's keys fill lists that are still empty, so the later checks treat both
 * sources alike. The run is then chosen, options outside it are refused, the rules between options
 * are checked and only then are values stored, because storing relies on checked texts. Refusals
 * travel as exceptions to parse_command_line, which prints them and ends with status 2.
 */
#include "app/options.h"
#include "app/say.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <iostream>
#include <stdexcept>

#include "app/advert_file.h"
#include "app/option_rows.h"
#include "app/parse.h"
#include "files/clash.h"

namespace app {

namespace {

// In seconds. The refusal in check_rules spells 3600 out again in its text, so the two change
// together.
constexpr double kMaxLength = 3600;

// The position found here also indexes Given, which has one entry for each row in the same order.
// A name without a row is a mistake in the program, so it throws logic_error, which
// parse_command_line does not catch.
size_t index_of(const char* name) {
    const OptionRow* row = row_named(name);
    if (row == nullptr) {
        throw std::logic_error(std::string(name) + " has no row");
    }
    return static_cast<size_t>(row - option_rows().data());
}

// Tests the list of texts, not the text: a flag that was given holds one empty string and still
// counts as given.
bool has(const Given& given, const char* name) {
    return !given[index_of(name)].empty();
}

// The advert file's [advert] keys for the options not given beside it.
AdvertFile merge_advert_file(Given& given) {
    const std::vector<std::string>& named = given[index_of("--advert")];
    if (named.empty()) {
        return {};
    }
    AdvertFile file = read_advert_file(named.front());
    for (const AdvertEntry& entry : file.advert) {
        const size_t k = index_of(entry.option.c_str());
        // Because this looks at the current state of the list, an entry for an option that the
        // file has already filled is skipped too, and the first one stays.
        if (!given[k].empty()) {
            continue;  // the command line wins
        }
        // CLI11's validators saw only the command line, so the file's texts are checked here by
        // the same row, with the entry's place in front of the message.
        if (const std::string why = refusal_of(option_rows()[k], entry.text); !why.empty()) {
            throw maker::AdvertFileError(entry.place + ": " + why);
        }
        given[k] = {entry.text};
    }
    return file;
}

// The first match wins, so the order decides mixed command lines: --record with --headless gives
// Run::record, and --write-dos beats both. Whether the losing option is allowed is left to
// refuse_out_of_run.
Run run_of(const Given& given) {
    return has(given, "--write-dos") || has(given, "--write-web") || has(given, "--write-ansi")
               ? Run::write
           : has(given, "--terminal")   ? Run::terminal
           : has(given, "--record")     ? Run::record
           : has(given, "--screenshot") ? Run::screenshots
           : has(given, "--headless")   ? Run::headless
                                        : Run::window;
}

// What the run does, for the refusal of an option it does not take.
std::string what_it_does(Run run, const Given& given) {
    // run_of yields only the five runs named here and Run::write, so the default branch means a
    // writer, and the options given tell which one.
    switch (run) {
        case Run::window:
            return "the show runs in the window";
        case Run::headless:
            return "--headless runs without a window";
        case Run::screenshots:
            return "--screenshot runs without a window";
        case Run::record:
            return "--record runs without a window";
        case Run::terminal:
            return "--terminal plays the show in the terminal";
        default:
            break;
    }
    return has(given, "--write-dos")   ? "--write-dos writes a program and runs no show"
           : has(given, "--write-web") ? "--write-web writes a page and runs no show"
                                       : "--write-ansi writes a still screen and runs no show";
}

// Each option given acts in the run, or is refused: "OPTION: only for
// WHERE, and <what the run does>".
void refuse_out_of_run(Run run, const Given& given) {
    const std::span<const OptionRow> rows = option_rows();
    for (size_t k = 0; k < rows.size(); ++k) {
        // A row's runs are a bit set: kWindow | kRecord is 1 + 8 = 9, and 9 & kHeadless (2) is 0,
        // so that row would be refused in a headless run.
        if (!given[k].empty() && (rows[k].runs & run_bit(run)) == 0) {
            throw CLI::ValidationError(rows[k].name, std::string("only for ") + rows[k].where + ", and " +
                                                         what_it_does(run, given) + rows[k].hint);
        }
    }
}

// The rules between options.
void check_rules(Run run, const Given& given, bool lines_given) {
    // store_all pairs the two lists by index and relies on this equality.
    if (given[index_of("--screenshot")].size() != given[index_of("--at")].size()) {
        throw CLI::ValidationError("--screenshot and --at", "each --screenshot needs its own --at");
    }
    // The 3600 s limit holds only for a recording; in other runs a key time has passed no more
    // than its row's own check.
    if (run == Run::record) {
        for (const std::string& text : given[index_of("--key-at")]) {
            if (!decimal_real(text, 0, kMaxLength)) {
                throw CLI::ValidationError("--key-at", text + " is out of range; a recording ends by 3600 s, so " +
                                                           range_text(0, 3600) + " seconds are expected");
            }
        }
    }
    // How the boards file is read and how the logo is fitted act only on
    // the files they are given beside.
    if (has(given, "--boards-encoding") && !has(given, "--boards")) {
        throw CLI::ValidationError("--boards-encoding", lines_given
                                                            ? "only with --boards: the advert file's lines are UTF-8"
                                                            : "only with --boards, whose file it says how to read");
    }
    // The file's keys are merged by now, so a --logo that comes from the advert file satisfies a
    // --fit-logo on the command line.
    if (has(given, "--fit-logo") && !has(given, "--logo")) {
        throw CLI::ValidationError("--fit-logo", "only with --logo, whose picture it scales");
    }
    if (has(given, "--write-dos") && has(given, "--memory")) {
        throw CLI::ValidationError("--memory",
                                   "not for --write-dos: the DOS program's heap is the memory DOS gives it");
    }
    if (has(given, "--length") && has(given, "--key-at")) {
        throw CLI::ValidationError("--length and --key-at", "both set the key press of a recording; give one");
    }
}

// Calls each row's store once for each text, in the order given. There is no null test, so a row
// that can be given needs a store function.
void store_all(Options& options, const Given& given) {
    const std::span<const OptionRow> rows = option_rows();
    for (size_t k = 0; k < rows.size(); ++k) {
        for (const std::string& text : given[k]) {
            Value value;
            // Called for the converted value only. The result can be dropped because each text has
            // already passed this check, in CLI11's validator or in merge_advert_file.
            refusal_of(rows[k], text, &value);
            rows[k].store(options, value);
        }
    }
    // The first --at belongs to the first --screenshot, and so on, however the two are mixed on
    // the command line: --at 1 --at 2 --screenshot a.png --screenshot b.png takes b.png at 2.
    for (size_t k = 0; k < options.screenshots.size(); ++k) {
        options.screenshots[k].at = options.screenshot_times[k];
    }
    if (!options.screenshots.empty()) {
        options.headless = true;
    }
}

// Refuses two options that write one file (the second would replace the
// first), or a file written over one that is read.
void check_files_named_once(const Options& options) {
    std::vector<files::NamedFile> named;
    // An empty name means the option was not given, and it is left out of the comparison.
    auto add = [&named](const char* by, const std::string& file, bool written) {
        if (!file.empty()) {
            named.push_back({by, file, written});
        }
    };
    add("--boards", options.advert.source.boards_file, false);
    add("--logo", options.advert.source.logo_file, false);
    add("--advert", options.advert_file, false);
    add("--record", options.record.file, true);
    add("--write-dos", options.advert.write_dos, true);
    add("--write-ansi", options.advert.write_ansi, true);
    for (const host::ScreenshotRequest& shot : options.screenshots) {
        add("--screenshot", shot.file, true);
    }
    if (const std::string why = files::file_clash(named, "advert"); !why.empty()) {
        // The clash text has the form "OPTION: reason". ValidationError joins its two arguments
        // with ": " again, so the printed message reads the same.
        const size_t colon = why.find(": ");
        throw CLI::ValidationError(why.substr(0, colon), why.substr(colon + 2));
    }
}

// Prints the text to standard output; a failed write (a full disk,
// /dev/full) is a failure: status 1.
int print_out(const std::string& text) {
    // The flush makes a failed write show in the stream's state here, not after the status has
    // been chosen.
    std::cout << text << std::flush;
    if (!std::cout) {
        std::cerr << "advert: cannot write to standard output: " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}

constexpr const char* kDescription =
        "advert: the BBS advertisement show on an emulated VGA PC.\n"
        "A logo zooms in, seven board lines rise into place and fireworks burst\n"
        "until a key is pressed. Times are virtual: seconds of the emulated PC's\n"
        "clock from the program's start. Numbers are decimal.\n"
        "  advert new DIR     writes a starter advert (advert.toml) into DIR\n"
        "  advert make [FILE] writes every output of FILE's [make] (advert.toml)";

void set_up(CLI::App& app, Targets& targets) {
    app.get_formatter()->column_width(30);
    app.set_version_flag("--version", "advert " ADVERT_VERSION,
                         "Print the program's name and version and exit");
    add_rows(app, option_rows(), targets);
}

}  // namespace

void add_rows(CLI::App& app, std::span<const OptionRow> rows, Targets& targets) {
    // CLI11 keeps references to the elements bound below, so the vectors get their full size
    // first; a later resize could move the elements and leave those references dangling.
    targets.many.resize(rows.size());
    targets.one.resize(rows.size());
    targets.counts.resize(rows.size());
    const Options fresh;
    for (size_t k = 0; k < rows.size(); ++k) {
        const OptionRow& row = rows[k];
        if (row.kind == Kind::flag) {
            app.add_flag(row.name, targets.counts[k], help_of(row));
            continue;
        }
        CLI::Option* option = row.repeatable ? app.add_option(row.name, targets.many[k], help_of(row))
                                             : app.add_option(row.name, targets.one[k], help_of(row));
        option->type_name(row.argument);
        // An empty string tells CLI11 that the text is accepted. The lambda holds a reference to
        // the row, so the rows must outlive the parse.
        option->check(CLI::Validator([&row](std::string& text) { return refusal_of(row, text); }, ""));
        if (!row.repeatable) {
            // Lets a repeated option through CLI11, so that given_of can refuse it by its count
            // with its own message.
            option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        }
        if (row.shown_default != nullptr) {
            option->default_str(row.shown_default(fresh));
        }
    }
}

Given given_of(const CLI::App& app, std::span<const OptionRow> rows, const Targets& targets) {
    Given given(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        const size_t count = app.count(rows[k].name);
        // Two --speed options give a count of 2 and are refused, while a flag may be repeated and
        // still yields a single empty text.
        if (!rows[k].repeatable && rows[k].kind != Kind::flag && count > 1) {
            throw CLI::ValidationError(rows[k].name, "given twice; give it once");
        }
        if (rows[k].repeatable) {
            given[k] = targets.many[k];
        } else if (count > 0) {
            given[k] = {rows[k].kind == Kind::flag ? std::string() : targets.one[k]};
        }
    }
    return given;
}

ParseResult parse_options(int argc, char** argv) {
    // Only the first argument is looked at, so these words are subcommands there and nowhere else.
    if (argc >= 2 && (std::strcmp(argv[1], "new") == 0 || std::strcmp(argv[1], "make") == 0)) {
        return parse_subcommand(argc, argv);
    }
    AdvertFile file;
    return parse_command_line(argc, argv, &file);
}

// The command line as the options' rows read it; `file` gets the advert
// file's keys, for advert make.
ParseResult parse_command_line(int argc, char** argv, AdvertFile* file) {
    Targets targets;
    CLI::App app(kDescription, "advert");
    set_up(app, targets);
    ParseResult result;
    try {
        app.parse(argc, argv);
        Given given = given_of(app, option_rows(), targets);
        *file = merge_advert_file(given);
        // Chosen after the merge, so that the run and the checks below see the complete set of
        // options.
        result.run = run_of(given);
        refuse_out_of_run(result.run, given);
        check_rules(result.run, given, file->lines.has_value());
        store_all(result.options, given);
        result.options.advert.source.rows = file->lines;
        check_files_named_once(result.options);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp and CallForVersion derive from ParseError, so their handlers must stand
        // before its handler, or --help would end as a refusal with status 2.
        return {Run::end, {}, print_out(app.help())};
    } catch (const CLI::CallForVersion& version) {
        return {Run::end, {}, print_out(std::string(version.what()) + '\n')};
    } catch (const CLI::ParseError& error) {
        say(std::string(error.what()) + " (see advert --help)");
        // A fresh result is returned, so options that were half filled before the refusal never
        // reach the caller.
        return {Run::end, {}, 2};
    } catch (const maker::AdvertFileError& error) {
        say(error.what());
        return {Run::end, {}, 2};
    }
    return result;
}

}  // namespace app

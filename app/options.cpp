#include "app/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <type_traits>

#include "assets/advert_data.h"
#include "files/atomic_file.h"
#include "maker/logo_png.h"

namespace app {

namespace {

constexpr int64_t kMaxHeap = 640 * 1024;
constexpr int64_t kMaxSeconds = 1000000;
constexpr int64_t kMaxLength = 3600;
constexpr int64_t kMaxBaud = 100000000;

// The text without one leading '+', which std::from_chars does not take.
std::string_view unsigned_part(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return {};  // "+-5" is no number
        }
    }
    return text;
}

bool looks_hexadecimal(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    return text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

enum class Reading { ok, out_of_range, not_whole, not_decimal, not_a_number };

template <typename Number>
Reading read_decimal(std::string_view text, Number low, Number high, Number& value) {
    const std::string_view digits = unsigned_part(text);
    const char* const first = digits.data();
    const char* const last = first + digits.size();
    std::from_chars_result result{};
    if constexpr (std::is_integral_v<Number>) {
        result = std::from_chars(first, last, value, 10);
    } else {
        result = std::from_chars(first, last, value, std::chars_format::general);
    }
    const bool whole_text = !digits.empty() && result.ptr == last;
    if (looks_hexadecimal(text)) {
        return Reading::not_decimal;
    }
    if (whole_text && result.ec == std::errc::result_out_of_range) {
        return Reading::out_of_range;
    }
    if (!whole_text || result.ec != std::errc()) {
        if constexpr (std::is_integral_v<Number>) {
            double real = 0;
            if (read_decimal(text, -HUGE_VAL, HUGE_VAL, real) == Reading::ok) {
                return Reading::not_whole;
            }
        }
        return Reading::not_a_number;
    }
    if constexpr (!std::is_integral_v<Number>) {
        if (std::isnan(value)) {
            return Reading::not_a_number;
        }
    }
    return value < low || value > high ? Reading::out_of_range : Reading::ok;
}

// A check for a decimal number from low to high; `expected` says what is
// expected ("cycles per millisecond from 100 to 10000000 are").
template <typename Number>
CLI::Validator number_check(Number low, Number high, const std::string& expected) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            Number value{};
            switch (read_decimal(text, low, high, value)) {
                case Reading::ok:
                    return std::string();
                case Reading::out_of_range:
                    return text + " is out of range; " + expected + " expected";
                case Reading::not_whole:
                    return text + " is not a whole number; " + expected + " expected";
                case Reading::not_decimal:
                    return text + " is not a decimal number; " + expected + " expected";
                case Reading::not_a_number:
                    break;
            }
            return text + " is not a number; " + expected + " expected";
        },
        "");
}

std::string range_text(int64_t low, int64_t high) {
    return "from " + std::to_string(low) + " to " + std::to_string(high);
}

CLI::Validator seconds_check(int64_t high) {
    return number_check(0.0, static_cast<double>(high), "seconds " + range_text(0, high) + " are");
}

CLI::Validator file_name_check(bool recording) {
    return CLI::Validator(
        [recording](std::string& value) -> std::string {
            if (value.empty()) {
                return "a file name is expected";
            }
            if (recording && !host::record_format_of(value)) {
                return value + " does not end in .gif, .mp4 or .webm";
            }
            return std::string();
        },
        "");
}

CLI::Validator line_colours_check() {
    return CLI::Validator(
        [](std::string& value) -> std::string { return maker::parse_line_colours(value).error; },
        "");
}

// The largest logo, as --help says it: its pixels in all and the largest
// sizes of three shapes.
std::string logo_limit_text() {
    const uint32_t most = maker::largest_logo_pixels();
    auto widest = [most](uint32_t height) {
        return std::to_string(std::min<uint32_t>(advert::kLogoMaxWidth, most / height)) + " x " +
               std::to_string(height);
    };
    return "of at most " + std::to_string(most) + " pixels within 320 x 74\n(" + widest(74) +
           ", " + widest(60) + ", " + widest(most / advert::kLogoMaxWidth) + ")";
}

// The ways a run goes, by what it is asked to make.
enum Run : unsigned {
    kWindow = 1u << 0,       // the show in a window: no option asks for it
    kHeadless = 1u << 1,     // --headless
    kScreenshots = 1u << 2,  // --screenshot, which runs without a window
    kRecord = 1u << 3,       // --record
    kTerminal = 1u << 4,     // --terminal: the show played in the terminal
    kWrite = 1u << 5,        // --write-dos, --write-web, --write-ansi: files made, no show run here
};
constexpr unsigned kShowRuns = kWindow | kHeadless | kScreenshots | kRecord;
constexpr unsigned kPlays = kShowRuns | kTerminal;
constexpr unsigned kEveryRun = kPlays | kWrite;

// Which runs each option acts in. Anywhere else it would do nothing, and is
// refused in one line: "OPTION: only for WHERE, and <what the run does>".
// Every option has its row (a new one without is a programming error, found
// at the first parse).
struct Acts {
    const char* option;
    unsigned runs;
    const char* where;
    const char* hint = "";
};
const Acts kWhereOptionsAct[] = {
    {"--screenshot", kShowRuns, "a show that runs here outside the terminal"},
    {"--at", kShowRuns, "a show that runs here outside the terminal"},
    {"--key-at", kPlays, "a show that runs here"},
    {"--machine", kPlays, "a show that runs here"},
    // The web page carries the heap it is given; --write-dos refuses it
    // below (the DOS program's heap is what DOS gives it).
    {"--memory", kEveryRun, ""},
    {"--speed", kPlays, "a show that runs here"},
    {"--headless", kHeadless | kScreenshots | kRecord, "a show that runs here outside the terminal"},
    {"--fullscreen", kWindow, "the window"},
    {"--scale", kWindow, "the window"},
    {"--square-pixels", kWindow | kRecord, "the window or a recording"},
    {"--record", kShowRuns, "a show that runs here outside the terminal"},
    {"--length", kRecord, "--record", " (elsewhere a key press is --key-at SECONDS)"},
    {"--boards", kEveryRun, ""},
    {"--boards-encoding", kEveryRun, ""},
    {"--logo", kEveryRun, ""},
    {"--fit-logo", kEveryRun, ""},
    {"--line-colours", kEveryRun, ""},
    {"--end-after", kEveryRun, ""},
    {"--write-dos", kWrite, ""},
    {"--write-web", kWrite, ""},
    {"--write-ansi", kWrite, ""},
    {"--terminal", kTerminal, "the terminal"},
    {"--terminal-type", kTerminal, "--terminal"},
    {"--baud", kTerminal, "--terminal"},
    {"--door32", kTerminal, "--terminal"},
};

const Acts* row_of(const std::string& option) {
    for (const Acts& row : kWhereOptionsAct) {
        if (option == row.option) {
            return &row;
        }
    }
    return nullptr;
}

// What the run does, for the refusal of an option it does not take.
std::string what_it_does(Run run, const CLI::App& app) {
    switch (run) {
        case kWindow:
            return "the show runs in the window";
        case kHeadless:
            return "--headless runs without a window";
        case kScreenshots:
            return "--screenshot runs without a window";
        case kRecord:
            return "--record runs without a window";
        case kTerminal:
            return "--terminal plays the show in the terminal";
        case kWrite:
            break;
    }
    return app.count("--write-dos") > 0   ? "--write-dos writes a program and runs no show"
           : app.count("--write-web") > 0 ? "--write-web writes a page and runs no show"
                                          : "--write-ansi writes a still screen and runs no show";
}

// Refuses two options that write one file (the second would replace the
// first), or a file written over one that is read.
void check_files_named_once(const Options& options, const std::vector<std::string>& screenshots) {
    struct Named {
        const char* option;
        std::string file;
        bool written;
    };
    std::vector<Named> named;
    const std::pair<const char*, const std::string&> read[] = {
        {"--boards", options.advert.source.boards_file}, {"--logo", options.advert.source.logo_file}};
    for (const auto& [option, file] : read) {
        if (!file.empty()) {
            named.push_back({option, file, false});
        }
    }
    if (!options.record.file.empty()) {
        named.push_back({"--record", options.record.file, true});
    }
    if (!options.advert.write_dos.empty()) {
        named.push_back({"--write-dos", options.advert.write_dos, true});
    }
    if (!options.advert.write_ansi.empty()) {
        named.push_back({"--write-ansi", options.advert.write_ansi, true});
    }
    for (const std::string& file : screenshots) {
        named.push_back({"--screenshot", file, true});
    }
    for (size_t k = 0; k < named.size(); ++k) {
        const std::string name = files::one_name(named[k].file);
        for (size_t j = 0; j < k && !name.empty(); ++j) {
            if (!named[k].written && !named[j].written) {
                continue;
            }
            if (files::one_name(named[j].file) != name) {
                continue;
            }
            if (named[j].written) {
                throw CLI::ValidationError(
                    named[k].option, named[k].file + " is named twice (by " + named[j].option +
                                         " too), and the second file would replace the first");
            }
            throw CLI::ValidationError(named[k].option,
                                       named[k].file + " is the " + named[j].option +
                                           " file; advert never writes over what it reads");
        }
    }
}

}  // namespace

std::optional<int64_t> decimal_integer(std::string_view text, int64_t low, int64_t high) {
    int64_t value = 0;
    return read_decimal(text, low, high, value) == Reading::ok ? std::optional(value)
                                                               : std::nullopt;
}

std::optional<double> decimal_real(std::string_view text, double low, double high) {
    double value = 0;
    return read_decimal(text, low, high, value) == Reading::ok ? std::optional(value)
                                                               : std::nullopt;
}

ParseResult parse_options(int argc, char** argv) {
    CLI::App app(
        "advert: the BBS advertisement show on an emulated VGA PC.\n"
        "A logo zooms in, seven board lines rise into place and fireworks burst\n"
        "until a key is pressed. Times are virtual: seconds of the emulated PC's\n"
        "clock from the program's start. Numbers are decimal.",
        "advert");
    app.get_formatter()->column_width(30);
    app.set_version_flag("--version", "advert " ADVERT_VERSION,
                         "Print the program's name and version and exit");

    Options options;
    std::vector<std::string> files;
    std::vector<std::string> times;
    std::vector<std::string> key_times;
    std::string machine = "vga";
    std::string memory = std::to_string(options.show.machine.heap_capacity);
    std::string speed = std::to_string(options.show.machine.cycles_per_ms);
    std::string scale;
    std::string length = "20";
    std::string terminal_type;
    std::string baud;
    std::string encoding = "utf-8";
    std::string line_colours;
    std::string end_after;

    app.add_option("--screenshot", files,
                   "Write an indexed PNG of the screen to FILE (repeatable; pairs with --at)")
        ->type_name("FILE")
        ->check(file_name_check(false));
    app.add_option("--at", times, "Virtual time of the matching --screenshot, 0 to 1000000")
        ->type_name("SECONDS")
        ->check(seconds_check(kMaxSeconds));
    app.add_option("--key-at", key_times,
                   "Press a key at this virtual time (repeatable), 0 to 1000000. With\n"
                   "screenshots and no key time, a key is pressed right after the last\n"
                   "screenshot; in a recording, instead of the one at --length")
        ->type_name("SECONDS")
        ->check(seconds_check(kMaxSeconds));
    app.add_option("--machine", machine, "The display adapter: vga, or ega (no VGA BIOS)")
        ->check(CLI::IsMember({"vga", "ega"}))
        ->capture_default_str();
    app.add_option("--memory", memory,
                   "Heap capacity of the emulated runtime in bytes, 0 to 655360")
        ->type_name("BYTES")
        ->check(number_check<int64_t>(0, kMaxHeap, "a whole number of bytes " +
                                                    range_text(0, kMaxHeap) + " is"))
        ->capture_default_str();
    app.add_option("--speed", speed,
                   "Virtual CPU speed in cycles per millisecond (100 to 10000000), as\n"
                   "DOSBox's cycles=fixed N: the show is charged its own instructions,\n"
                   "about a cycle each, so this sets the pace of the whole show")
        ->type_name("CYCLES")
        ->check(number_check<int64_t>(100, 10000000,
                             "cycles per millisecond " + range_text(100, 10000000) + " are"))
        ->capture_default_str();
    app.add_flag("--fullscreen", options.window.fullscreen, "Open the window full screen");
    app.add_option("--scale", scale,
                   "Integer prescale N, 1 to 16, of the picture before smoothing to the\n"
                   "window size; the window opens at 320N x 240N. By default the largest\n"
                   "that fits the window (3 in the 960 x 720 window it opens with)")
        ->type_name("N")
        ->check(number_check<int64_t>(1, 16, "a whole number " + range_text(1, 16) + " is"))
        ->default_str("fit");
    app.add_flag("--square-pixels", options.window.square_pixels,
                 "Show 320 x 200 with square pixels instead of the VGA monitor's 4:3\n"
                 "(a recording: a GIF of 320 x 200, not 320 x 240; a video that\n"
                 "players show at 8:5)");
    app.add_option("--record", options.record.file,
                   "Record the show to FILE (.gif, .mp4 or .webm) without a window")
        ->type_name("FILE")
        ->check(file_name_check(true));
    app.add_option("--length", length,
                   "Virtual seconds of a recording until its key press, 0 to 3600")
        ->type_name("SECONDS")
        ->check(seconds_check(kMaxLength))
        ->capture_default_str();
    maker::AdvertSource& source = options.advert.source;
    app.add_option("--boards", source.boards_file,
                   "Your board list: a text file of seven lines, each at most 25\n"
                   "characters of code page 437 (spaces at a line's end do not count;\n"
                   "a blank line is a row of spaces)")
        ->type_name("FILE")
        ->check(file_name_check(false));
    app.add_option("--boards-encoding", encoding,
                   "How the boards file is written: utf-8, or cp437 (code page 437, a\n"
                   "byte a character, as DOS keeps text)")
        ->type_name("ENCODING")
        ->check(CLI::IsMember({"utf-8", "cp437"}))
        ->capture_default_str();
    app.add_option("--logo", source.logo_file,
                   "Your logo: a PNG " + logo_limit_text() + ", which plays on every\n"
                   "target, in its own colours (74 of them; more are reduced to 74)")
        ->type_name("FILE.png")
        ->check(file_name_check(false));
    app.add_flag("--fit-logo", source.fit_logo,
                 "Scale a larger logo down to the largest size at its shape instead of\n"
                 "refusing it");
    app.add_option("--line-colours", line_colours,
                   "The board lines' gradient from its top to its bottom colour, as\n"
                   "RRGGBB,RRGGBB in hexadecimal (default: the green 00ff00 to 044c00)")
        ->type_name("TOP,BOTTOM")
        ->check(line_colours_check());
    app.add_option("--end-after", end_after,
                   "End the fireworks as a key would this many seconds after the\n"
                   "program's start (1 to 3600), on every target; the DOS program and\n"
                   "the web page that --write-dos and --write-web write carry it")
        ->type_name("SECONDS")
        ->check(number_check<int64_t>(1, advert::kMaxEndSeconds,
                                      "a whole number of seconds " +
                                          range_text(1, advert::kMaxEndSeconds) + " is"));
    app.add_option("--write-dos", options.advert.write_dos,
                   "Write a DOS program that shows the advert (with --boards, --logo) and\n"
                   "end; with --write-web or --write-ansi, all are written or none")
        ->type_name("OUT.COM")
        ->check(file_name_check(false));
    app.add_option("--write-web", options.advert.write_web,
                   "Write the web page's folder that plays the advert (with --boards,\n"
                   "--logo) and end; its files are replaced all at once or not at all")
        ->type_name("DIR")
        ->check(file_name_check(false));
    app.add_option("--write-ansi", options.advert.write_ansi,
                   "Write the advert (with --boards, --logo) as a still 80-column CP437\n"
                   "ANSI screen with a SAUCE record, and end")
        ->type_name("FILE.ANS")
        ->check(file_name_check(false));
    app.add_flag("--terminal", options.terminal,
                 "Play the show in the terminal on standard input and output (as a\n"
                 "board's door: the caller's line); any key ends the fireworks");
    app.add_option("--terminal-type", terminal_type,
                   "ansi (CP437, 16 colours), utf8 (256 colours, or 24-bit where\n"
                   "COLORTERM says so) or sixel; by default the terminal is asked")
        ->check(CLI::IsMember({"ansi", "utf8", "sixel"}));
    app.add_option("--baud", baud,
                   "The caller's line speed in bits a second, 300 to 100000000: the show\n"
                   "sends at most a tenth of it in bytes a second, dropping frames; it wins\n"
                   "over --door32's")
        ->type_name("N")
        ->check(number_check<int64_t>(300, kMaxBaud, "bits a second " + range_text(300, kMaxBaud) +
                                                         " are"));
    app.add_option("--door32", options.terminal_options.door_file,
                   "The board's DOOR32.SYS drop file: the caller's line speed,\n"
                   "emulation and time left (which ends the show)")
        ->type_name("FILE")
        ->check(file_name_check(false));
    app.add_flag("--headless", options.headless,
                 "Run without a window (implied by --screenshot); needs --key-at,\n"
                 "--end-after or --screenshot so that the show ends");

    // An option that takes one value, given twice, gets one line of ours.
    for (CLI::Option* option : app.get_options()) {
        if (option->get_expected_max() == 1 && option->get_type_size() == 1 &&
            option->get_name() != "--version" && option->get_name() != "--help") {
            option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        }
    }

    for (const CLI::Option* option : app.get_options()) {
        const std::vector<std::string>& names = option->get_lnames();
        if (!names.empty() && names[0] != "help" && names[0] != "version" &&
            row_of("--" + names[0]) == nullptr) {
            throw std::logic_error("--" + names[0] + " has no row in kWhereOptionsAct");
        }
    }
    try {
        app.parse(argc, argv);
        for (const CLI::Option* option : app.get_options()) {
            if (option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeLast &&
                option->count() > 1) {
                throw CLI::ValidationError(option->get_name(), "given twice; give it once");
            }
        }
        if (files.size() != times.size()) {
            throw CLI::ValidationError("--screenshot and --at",
                                       "each --screenshot needs its own --at");
        }
        const Run run =
            app.count("--write-dos") + app.count("--write-web") + app.count("--write-ansi") > 0 ? kWrite
            : options.terminal                                                                   ? kTerminal
            : app.count("--record") > 0                                                          ? kRecord
            : !files.empty()                                                                     ? kScreenshots
            : options.headless                                                                   ? kHeadless
                                                                                                 : kWindow;
        for (const CLI::Option* option : app.get_options()) {
            if (option->get_lnames().empty() || option->get_lnames()[0] == "help" ||
                option->get_lnames()[0] == "version" || option->count() == 0) {
                continue;
            }
            const Acts& row = *row_of("--" + option->get_lnames()[0]);
            if ((row.runs & run) == 0) {
                throw CLI::ValidationError(row.option, std::string("only for ") + row.where +
                                                           ", and " + what_it_does(run, app) +
                                                           row.hint);
            }
        }
        if (run == kRecord) {
            for (const std::string& text : key_times) {
                if (!decimal_real(text, 0, kMaxLength)) {
                    throw CLI::ValidationError(
                        "--key-at", text + " is out of range; a recording ends by " +
                                        std::to_string(kMaxLength) + " s, so " +
                                        range_text(0, kMaxLength) + " seconds are expected");
                }
            }
        }
        // How the boards file is read and how the logo is fitted act only
        // on the files they are given beside.
        if (app.count("--boards-encoding") > 0 && app.count("--boards") == 0) {
            throw CLI::ValidationError("--boards-encoding",
                                       "only with --boards, whose file it says how to read");
        }
        if (app.count("--fit-logo") > 0 && app.count("--logo") == 0) {
            throw CLI::ValidationError("--fit-logo", "only with --logo, whose picture it scales");
        }
        if (app.count("--write-dos") > 0 && app.count("--memory") > 0) {
            throw CLI::ValidationError(
                "--memory", "not for --write-dos: the DOS program's heap is the memory DOS gives it");
        }
        if (app.count("--length") > 0 && !key_times.empty()) {
            throw CLI::ValidationError("--length and --key-at",
                                       "both set the key press of a recording; give one");
        }
        check_files_named_once(options, files);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << '\n';
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        std::cerr << "advert: " << error.what() << " (see advert --help)\n";
        return {std::nullopt, 2};
    }

    // Every text has passed its check.
    options.show.machine.adapter = machine == "ega" ? emu::Adapter::ega : emu::Adapter::vga;
    options.show.machine.heap_capacity = static_cast<uint32_t>(*decimal_integer(memory, 0, kMaxHeap));
    options.show.machine.cycles_per_ms = static_cast<uint32_t>(*decimal_integer(speed, 100, 10000000));
    if (!scale.empty()) {
        options.window.scale = static_cast<int>(*decimal_integer(scale, 1, 16));
    }
    options.record.length = *decimal_real(length, 0, kMaxLength);
    options.record.length_given = app.count("--length") > 0;
    options.record.square_pixels = options.window.square_pixels;
    source.boards_encoding =
        encoding == "cp437" ? maker::BoardsEncoding::cp437 : maker::BoardsEncoding::utf8;
    if (!line_colours.empty()) {
        const maker::LineColours colours = maker::parse_line_colours(line_colours);
        source.line_colours = maker::line_gradient(colours.top, colours.bottom);
    }
    if (!end_after.empty()) {
        source.end_seconds =
            static_cast<uint16_t>(*decimal_integer(end_after, 1, advert::kMaxEndSeconds));
    }
    if (app.count("--memory") > 0) {
        options.advert.web_memory = options.show.machine.heap_capacity;
    }
    for (const std::string& text : key_times) {
        options.show.key_times.push_back(*decimal_real(text, 0, kMaxSeconds));
    }
    for (size_t k = 0; k < files.size(); ++k) {
        options.screenshots.push_back({files[k], *decimal_real(times[k], 0, kMaxSeconds)});
    }
    if (!options.screenshots.empty()) {
        options.headless = true;
    }
    if (!baud.empty()) {
        options.terminal_options.baud = static_cast<uint64_t>(*decimal_integer(baud, 300, kMaxBaud));
    }
    if (terminal_type == "ansi") {
        options.terminal_options.type = host::TerminalType::ansi;
    } else if (terminal_type == "utf8") {
        options.terminal_options.type = host::TerminalType::utf8;
    } else if (terminal_type == "sixel") {
        options.terminal_options.type = host::TerminalType::sixel;
    }
    return {std::move(options), 0};
}

}  // namespace app

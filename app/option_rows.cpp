/*
 * Holds the table of command-line options and the functions that look them up, check their values
 * and give their help. A caller finds a row with row_named, passes the option's text to refusal_of
 * and, on an empty answer, can hand the Value it filled to the row's last function, which stores
 * it in Options. That order matters: the storing functions rely on the check, and without it some
 * would pick a wrong value or read an empty optional. The bounds are doubles, so one pair of
 * fields serves whole and real numbers.
 */
#include "app/option_rows.h"

#include <algorithm>
#include <cctype>

#include "assets/advert_data.h"
#include "maker/logo_png.h"

namespace app {

namespace {

// 640 * 1024 is 655360. The help texts below spell these limits out by hand, so a change here
// needs one there.
constexpr double kMaxHeap = 640 * 1024;
constexpr double kMaxSeconds = 1000000;
constexpr double kMaxLength = 3600;
constexpr double kMaxBaud = 100000000;

// Converting a double that does not fit the target type is undefined, so a row's bounds have to
// fit Field: 655360 fits a uint32_t but not a uint16_t.
template <typename Field>
Field as(const Value& value) {
    return static_cast<Field>(value.number);
}

// Whatever is not "cp437" becomes utf8, which holds as long as the row's choices let only "utf-8"
// through besides. A third encoding needs a case here as well as a word in the row.
maker::BoardsEncoding encoding_named(const std::string& text) {
    return text == "cp437" ? maker::BoardsEncoding::cp437 : maker::BoardsEncoding::utf8;
}

// The last type is the fallback, so a word added to the --terminal-type choices alone would come
// out as sixel.
host::TerminalType terminal_named(const std::string& text) {
    return text == "ansi"   ? host::TerminalType::ansi
           : text == "utf8" ? host::TerminalType::utf8
                            : host::TerminalType::sixel;
}

const char* const kOutsideTerminal = "a show that runs here outside the terminal";
const char* const kHere = "a show that runs here";

// The fields are filled by position. The % in an expected text is replaced by the low and high
// bounds. The choices are words split by | for Kind::choice, but one extra word for a number, such
// as fit. The last function stores a checked value; the one before it gives the default as text,
// or is null. Names must be unique, as row_named stops at the first match.
const OptionRow kRows[] = {
    {"--advert", "FILE",
     "Your advert's file (advert new writes one): its [advert] keys as the\n"
     "options of the same names; an option given beside it wins",
     kEveryRun, "", "", Kind::file, 0, 0, "", "", false, nullptr,
     [](Options& o, const Value& v) { o.advert_file = v.text; }},
    {"--screenshot", "FILE", "Write an indexed PNG of the screen to FILE (repeatable; pairs with --at)",
     kShowRuns, kOutsideTerminal, "", Kind::file, 0, 0, "", "", true, nullptr,
     [](Options& o, const Value& v) { o.screenshots.push_back({v.text, 0}); }},
    {"--at", "SECONDS", "Virtual time of the matching --screenshot, 0 to 1000000", kShowRuns,
     kOutsideTerminal, "", Kind::real, 0, kMaxSeconds, "seconds % are", "", true, nullptr,
     [](Options& o, const Value& v) { o.screenshot_times.push_back(v.number); }},
    {"--key-at", "SECONDS",
     "Press a key at this virtual time (repeatable), 0 to 1000000. With\n"
     "screenshots and no key time, a key is pressed right after the last\n"
     "screenshot; in a recording, instead of the one at --length",
     kPlays, kHere, "", Kind::real, 0, kMaxSeconds, "seconds % are", "", true, nullptr,
     [](Options& o, const Value& v) { o.show.key_times.push_back(v.number); }},
    {"--machine", "TEXT", "The display adapter: vga, or ega (no VGA BIOS)", kPlays, kHere, "",
     Kind::choice, 0, 0, "", "vga|ega", false, [](const Options&) { return std::string("vga"); },
     [](Options& o, const Value& v) {
         o.show.machine.adapter = v.text == "ega" ? emu::Adapter::ega : emu::Adapter::vga;
     }},
    // The web page carries the heap it is given; --write-dos refuses it
    // (the DOS program's heap is what DOS gives it).
    {"--memory", "BYTES", "Heap capacity of the emulated runtime in bytes, 0 to 655360", kEveryRun,
     "", "", Kind::whole, 0, kMaxHeap, "a whole number of bytes % is", "", false,
     [](const Options& o) { return std::to_string(o.show.machine.heap_capacity); },
     [](Options& o, const Value& v) {
         o.show.machine.heap_capacity = as<uint32_t>(v);
         o.advert.web_memory = o.show.machine.heap_capacity;
     }},
    {"--speed", "CYCLES",
     "Virtual CPU speed in cycles per millisecond (100 to 10000000), as\n"
     "DOSBox's cycles=fixed N: the show is charged its own instructions,\n"
     "about a cycle each, so this sets the pace of the whole show",
     kPlays, kHere, "", Kind::whole, 100, 10000000, "cycles per millisecond % are", "", false,
     [](const Options& o) { return std::to_string(o.show.machine.cycles_per_ms); },
     [](Options& o, const Value& v) { o.show.machine.cycles_per_ms = as<uint32_t>(v); }},
    {"--fullscreen", "", "Open the window full screen", kWindow, "the window", "", Kind::flag, 0, 0,
     "", "", false, nullptr, [](Options& o, const Value&) { o.window.fullscreen = true; }},
    {"--scale", "N",
     "Integer prescale N, 1 to 16, of the picture before smoothing to the\n"
     "window size; the window opens at 320N x 240N. By default (fit) the largest\n"
     "that fits the window (3 in the 960 x 720 window it opens with)",
     kWindow, "the window", "", Kind::whole, 1, 16, "a whole number % (or fit) is", "fit", false,
     [](const Options&) { return std::string("fit"); },
     [](Options& o, const Value& v) { o.window.scale = v.text == "fit" ? 0 : as<int>(v); }},
    {"--square-pixels", "",
     "Show 320 x 200 with square pixels instead of the VGA monitor's 4:3\n"
     "(a recording: a GIF of 320 x 200, not 320 x 240; a video that\n"
     "players show at 8:5)",
     kWindow | kRecord, "the window or a recording", "", Kind::flag, 0, 0, "", "", false, nullptr,
     [](Options& o, const Value&) {
         // Both are set because the option is allowed in two kinds of run and this function is not
         // told which one it serves.
         o.window.square_pixels = true;
         o.record.square_pixels = true;
     }},
    {"--record", "FILE", "Record the show to FILE (.gif, .mp4 or .webm) without a window",
     kShowRuns, kOutsideTerminal, "", Kind::record_file, 0, 0, "", "", false, nullptr,
     [](Options& o, const Value& v) {
         o.record.file = v.text;
         // The optional is empty for a name without a known ending. Kind::record_file makes
         // refusal_of turn such a name away, which is what allows the * here; Kind::file would
         // not.
         o.record.format = *record_format_of(v.text);
     }},
    {"--length", "SECONDS", "Virtual seconds of a recording until its key press, 0 to 3600", kRecord,
     "--record", " (elsewhere a key press is --key-at SECONDS)", Kind::real, 0, kMaxLength,
     "seconds % are", "", false, [](const Options&) { return std::string("20"); },
     [](Options& o, const Value& v) {
         o.record.length = v.number;
         // Tells a given length, even one equal to the default, from no --length at all, which the
         // number alone cannot.
         o.record.length_given = true;
     }},
    {"--boards", "FILE",
     "Your board list: a text file of seven lines, each at most 25\n"
     "characters of code page 437 (spaces at a line's end do not count;\n"
     "a blank line is a row of spaces)",
     kEveryRun, "", "", Kind::file, 0, 0, "", "", false, nullptr,
     [](Options& o, const Value& v) { o.advert.source.boards_file = v.text; }},
    {"--boards-encoding", "ENCODING",
     "How the boards file is written: utf-8, or cp437 (code page 437, a\n"
     "byte a character, as DOS keeps text)",
     kEveryRun, "", "", Kind::choice, 0, 0, "", "utf-8|cp437", false,
     [](const Options&) { return std::string("utf-8"); },
     [](Options& o, const Value& v) { o.advert.source.boards_encoding = encoding_named(v.text); }},
    {"--logo", "FILE.png",
     "Your logo: a PNG @LOGO_LIMIT@, which plays on every\n"
     "target, in its own colours (74 of them; more are reduced to 74)",
     kEveryRun, "", "", Kind::file, 0, 0, "", "", false, nullptr,
     [](Options& o, const Value& v) { o.advert.source.logo_file = v.text; }},
    {"--fit-logo", "",
     "Scale a larger logo down to the largest size at its shape instead of\n"
     "refusing it",
     kEveryRun, "", "", Kind::flag, 0, 0, "", "", false, nullptr,
     [](Options& o, const Value&) { o.advert.source.fit_logo = true; }},
    {"--line-colours", "TOP,BOTTOM",
     "The board lines' gradient from its top to its bottom colour, as\n"
     "RRGGBB,RRGGBB in hexadecimal (default: the green 00ff00 to 044c00)",
     kEveryRun, "", "", Kind::colours, 0, 0, "", "", false, nullptr,
     [](Options& o, const Value& v) {
         // refusal_of keeps the text but not the colours, so it is parsed again here. The result
         // is stored twice: spread into a gradient, and as the bare pair.
         const maker::LineColours colours = maker::parse_line_colours(v.text);
         o.advert.source.line_colours = maker::line_gradient(colours.top, colours.bottom);
         o.advert.line_colours = std::array<maker::Rgb, 2>{colours.top, colours.bottom};
     }},
    {"--end-after", "SECONDS",
     "End the fireworks as a key would this many seconds after the\n"
     "program's start (1 to 3600), on every target; the DOS program and\n"
     "the web page that --write-dos and --write-web write carry it",
     kEveryRun, "", "", Kind::whole, 1, advert::kMaxEndSeconds, "a whole number of seconds % is", "",
     false, nullptr,
     [](Options& o, const Value& v) { o.advert.source.end_seconds = as<uint16_t>(v); }},
    {"--write-dos", "OUT.COM",
     "Write a DOS program that shows the advert (with --boards, --logo) and\n"
     "end; with --write-web or --write-ansi, all are written or none",
     kWrite, "", "", Kind::file, 0, 0, "", "", false, nullptr,
     [](Options& o, const Value& v) { o.advert.write_dos = v.text; }},
    {"--write-web", "DIR",
     "Write the web page's folder that plays the advert (with --boards,\n"
     "--logo) and end; its files are replaced all at once or not at all",
     kWrite, "", "", Kind::file, 0, 0, "", "", false, nullptr,
     [](Options& o, const Value& v) { o.advert.write_web = v.text; }},
    {"--write-ansi", "FILE.ANS",
     "Write the advert (with --boards, --logo) as a still 80-column CP437\n"
     "ANSI screen with a SAUCE record, and end",
     kWrite, "", "", Kind::file, 0, 0, "", "", false, nullptr,
     [](Options& o, const Value& v) { o.advert.write_ansi = v.text; }},
    {"--terminal", "",
     "Play the show in the terminal on standard input and output (as a\n"
     "board's door: the caller's line); any key ends the fireworks",
     kTerminal, "the terminal", "", Kind::flag, 0, 0, "", "", false, nullptr,
     [](Options& o, const Value&) { o.terminal = true; }},
    {"--terminal-type", "TEXT",
     "ansi (CP437, 16 colours), utf8 (256 colours, or 24-bit where\n"
     "COLORTERM says so) or sixel; by default the terminal is asked",
     kTerminal, "--terminal", "", Kind::choice, 0, 0, "", "ansi|utf8|sixel", false, nullptr,
     [](Options& o, const Value& v) { o.terminal_options.type = terminal_named(v.text); }},
    {"--baud", "N",
     "The caller's line speed in bits a second, 300 to 100000000: the show\n"
     "sends at most a tenth of it in bytes a second, dropping frames; it wins\n"
     "over --door32's",
     kTerminal, "--terminal", "", Kind::whole, 300, kMaxBaud, "bits a second % are", "", false,
     nullptr, [](Options& o, const Value& v) { o.terminal_options.baud = as<uint64_t>(v); }},
    {"--door32", "FILE",
     "The board's DOOR32.SYS drop file: the caller's line speed,\n"
     "emulation and time left (which ends the show)",
     kTerminal, "--terminal", "", Kind::file, 0, 0, "", "", false, nullptr,
     [](Options& o, const Value& v) { o.terminal_options.door_file = v.text; }},
    {"--headless", "",
     "Run without a window (implied by --screenshot); needs --key-at,\n"
     "--end-after or --screenshot so that the show ends",
     kHeadless | kScreenshots | kRecord, kOutsideTerminal, "", Kind::flag, 0, 0, "", "", false,
     nullptr, [](Options& o, const Value&) { o.headless = true; }},
};

// The largest logo, as --help says it: its pixels in all and the largest
// sizes of three shapes.
std::string logo_limit_text() {
    const uint32_t most = maker::largest_logo_pixels();
    // Dividing rounds down, so width times height stays within most, and min caps the width. With
    // 14800 pixels and a widest of 320, say, the three sizes are 200 x 74, 246 x 60 and 320 x 46
    // (14800 / 46 is 321, capped).
    auto widest = [most](uint32_t height) {
        return std::to_string(std::min<uint32_t>(advert::kLogoMaxWidth, most / height)) + " x " +
               std::to_string(height);
    };
    // The last height is the tallest at full width. most has to be at least kLogoMaxWidth, or that
    // height is 0 and widest divides by it. The 320 x 74 is written by hand and does not follow
    // the constant.
    return "of at most " + std::to_string(most) + " pixels within 320 x 74\n(" + widest(74) +
           ", " + widest(60) + ", " + widest(most / advert::kLogoMaxWidth) + ")";
}

std::string expected_of(const OptionRow& row) {
    std::string text = row.expected;
    // For --length, "seconds % are" becomes "seconds from 0 to 3600 are", to which number_refusal
    // adds "expected". The bounds are printed as whole numbers, so a low of 0.5 would show as 0.
    const size_t mark = text.find('%');
    if (mark != std::string::npos) {
        text.replace(mark, 1, range_text(static_cast<int64_t>(row.low), static_cast<int64_t>(row.high)));
    }
    return text;
}

std::string choice_refusal(const OptionRow& row, const std::string& text) {
    std::string choices = row.choices;
    std::string listed;
    size_t start = 0;
    while (start <= choices.size()) {
        // After the last word find gives npos, which min turns into the end of the text. For
        // "vga|ega" bar is 3, then 7, and start becomes 4, then 8, which ends the loop; "cga" is
        // answered with "cga is not one of vga, ega".
        const size_t bar = std::min(choices.find('|', start), choices.size());
        const std::string word = choices.substr(start, bar - start);
        if (word == text) {
            return std::string();
        }
        listed += (listed.empty() ? "" : ", ") + word;
        start = bar + 1;
    }
    return text + " is not one of " + listed;
}

}  // namespace

unsigned run_bit(Run run) {
    switch (run) {
        case Run::window:
            return kWindow;
        case Run::headless:
            return kHeadless;
        case Run::screenshots:
            return kScreenshots;
        case Run::record:
            return kRecord;
        case Run::terminal:
            return kTerminal;
        // Run::write and Run::make both end here, as do create and end. A run added to the enum
        // counts as kWrite until it gets a case of its own.
        default:
            break;
    }
    return kWrite;
}

std::span<const OptionRow> option_rows() {
    return kRows;
}

// Compares whole names, dashes included, so "--write" does not find "--write-dos". The result is
// null when no row matches; otherwise it points into the static table and stays valid.
const OptionRow* row_named(std::string_view name) {
    for (const OptionRow& row : kRows) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// An empty answer means the text is accepted. With a null value the text is checked and the result
// dropped. On a refusal value already holds the text but its number is not set, so look at the
// answer first.
std::string refusal_of(const OptionRow& row, const std::string& text, Value* value) {
    Value ignored;
    Value& out = value != nullptr ? *value : ignored;
    out.text = text;
    switch (row.kind) {
        case Kind::flag:
            return std::string();
        case Kind::file:
        case Kind::record_file:
            if (text.empty()) {
                return "a file name is expected";
            }
            if (row.kind == Kind::record_file && !record_format_of(text)) {
                return text + " does not end in .gif, .mp4 or .webm";
            }
            return std::string();
        case Kind::choice:
            return choice_refusal(row, text);
        case Kind::colours:
            return maker::parse_line_colours(text).error;
        case Kind::whole:
        case Kind::real:
            break;
    }
    // Lets "fit" through for --scale before a number is read; number is not set then, and the
    // row's function goes by the text. The first test keeps a row without such a word from taking
    // empty text as its choice.
    if (*row.choices != '\0' && text == row.choices) {
        return std::string();
    }
    const bool whole = row.kind == Kind::whole;
    // For --scale, "17" gives "17 is out of range; a whole number from 1 to 16 (or fit) is
    // expected".
    std::string why = number_refusal(text, row.low, row.high, whole, expected_of(row));
    if (why.empty()) {
        // Both optionals would hold a value here, since number_refusal has just accepted the same
        // text with the same bounds.
        out.number = whole ? static_cast<double>(*decimal_integer(text, static_cast<int64_t>(row.low),
                                                                  static_cast<int64_t>(row.high)))
                           : *decimal_real(text, row.low, row.high);
    }
    return why;
}

std::optional<host::RecordFormat> record_format_of(const std::string& file) {
    const size_t dot = file.find_last_of('.');
    // A dot with a slash after it belongs to a folder: "clips.gif/show" has no ending and gives
    // nothing.
    if (dot == std::string::npos || file.find('/', dot) != std::string::npos) {
        return std::nullopt;
    }
    std::string extension = file.substr(dot + 1);
    // tolower is undefined for a negative char, hence the unsigned char. "SHOW.GIF" counts as a
    // GIF, while "show.gif.bak" goes by its last ending and gives nothing.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "gif") {
        return host::RecordFormat::gif;
    }
    if (extension == "mp4") {
        return host::RecordFormat::mp4;
    }
    if (extension == "webm") {
        return host::RecordFormat::webm;
    }
    return std::nullopt;
}

std::string help_of(const OptionRow& row) {
    std::string help = row.help;
    const std::string mark = "@LOGO_LIMIT@";
    // The mark must be spelt as in the --logo row, or it stays in the help as it is. The sizes are
    // put in at run time because the limit comes from a call, maker::largest_logo_pixels().
    if (const size_t at = help.find(mark); at != std::string::npos) {
        help.replace(at, mark.size(), logo_limit_text());
    }
    return help;
}

}  // namespace app

// The options of the advert program, one row each: its name, its argument,
// its help, the runs it acts in, the values it takes and the setting it
// fills. The parser, the refusals, the conversion and --help are made from
// these rows (and the manual page is checked against --help).
#ifndef ADVERT_APP_OPTION_ROWS_H
#define ADVERT_APP_OPTION_ROWS_H

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/options.h"

namespace app {

// The runs, as bits, for the runs an option acts in.
enum RunBit : unsigned {
    kWindow = 1u << 0,
    kHeadless = 1u << 1,
    kScreenshots = 1u << 2,
    kRecord = 1u << 3,
    kTerminal = 1u << 4,
    kWrite = 1u << 5,
};
constexpr unsigned kShowRuns = kWindow | kHeadless | kScreenshots | kRecord;
constexpr unsigned kPlays = kShowRuns | kTerminal;
constexpr unsigned kEveryRun = kPlays | kWrite;

unsigned run_bit(Run run);

enum class Kind {
    flag,         // no value
    file,         // a file name, not empty
    record_file,  // a file name ending in .gif, .mp4 or .webm
    whole,        // a whole decimal number from low to high
    real,         // a decimal number from low to high
    choice,       // one of the words of `choices`
    colours,      // RRGGBB,RRGGBB
};

// A value that has passed its row's check: the text and, for a number, its
// value.
struct Value {
    std::string text;
    double number = 0;
};

struct OptionRow {
    const char* name;      // "--speed"
    const char* argument;  // "CYCLES"; "" for a flag
    const char* help;      // as --help shows it; "@LOGO_LIMIT@" is the largest logo
    unsigned runs;         // where it acts; anywhere else it is refused
    const char* where;     // "OPTION: only for WHERE, and <what the run does><hint>"
    const char* hint;
    Kind kind;
    double low = 0;
    double high = 0;
    // What is expected of a number, "%" standing for "from LOW to HIGH":
    // "cycles per millisecond % are".
    const char* expected = "";
    const char* choices = "";  // "vga|ega"; for a number, a word it takes besides
    bool repeatable = false;
    // The default --help shows, from a fresh Options; nothing for none.
    std::string (*shown_default)(const Options&) = nullptr;
    // Puts the checked value into its setting.
    void (*store)(Options&, const Value&) = nullptr;
};

std::span<const OptionRow> option_rows();
// The row of "--name", or nullptr.
const OptionRow* row_named(std::string_view name);

// Why the text is not a value of the row, or empty (the value is then in
// `value`).
std::string refusal_of(const OptionRow& row, const std::string& text, Value* value = nullptr);

// The kind of recording a file name asks for, by its extension (.gif, .mp4
// or .webm, in any case); nothing for any other name.
std::optional<host::RecordFormat> record_format_of(const std::string& file);

// The help text with the largest logo put in.
std::string help_of(const OptionRow& row);

}  // namespace app

#endif

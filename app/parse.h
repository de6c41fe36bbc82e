// The front door's pieces that its files share.
#ifndef ADVERT_APP_PARSE_H
#define ADVERT_APP_PARSE_H

#include <CLI/CLI.hpp>

#include <span>
#include <string>
#include <vector>

#include "app/advert_file.h"
#include "app/option_rows.h"
#include "app/options.h"

namespace app {

// The texts each row was given, in the rows' order: one per time it was
// given (a flag's is empty).
using Given = std::vector<std::vector<std::string>>;

// What CLI11 fills: a vector for a repeatable row, one text (the last
// given, refused when given twice) or a count for the others.
struct Targets {
    std::vector<std::vector<std::string>> many;
    std::vector<std::string> one;
    std::vector<int> counts;
};

// The rows as CLI11's options, each checked by refusal_of; and what they
// were given (an option of one value given twice is refused).
void add_rows(CLI::App& app, std::span<const OptionRow> rows, Targets& targets);
Given given_of(const CLI::App& app, std::span<const OptionRow> rows, const Targets& targets);

// The command line as the options' rows read it; `file` gets the advert
// file's keys (for advert make).
ParseResult parse_command_line(int argc, char** argv, AdvertFile* file);

// advert new DIR, advert make [FILE].
ParseResult parse_subcommand(int argc, char** argv);

}  // namespace app

#endif

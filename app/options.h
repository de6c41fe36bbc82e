// The command line of the advert program.
#ifndef ADVERT_APP_OPTIONS_H
#define ADVERT_APP_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/headless.h"
#include "host/record/record.h"
#include "host/terminal/terminal.h"
#include "host/window/window.h"
#include "maker/advert_block.h"
#include "show_pc/run_show.h"

namespace app {

// Your own advert: the files it comes from (empty = the default's) and the
// programs that carry it.
struct AdvertOptions {
    maker::AdvertSource source;  // the boards file, the logo, the house colours, the end time
    std::string write_dos;       // write a DOS program here and end
    std::string write_web;       // write the web page's folder here and end
    std::string write_ansi;      // write the still ANSI advert here and end
    // The heap that --write-web puts into the page (--memory beside it);
    // nothing for the page's default.
    std::optional<uint32_t> web_memory;
};

struct Options {
    // The machine and the key presses; in a recording, when given, the key
    // presses take the place of the one at record.length.
    show_pc::Settings show;
    std::vector<host::ScreenshotRequest> screenshots;
    bool headless = false;
    host::WindowOptions window;
    host::RecordOptions record;
    bool terminal = false;    // play to the terminal on standard input and output
    host::TerminalOptions terminal_options;
    AdvertOptions advert;
};

// The outcome of reading the command line: options to run with, or a
// status to end with at once (after --help, or a bad option, whose one-line
// message has been printed).
struct ParseResult {
    std::optional<Options> options;
    int exit_status = 0;
};

ParseResult parse_options(int argc, char** argv);

// Numbers on the command line are decimal, whatever their leading zeros:
// no octal, no hexadecimal, no "nan" or "inf". A leading '+' is allowed.
// Each returns the value, or nothing when the text is no such number or
// lies outside [low, high].
std::optional<int64_t> decimal_integer(std::string_view text, int64_t low, int64_t high);
std::optional<double> decimal_real(std::string_view text, double low, double high);

}  // namespace app

#endif

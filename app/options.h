// The command line of the advert program.
#ifndef ADVERT_HOST_OPTIONS_H
#define ADVERT_HOST_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emu/machine.h"
#include "host/show_program.h"

namespace host {

struct ScreenshotRequest {
    std::string file;
    double at = 0;  // virtual seconds from the program's start
};

struct WindowOptions {
    bool fullscreen = false;
    int scale = 0;               // integer prescale; 0 = fit the window
    bool square_pixels = false;  // 320 × 200 at 1:1 instead of 4:3
};

enum class RecordFormat { gif, mp4, webm };

struct RecordOptions {
    std::string file;     // .gif, .mp4 or .webm; empty = no recording
    double length = 20;   // virtual seconds until the key press
};

// Your own advert: the files it comes from (empty = the default's) and the
// programs that carry it.
struct AdvertOptions {
    std::string boards_file;  // seven lines of UTF-8
    std::string logo_file;    // a PNG of at most 320 x 74
    std::string write_dos;    // write a DOS program here and end
    std::string write_web;    // write the web page's folder here and end
};

struct Options {
    emu::MachineConfig machine = show_config();
    std::vector<ScreenshotRequest> screenshots;
    // Key presses; in a recording, when given, they take the place of the
    // one at record.length.
    std::vector<double> key_times;
    bool headless = false;
    WindowOptions window;
    RecordOptions record;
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

// The kind of recording a file name asks for, by its extension (.gif, .mp4
// or .webm, in any case); nothing for any other name.
std::optional<RecordFormat> record_format_of(const std::string& file);

// Numbers on the command line are decimal, whatever their leading zeros:
// no octal, no hexadecimal, no "nan" or "inf". A leading '+' is allowed.
// Each returns the value, or nothing when the text is no such number or
// lies outside [low, high].
std::optional<int64_t> decimal_integer(std::string_view text, int64_t low, int64_t high);
std::optional<double> decimal_real(std::string_view text, double low, double high);

}  // namespace host

#endif

// The command line of the advert program: what it asks for (the run) and
// the settings it runs with.
#ifndef ADVERT_APP_OPTIONS_H
#define ADVERT_APP_OPTIONS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/numbers.h"
#include "host/headless/headless.h"
#include "host/record/record.h"
#include "host/terminal/terminal.h"
#include "host/window/window.h"
#include "maker/advert_block.h"
#include "show_pc/run_show.h"

namespace app {

// What a command line asks for; each has its file app/run_*.cpp.
enum class Run {
    window,       // the show in a window: no option asks for it
    headless,     // --headless
    screenshots,  // --screenshot, which runs without a window
    record,       // --record
    terminal,     // --terminal: the show played in the terminal
    write,        // --write-dos, --write-web, --write-ansi: files made, no show run here
    make,         // advert make [FILE]: every output of an advert file's [make]
    create,       // advert new DIR: a starter advert
    end,          // nothing more to do (--help, --version, a refusal): end with the status
};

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
    // The line colours as given (top, bottom), for the warnings about them.
    std::optional<std::array<maker::Rgb, 2>> line_colours;
};

// The outputs of an advert file's [make] that are not writers' (which go
// into AdvertOptions): recordings and screenshots of one show.
struct MakeOutputs {
    std::vector<std::string> recordings;
    std::vector<host::ScreenshotRequest> screenshots;
};

struct Options {
    // The machine and the key presses; in a recording, when given, the key
    // presses take the place of the one at record.length.
    show_pc::Settings show;
    std::vector<host::ScreenshotRequest> screenshots;
    std::vector<double> screenshot_times;  // --at, in order, paired with --screenshot
    bool headless = false;
    host::WindowOptions window;
    host::RecordOptions record;
    bool terminal = false;    // play to the terminal on standard input and output
    host::TerminalOptions terminal_options;
    AdvertOptions advert;
    std::string advert_file;  // --advert FILE, or advert make's FILE
    std::string new_folder;   // advert new DIR
    MakeOutputs make;
    // What a sysop should know about the advert (app/warnings.h), one line
    // each: printed before a show, after the files of a writer.
    std::vector<std::string> notices;
};

// The outcome of reading the command line: the run and its options, or
// Run::end with the status to end with at once (after --help, or a bad
// option, whose one-line message has been printed).
struct ParseResult {
    Run run = Run::end;
    Options options;
    int exit_status = 0;
};

ParseResult parse_options(int argc, char** argv);

// The runs, each in its file; each returns the process's exit status.
int run_window(Options& options);
int run_headless(Options& options);
int run_record(Options& options);
int run_terminal(Options& options);
int run_write(Options& options);
int run_make(Options& options);
int run_new(const Options& options);

// Reads --boards, --logo, --line-colours and --end-after (from the command
// line or the advert file) into the machine's data block, and what a sysop
// should know about them into options.notices. Returns -1 to go on, or the
// status to end with (the one-line reason printed).
int prepare_advert(Options& options);

// Prints options.notices on standard error, "advert: " before each.
void print_notices(const Options& options);

}  // namespace app

#endif

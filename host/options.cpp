/*
 * Turns the command line into an Options value, or into an exit status when the program should
 * stop at once. CLI11 stores values through references, partly straight into the options and
 * partly into locals that need pairing or conversion after the parse. Checks on single values are
 * attached to their options; the one rule that spans two options is tested once parsing is done.
 * Help gives status 0 and a bad command line gives 2, both with no options.
 */
#include "host/options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <iostream>

namespace host {

namespace {

constexpr uint32_t kMaxHeap = 640 * 1024;

// A CLI11 validator accepts a value by returning an empty string; other text becomes the error
// message. The finiteness test is needed because NaN compares false with both limits and would
// pass them.
CLI::Validator virtual_seconds() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            double seconds = 0;
            if (!CLI::detail::lexical_cast(value, seconds) || !std::isfinite(seconds) ||
                seconds < 0 || seconds > 1e6) {
                return "a time in seconds from 0 to 1000000 is expected, not " + value;
            }
            return std::string();
        },
        "SECONDS");
}

}  // namespace

ParseResult parse_options(int argc, char** argv) {
    CLI::App app(
        "advert: the BBS advertisement show on an emulated VGA PC.\n"
        "A logo zooms in, seven board lines rise into place and fireworks burst\n"
        "until a key is pressed. Times are virtual: seconds of the emulated PC's\n"
        "clock from the program's start.",
        "advert");
    app.get_formatter()->column_width(30);

    // These must outlive app.parse, which writes to them by reference.
    Options options;
    std::vector<std::string> files;
    std::vector<double> times;
    std::string machine = "vga";
    // Started from the struct's own defaults, because capture_default_str copies the current value
    // into the help text and an option left out keeps it.
    uint32_t memory = options.machine.heap_capacity;
    uint32_t speed = options.machine.cycles_per_ms;

    // Names and times go into two separate lists and are paired by position: "--screenshot a.png
    // --at 1 --screenshot b.png --at 2" takes a.png at 1 and b.png at 2.
    app.add_option("--screenshot", files,
                   "Write an indexed PNG of the screen to FILE (repeatable; pairs with --at)")
        ->type_name("FILE");
    app.add_option("--at", times, "Virtual time of the matching --screenshot")
        ->check(virtual_seconds());
    app.add_option("--key-at", options.key_times,
                   "Press a key at this virtual time (repeatable). With screenshots and no\n"
                   "key time, a key is pressed right after the last screenshot")
        ->check(virtual_seconds());
    app.add_option("--machine", machine, "The display adapter: vga, or ega (no VGA BIOS)")
        ->check(CLI::IsMember({"vga", "ega"}))
        ->capture_default_str();
    // The upper limit works out at 655360 bytes, and 0 is accepted.
    app.add_option("--memory", memory, "Heap capacity of the emulated runtime, in bytes")
        ->check(CLI::Range(0u, kMaxHeap))
        ->capture_default_str();
    app.add_option("--speed", speed,
                   "Virtual CPU speed in cycles per millisecond, as an emulator's cycles\n"
                   "setting; every BIOS, DOS and port call and every screen byte costs\n"
                   "cycles, so this sets the pace of the whole show")
        ->check(CLI::Range(100u, 10000000u))
        ->capture_default_str();
    app.add_flag("--fullscreen", options.window.fullscreen, "Open the window full screen");
    app.add_option("--scale", options.window.scale,
                   "Integer prescale of the picture before smoothing to the window size")
        ->check(CLI::Range(1, 16));
    app.add_flag("--square-pixels", options.window.square_pixels,
                 "Show 320 x 200 with square pixels instead of the VGA monitor's 4:3");
    app.add_option("--record", options.record.file,
                   "Record the show to FILE (.gif, .mp4 or .webm) without a window")
        ->type_name("FILE");
    app.add_option("--length", options.record.length,
                   "Virtual seconds of a recording until its key press")
        ->check(CLI::Range(0.0, 3600.0))
        ->capture_default_str();
    app.add_option("--boards", options.advert.boards_file,
                   "Your board list: a UTF-8 text file of seven lines, each at most 25\n"
                   "characters of code page 437 (a blank line is a row of spaces)")
        ->type_name("FILE");
    app.add_option("--logo", options.advert.logo_file,
                   "Your logo: a PNG of at most 320 x 74 pixels (indexed: its indices are\n"
                   "display colours; otherwise matched to the nearest ones)")
        ->type_name("FILE.png");
    app.add_option("--write-dos", options.advert.write_dos,
                   "Write a DOS program that shows the advert (with --boards, --logo) and end")
        ->type_name("OUT.COM");
    app.add_option("--write-web", options.advert.write_web,
                   "Write the web page's folder that plays the advert (with --boards,\n"
                   "--logo) and end")
        ->type_name("DIR");
    app.add_flag("--headless", options.headless,
                 "Run without a window (implied by --screenshot); needs --key-at or\n"
                 "--screenshot so that the show ends");

    try {
        app.parse(argc, argv);
        // Thrown inside the try so that a mismatch is reported like other bad arguments. Without
        // this test the pairing loop below could read past the end of the times.
        if (files.size() != times.size()) {
            throw CLI::ValidationError("--screenshot and --at",
                                       "each --screenshot needs its own --at");
        }
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        std::cerr << "advert: " << error.what() << " (see advert --help)\n";
        return {std::nullopt, 2};
    }

    // IsMember has already limited the name to the two adapters, so whatever is not "ega" is
    // "vga".
    options.machine.adapter = machine == "ega" ? emu::Adapter::ega : emu::Adapter::vga;
    options.machine.heap_capacity = memory;
    options.machine.cycles_per_ms = speed;
    for (size_t k = 0; k < files.size(); ++k) {
        options.screenshots.push_back({files[k], times[k]});
    }
    // Screenshots are taken by the headless run, so asking for one selects it without the flag. A
    // recording still goes first, as main tests for its file before this flag.
    if (!options.screenshots.empty()) {
        options.headless = true;
    }
    return {std::move(options), 0};
}

}  // namespace host

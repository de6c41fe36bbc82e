/*
 * Plays the show to one caller, from options to exit status. A drop file is read first, so its
 * errors are reported before the tty's modes change; it can also set the speed and an end time.
 * Then the signal scope, raw mode and line are set up, the terminal is asked what it is unless the
 * type was given, and the result becomes the configuration of a Session that runs the show.
 */
#include "host/terminal/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string_view>

#include "host/terminal/private/choice.h"
#include "host/terminal/private/door32.h"
#include "host/terminal/private/line.h"
#include "host/terminal/private/session.h"

namespace host {

namespace {

// How long the terminal has to answer what it is.
constexpr std::chrono::milliseconds kAnswerTime{1000};
// The time a door keeps for the show's end and the terminal's restoring.
constexpr double kDoorEndMargin = 2.0;

// The match is exact: an unset variable or another spelling gives the 256 colours.
term::Colours utf8_colours() {
    const char* colour_term = std::getenv("COLORTERM");
    const std::string_view value = colour_term != nullptr ? colour_term : "";
    return value == "truecolor" || value == "24bit" ? term::Colours::truecolour
                                                    : term::Colours::xterm256;
}

}  // namespace

namespace term {

bool utf8_locale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, and the first non-empty one decides alone: LC_ALL=C
        // gives false even when LANG is en_US.UTF-8.
        if (value != nullptr && *value != 0) {
            std::string text(value);
            for (char& c : text) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
        }
    }
    return false;
}

Choice choose_type(const TerminalAnswer& answer, bool door_says_ansi, bool utf8) {
    // Tested before the drop file, or a SyncTERM caller coming through a door would lose the
    // palette.
    if (answer.syncterm) {
        return {TerminalType::ansi, true};
    }
    if (door_says_ansi || !answer.answered) {
        return {TerminalType::ansi, false};
    }
    if (answer.sixel) {
        return {TerminalType::sixel, false};
    }
    // A terminal that answers as a VT is a modern one where the locale is
    // UTF-8 (an SSH login's); elsewhere (a raw socket) it may be a BBS
    // terminal, which takes code page 437.
    return {utf8 ? TerminalType::utf8 : TerminalType::ansi, false};
}

}  // namespace term

double door_end_seconds(int64_t minutes_left) {
    // 5 minutes left give 298 seconds; zero or negative minutes give 0, not a negative time.
    return std::max(0.0, static_cast<double>(minutes_left) * 60.0 - kDoorEndMargin);
}

int run_terminal(const show_pc::Settings& given, const TerminalOptions& options) {
    show_pc::Settings settings = given;
    uint64_t baud = options.baud;
    bool door_says_ansi = false;
    if (!options.door_file.empty()) {
        term::DoorFile door;
        try {
            door = term::read_door32(options.door_file);
        } catch (const term::DoorFileError& error) {
            std::cerr << "advert: " << error.what() << '\n';
            return 2;
        }
        if (!door.ansi()) {
            std::cerr << "advert: " << options.door_file
                      << " says the caller's terminal shows plain ASCII (emulation 0); the show "
                         "needs ANSI\n";
            return 1;
        }
        // A speed given in the options wins over the drop file's.
        if (baud == 0 && !door.local()) {
            baud = door.baud;
        }
        // The end of the call's time is one more timed key, so the show ends as it does for a key
        // press.
        settings.key_times.push_back(door_end_seconds(door.minutes_left));
        door_says_ansi = true;
    }

    term::SignalScope signals;
    // Must come before the question, or a tty would hold the answers back until a line end and
    // echo them. Declared after the signal scope, it is destroyed first, so the modes return while
    // signals are still only noted.
    term::RawMode raw(STDIN_FILENO);
    term::FdLine line(STDIN_FILENO, STDOUT_FILENO);

    term::SessionConfig config;
    TerminalType type = options.type;
    if (type == TerminalType::ask) {
        bool hung_up = false;
        const term::TerminalAnswer answer = ask_terminal(line, kAnswerTime, hung_up);
        if (hung_up) {
            return 0;  // nobody to show it to
        }
        // Keys typed during the question are passed on, so that an early key still reaches the
        // show.
        config.keys_before = answer.keys;
        const term::Choice choice = term::choose_type(answer, door_says_ansi, term::utf8_locale());
        type = choice.type;
        if (choice.palette) {
            config.colours = term::Colours::ansi_palette;
        }
    }
    switch (type) {
        case TerminalType::ask:
        case TerminalType::ansi:
            break;
        case TerminalType::utf8:
            config.utf8 = true;
            config.colours = utf8_colours();
            break;
        case TerminalType::sixel:
            config.picture = term::Picture::sixel;
            // The encoder draws nothing in sixel mode, but Session::run sends its finish() when
            // the show throws; with utf8 set, that also leaves the alternate screen.
            config.utf8 = true;
            break;
    }
    config.baud = baud;

    term::Session session(line, config);
    int status = 1;
    try {
        status = session.run(settings);
    } catch (const std::exception& failure) {
        // Restored before the message, not by the destructor after it, so that the tty translates
        // the message's line end again.
        raw.restore();
        std::cerr << "advert: " << failure.what() << '\n';
        return 1;
    }
    return status;
}

}  // namespace host

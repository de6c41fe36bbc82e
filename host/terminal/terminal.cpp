#include "host/terminal/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string_view>

#include "host/terminal/private/door32.h"
#include "host/terminal/private/line.h"
#include "host/terminal/private/session.h"

namespace host {

namespace {

// How long the terminal has to answer what it is.
constexpr std::chrono::milliseconds kAnswerTime{1000};
// The time a door keeps for the show's end and the terminal's restoring.
constexpr double kDoorEndMargin = 2.0;

term::Colours utf8_colours() {
    const char* colour_term = std::getenv("COLORTERM");
    const std::string_view value = colour_term != nullptr ? colour_term : "";
    return value == "truecolor" || value == "24bit" ? term::Colours::truecolour
                                                    : term::Colours::xterm256;
}

}  // namespace

double door_end_seconds(int64_t minutes_left) {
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
        if (baud == 0 && !door.local()) {
            baud = door.baud;
        }
        settings.key_times.push_back(door_end_seconds(door.minutes_left));
        door_says_ansi = true;
    }

    term::SignalScope signals;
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
        config.keys_before = answer.keys;
        if (answer.syncterm) {
            type = TerminalType::ansi;
            config.colours = term::Colours::ansi_palette;
        } else if (door_says_ansi || !answer.answered) {
            type = TerminalType::ansi;
        } else {
            type = answer.sixel ? TerminalType::sixel : TerminalType::utf8;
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
            config.utf8 = true;
            break;
    }
    config.baud = baud;

    term::Session session(line, config);
    int status = 1;
    try {
        status = session.run(settings);
    } catch (const std::exception& failure) {
        raw.restore();
        std::cerr << "advert: " << failure.what() << '\n';
        return 1;
    }
    return status;
}

}  // namespace host

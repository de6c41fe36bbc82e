#include "host/terminal/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "emu/vga_timing.h"
#include "files/interrupt.h"
#include "host/terminal/private/choice.h"
#include "host/terminal/private/door32.h"
#include "host/terminal/private/layout.h"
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

Choice choose_type(const TerminalAnswer& answer, bool door_says_ansi, bool utf8, uint64_t baud) {
    if (answer.syncterm) {
        return {TerminalType::ansi, true};
    }
    if (door_says_ansi || !answer.answered) {
        return {TerminalType::ansi, false};
    }
    if (answer.sixel && (baud == 0 || baud >= kSixelLeastBaud)) {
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

namespace {

// The program's start, from which the show's clock runs: the wait for the
// terminal's answer is part of the show's time.
const term::Clock::time_point kProgramStart = term::Clock::now();

struct Ended {
    int status = 0;
    int signal = 0;  // the show ended by this signal: the program dies by it
};

// Whether a descriptor can be read (a tty opened for reading and writing).
bool readable(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

// The key times that end the show, moved earlier by the time since the
// program's start, so that they count from it.
void count_from_start(show_pc::Settings& settings, std::vector<double> ends) {
    const double waited = std::chrono::duration<double>(term::Clock::now() - kProgramStart).count();
    if (const std::optional<uint64_t> end = show_pc::end_key_moment(settings.machine.data)) {
        ends.push_back(static_cast<double>(*end) / static_cast<double>(emu::kDotsPerSecond));
    }
    for (const double end : ends) {
        settings.key_times.push_back(std::max(0.0, end - waited));
    }
}

// What the tty's window size tells: its rows and columns (the kernel's
// count wins over an answer: some terminals answer CSI 18 t with the two
// swapped), and its pixels where the terminal did not answer them.
void window_size(term::TerminalSize& size) {
    winsize window{};
    if (isatty(STDOUT_FILENO) == 0 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 ||
        window.ws_row == 0 || window.ws_col == 0) {
        return;
    }
    size.rows = window.ws_row;
    size.columns = window.ws_col;
    if (size.text_width <= 0 && size.cell_width <= 0 && window.ws_xpixel > 0 && window.ws_ypixel > 0) {
        size.text_width = window.ws_xpixel;
        size.text_height = window.ws_ypixel;
    }
}

Ended failed_write(const term::FdLine& line) {
    std::cerr << "advert: the show cannot be written to the caller's line: "
              << std::strerror(line.write_error() != 0 ? line.write_error() : EIO) << '\n';
    return {1, 0};
}

// The terminal asked on the tty `asked` (-1: the caller's line); nothing,
// with how the program ends, when the question found the line gone, a
// signal or the end of input (nobody to show the show to).
std::optional<term::TerminalAnswer> question(term::FdLine& line, int asked, bool size_only,
                                             Ended& ended) {
    bool hung_up = false;
    line.read_from(asked < 0 ? STDIN_FILENO : asked);
    term::TerminalAnswer answer = ask_terminal(line, kAnswerTime, hung_up, size_only);
    line.read_from(STDIN_FILENO);
    if (line.write_error() != 0) {
        ended = failed_write(line);
        return std::nullopt;
    }
    if (term::signal_noted()) {
        ended = {0, files::pending_signal()};
        return std::nullopt;
    }
    if (hung_up) {
        ended = {0, 0};
        return std::nullopt;
    }
    return answer;
}

Ended play(show_pc::Settings settings, TerminalType type, uint64_t baud, bool door_says_ansi,
           const std::vector<double>& ends) {
    term::SignalScope signals;
    // The tty that is asked: standard input, or standard output where only
    // it is a tty (its answers would otherwise be echoed and never read).
    const bool in_tty = isatty(STDIN_FILENO) != 0;
    const bool out_tty = isatty(STDOUT_FILENO) != 0;
    const int asked = in_tty ? STDIN_FILENO : out_tty && readable(STDOUT_FILENO) ? STDOUT_FILENO : -1;
    term::RawMode raw(in_tty ? STDIN_FILENO : out_tty ? STDOUT_FILENO : -1);
    term::FdLine line(STDIN_FILENO, STDOUT_FILENO);

    term::SessionConfig config;
    term::TerminalSize size;
    bool sized = false;  // the terminal was asked its size
    if (type == TerminalType::ask && !in_tty && out_tty && asked < 0) {
        // No answer can be read: what can be known chooses.
        type = !door_says_ansi && term::utf8_locale() ? TerminalType::utf8 : TerminalType::ansi;
    }
    if (type == TerminalType::ask) {
        Ended ended;
        const std::optional<term::TerminalAnswer> answer = question(line, asked, false, ended);
        if (!answer) {
            return ended;
        }
        if (asked == STDIN_FILENO) {
            config.keys_before = answer->keys;  // keys from the tty of the show's input only
        }
        size = answer->size;
        sized = true;
        const term::Choice choice = term::choose_type(*answer, door_says_ansi, term::utf8_locale(), baud);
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
            config.utf8 = true;
            break;
    }
    if (type == TerminalType::sixel && !sized && (asked >= 0 || !out_tty)) {
        // The picture is scaled to the terminal: its size is asked.
        Ended ended;
        const std::optional<term::TerminalAnswer> answer = question(line, asked, true, ended);
        if (!answer) {
            return ended;
        }
        if (asked == STDIN_FILENO) {
            config.keys_before = answer->keys;
        }
        size = answer->size;
    }
    window_size(size);
    config.layout = type == TerminalType::sixel ? term::sixel_layout(size) : term::cells_layout(size);
    config.baud = baud;
    count_from_start(settings, ends);

    term::Session session(line, config);
    int status = 1;
    try {
        status = session.run(settings);
    } catch (const std::exception& failure) {
        raw.restore();
        std::cerr << "advert: " << failure.what() << '\n';
        return {1, 0};
    }
    if (session.signalled()) {
        return {status, files::pending_signal()};
    }
    if (session.line_failed()) {
        return failed_write(line);
    }
    return {status, 0};
}

}  // namespace

int run_terminal(const show_pc::Settings& settings, const TerminalOptions& options) {
    uint64_t baud = options.baud;
    bool door_says_ansi = false;
    std::vector<double> ends;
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
            baud = door.baud;  // --baud, where given, wins
        }
        ends.push_back(door_end_seconds(door.minutes_left));
        door_says_ansi = true;
    }
    // A terminal that says it shows no colours (TERM=dumb, or unknown), as
    // a plain-ASCII caller; the drop file, where given, knows the caller
    // better than the board's own environment does.
    const char* term_name = std::getenv("TERM");
    const std::string_view term_value = term_name != nullptr ? term_name : "";
    if (options.type == TerminalType::ask && !door_says_ansi &&
        (term_value == "dumb" || term_value == "unknown")) {
        std::cerr << "advert: the terminal is TERM=" << term_value
                  << ", which shows no colours; the show needs ANSI (--terminal-type chooses a type)\n";
        return 1;
    }
    const Ended ended = play(settings, options.type, baud, door_says_ansi, ends);
    if (ended.signal != 0) {
        files::die_by(ended.signal);  // as a recording ends, once the terminal is back
    }
    return ended.status;
}

}  // namespace host

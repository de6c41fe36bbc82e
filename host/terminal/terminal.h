// The show played to a caller in a terminal, on standard input and output,
// as a board's door runs; and the advert as a still ANSI screen.
#ifndef ADVERT_HOST_TERMINAL_TERMINAL_H
#define ADVERT_HOST_TERMINAL_TERMINAL_H

#include <cstdint>
#include <string>
#include <vector>

#include "show_pc/run_show.h"

namespace host {

enum class TerminalType { ask, ansi, utf8, sixel };

struct TerminalOptions {
    TerminalType type = TerminalType::ask;
    uint64_t baud = 0;        // bits a second; 0: the drop file's, or no limit
    std::string door_file;    // a DOOR32.SYS drop file, or empty
};

// Plays the show until a key (or --key-at, or the drop file's time left)
// ends it, or the caller hangs up, or a signal comes; the terminal is put
// back as it was at every end. Returns the show's status, 2 for a drop
// file that cannot be used, 1 when the show fails.
int run_terminal(const show_pc::Settings& settings, const TerminalOptions& options);

// The seconds a show of the drop file's minutes left may last: its end
// comes early enough for the terminal to be put back.
double door_end_seconds(int64_t minutes_left);

// The advert (the logo and the seven lines as the reveal leaves them) as an
// 80-column code page 437 ANSI screen with a SAUCE record. Throws
// std::runtime_error with a one-line reason.
std::vector<uint8_t> ansi_advert(const show_pc::Settings& settings);

// Writes it, complete or not at all (files::write_together). Throws
// std::runtime_error with a one-line reason.
void write_ansi_advert(const std::string& file, const show_pc::Settings& settings);

}  // namespace host

#endif

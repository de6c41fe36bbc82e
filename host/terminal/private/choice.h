// What the show is sent as, from what the terminal answered.
#ifndef ADVERT_HOST_TERMINAL_CHOICE_H
#define ADVERT_HOST_TERMINAL_CHOICE_H

#include "host/terminal/private/encoder.h"
#include "host/terminal/private/line.h"
#include "host/terminal/terminal.h"

namespace host::term {

struct Choice {
    TerminalType type = TerminalType::ansi;
    bool palette = false;  // SyncTERM: colour 0 redefined as the show's
};

// The slowest line that carries a sixel picture of the show (16 KB, as
// the fireworks' pictures are at most) in about a second.
inline constexpr uint64_t kSixelLeastBaud = 163840;

// SyncTERM: ansi with its palette; where a drop file says ANSI or nothing
// answered: ansi; a terminal that reports sixel graphics: sixel, unless
// the line (baud, 0: no limit) is slower than kSixelLeastBaud; another
// that answered, or that slow line: utf8 where the locale is UTF-8, else
// ansi.
Choice choose_type(const TerminalAnswer& answer, bool door_says_ansi, bool utf8_locale,
                   uint64_t baud = 0);

// Whether the locale's characters are UTF-8: LC_ALL, else LC_CTYPE, else
// LANG, as the C library takes them.
bool utf8_locale();

}  // namespace host::term

#endif

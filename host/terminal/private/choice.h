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

// SyncTERM: ansi with its palette; where a drop file says ANSI or nothing
// answered: ansi; a terminal that reports sixel graphics: sixel; another
// that answered: utf8 where the locale is UTF-8, else ansi.
Choice choose_type(const TerminalAnswer& answer, bool door_says_ansi, bool utf8_locale);

// Whether the locale's characters are UTF-8: LC_ALL, else LC_CTYPE, else
// LANG, as the C library takes them.
bool utf8_locale();

}  // namespace host::term

#endif

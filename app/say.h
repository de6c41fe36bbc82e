// The front door's lines on standard error: "advert: " and the text, its
// control characters written out (files/printable.h), so that a file name
// with an escape or a line break in it cannot act on the terminal.
#ifndef ADVERT_APP_SAY_H
#define ADVERT_APP_SAY_H

#include <string>

namespace app {

// One line, "advert: TEXT".
void say(const std::string& text);
// Each line of the text ('\n' between them) on a line of its own, as it is
// but for its control characters (a file's faults, already named).
void say_lines(const std::string& text);

}  // namespace app

#endif

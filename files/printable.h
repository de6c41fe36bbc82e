// Text that is safe to print on a terminal in a one-line message: a file
// name with an escape character or a line break in it is shown, not obeyed.
#ifndef ADVERT_FILES_PRINTABLE_H
#define ADVERT_FILES_PRINTABLE_H

#include <string>
#include <string_view>

namespace files {

// The text with each control character (00h-1Fh, 7Fh) written out: \n, \r,
// \t, \e, or \xNN.
std::string printable(std::string_view text);

}  // namespace files

#endif

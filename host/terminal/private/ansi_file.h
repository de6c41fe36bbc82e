// An ANSI screen file: the cells as code page 437 text with ANSI-BBS
// colours, and the SAUCE record that describes it.
#ifndef ADVERT_HOST_TERMINAL_ANSI_FILE_H
#define ADVERT_HOST_TERMINAL_ANSI_FILE_H

#include <cstdint>
#include <string>

#include "host/terminal/private/encoder.h"

namespace host::term {

// The cells row by row, each row's trailing blanks left out and CR LF
// after it (none after a row that fills all 80 columns: the terminal has
// moved on already), blank rows at the end left out; the attributes reset
// at the start and the end. `rows` gets the number of rows written.
std::string ansi_screen(const TermGrid& cells, int* rows = nullptr);

// The 128-byte SAUCE record, version 00: a character file of type ANSi,
// 80 columns wide and `rows` high, font "IBM VGA", 8-pixel letters in the
// VGA's aspect. `date` is CCYYMMDD; `size` the file's size before the
// end-of-file mark (1Ah) and the record.
std::string sauce_record(const std::string& title, const std::string& date, uint32_t size,
                         int rows);

}  // namespace host::term

#endif

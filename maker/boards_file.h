// The board list from a text file: seven lines of UTF-8 or of code page
// 437, each at most 25 characters of code page 437 (spaces at a line's end
// do not count).
#ifndef ADVERT_MAKER_BOARDS_FILE_H
#define ADVERT_MAKER_BOARDS_FILE_H

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace maker {

// A file of the user's advert that cannot be used; the message is one line,
// "FILE:LINE:COLUMN: what is wrong" for a boards file, "FILE: ..." for a
// logo.
struct AdvertFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Seven rows of exactly 25 code page 437 bytes each.
using BoardRows = std::array<std::string, 7>;

// How the file's bytes are characters: UTF-8, or code page 437, a byte a
// character, as DOS and its BBS programs keep text.
enum class BoardsEncoding { utf8, cp437 };

// Reads the text: UTF-8 (a byte order mark at the start is skipped) or
// code page 437 (a Ctrl-Z at its end, DOS's end of file, is dropped),
// lines ended by LF or CR LF, the last one's end optional. Each line
// becomes one row: spaces at its end are dropped, then it is padded with
// spaces to 25 characters; a blank line is a row of spaces. `name` is the
// file's name in the messages.
BoardRows parse_boards(std::string_view text, const std::string& name,
                       BoardsEncoding encoding = BoardsEncoding::utf8);
BoardRows read_boards_file(const std::string& path,
                           BoardsEncoding encoding = BoardsEncoding::utf8);

}  // namespace maker

#endif

// A file of the user's advert read whole, up to what such a file can hold:
// a folder or a device is named for what it is, and a file longer than the
// bound (/dev/zero, a pipe that never ends) is refused once it passes it.
#ifndef ADVERT_MAKER_INPUT_FILE_H
#define ADVERT_MAKER_INPUT_FILE_H

#include <cstddef>
#include <string>

namespace maker {

// The file's bytes. `kind` says what the file should be ("a logo is a PNG
// file"), `too_long` why no such file is longer than `most` bytes. Throws
// AdvertFileError (maker/boards_file.h) with one line: "PATH: is a
// directory; KIND", "PATH: is a device; KIND", "PATH: cannot be read:
// REASON", "PATH: longer than MOST bytes; TOO_LONG".
std::string read_input_file(const std::string& path, size_t most, const std::string& kind,
                            const std::string& too_long);

}  // namespace maker

#endif

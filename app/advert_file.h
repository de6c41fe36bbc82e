// The advert file (TOML): the advert's inputs in [advert], its outputs in
// [make]; paths are relative to the file's folder.
#ifndef ADVERT_APP_ADVERT_FILE_H
#define ADVERT_APP_ADVERT_FILE_H

#include <optional>
#include <string>
#include <vector>

#include "maker/boards_file.h"

namespace app {

// One key as the option it stands for ("--logo"), with its value as that
// option's text (a path made relative to the file's folder) and the place
// that names it in a message: "FILE:LINE: [advert] logo".
struct AdvertEntry {
    std::string option;
    std::string text;
    std::string place;
};

struct AdvertFile {
    std::vector<AdvertEntry> advert;           // --logo, --fit-logo, --boards, ...
    std::optional<maker::BoardRows> lines;     // [advert] lines, seven of them
    std::string lines_place;
    std::vector<AdvertEntry> make;             // --write-dos, --record (each), --screenshot/--at, ...
};

// Reads the file. Throws maker::AdvertFileError with one line, "FILE:LINE:
// [TABLE] KEY: what is wrong" (or "FILE:LINE:COLUMN: ..." for TOML that
// does not parse): unknown tables and keys, wrong types and values.
AdvertFile read_advert_file(const std::string& path);

// The starter file that advert new writes: every key, commented.
std::string starter_advert_file();

}  // namespace app

#endif

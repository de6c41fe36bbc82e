// The user's advert as a data block (layout in assets/advert_data.h).
#ifndef ADVERT_MAKER_ADVERT_BLOCK_H
#define ADVERT_MAKER_ADVERT_BLOCK_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maker/boards_file.h"
#include "maker/logo_png.h"

namespace maker {

// A block of the given rows and logo; either left out is the compiled-in
// default's.
std::vector<uint8_t> make_advert_block(const std::optional<BoardRows>& rows,
                                       const std::optional<Logo>& logo);

// The block of --boards FILE and --logo FILE.png (each optional, empty for
// the default). Throws AdvertFileError with the one-line refusal.
std::vector<uint8_t> advert_block_from_files(const std::string& boards_file,
                                             const std::string& logo_file);

}  // namespace maker

#endif

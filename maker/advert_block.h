// The user's advert as a data block (layout in assets/advert_data.h).
#ifndef ADVERT_MAKER_ADVERT_BLOCK_H
#define ADVERT_MAKER_ADVERT_BLOCK_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maker/boards_file.h"
#include "maker/logo_png.h"

namespace maker {

// 8-bit red, green and blue, as a paint program gives a colour.
using Rgb = std::array<uint8_t, 3>;

// The sixteen colours of the board lines' gradient (entries 96-111, the
// glyphs' top row first) from a top and a bottom colour: row k is
// k / 15 of the way, each channel at the nearest 6-bit level.
std::array<Levels, 16> line_gradient(const Rgb& top, const Rgb& bottom);

// "RRGGBB,RRGGBB" (each with or without a leading '#', hexadecimal digits
// in either case): the top and the bottom colour; an empty error when
// the text is one, else what is wrong with it.
struct LineColours {
    Rgb top{};
    Rgb bottom{};
    std::string error;
};
LineColours parse_line_colours(std::string_view text);

// What a block is made of; each part left out is the compiled-in
// default's.
struct AdvertParts {
    std::optional<BoardRows> rows;
    std::optional<Logo> logo;
    std::optional<std::array<Levels, 16>> line_colours;
    uint16_t end_seconds = 0;  // 0: none, the show waits for a key
};

std::vector<uint8_t> make_advert_block(const AdvertParts& parts);
// The block of these rows and this logo, the rest the default's.
std::vector<uint8_t> make_advert_block(const std::optional<BoardRows>& rows,
                                       const std::optional<Logo>& logo);

// Where the user's advert comes from: --boards, --boards-encoding,
// --logo, --fit-logo, --line-colours, --end-after.
struct AdvertSource {
    std::string boards_file{};
    BoardsEncoding boards_encoding = BoardsEncoding::utf8;
    std::string logo_file{};
    bool fit_logo = false;
    std::optional<std::array<Levels, 16>> line_colours{};
    uint16_t end_seconds = 0;
    // The seven lines themselves (an advert file's), instead of a boards
    // file.
    std::optional<BoardRows> rows{};
};

// The block, and the lines to print about it (a logo whose colours had to
// move noticeably). Throws AdvertFileError with the one-line refusal.
struct MadeBlock {
    std::vector<uint8_t> block;
    std::vector<std::string> notices;
};
MadeBlock advert_block_from_files(const AdvertSource& source);

}  // namespace maker

#endif

// What callers see: the revealed advert as the VGA screen shows it and as
// the terminal host sends it to an ANSI (code page 437, 16 colours) and a
// UTF-8 (256 colours) caller, each cell drawn in the 8 x 16 font.
#ifndef ADVERT_APP_TERMINAL_SHEET_H
#define ADVERT_APP_TERMINAL_SHEET_H

#include <cstdint>
#include <vector>

namespace app {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top first
};

// The three side by side (the screen doubled to 640 x 400, the size of 80
// x 25 cells), at the moment the lines stand, for the machine's data block
// `block` (empty: the show's own).
RgbPicture terminal_sheet(const std::vector<uint8_t>& block);

// The picture as an 8-bit RGB PNG's bytes.
std::vector<uint8_t> rgb_png(const RgbPicture& picture);

}  // namespace app

#endif

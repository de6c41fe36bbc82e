// The pictures and text that the show carries: the logo and the board list
// (from the advert's data block, see assets/advert_data.h) and the display
// palette.
#ifndef ADVERT_ASSETS_ASSETS_H
#define ADVERT_ASSETS_ASSETS_H

#include <stdint.h>

#include "assets/advert_data.h"

namespace advert {

// The size of the project's own logo, the one compiled in.
constexpr uint16_t kLogoWidth = 158;
constexpr uint16_t kLogoHeight = 67;
constexpr uint16_t kPaletteColours = 170;

// The project's own logo: 158 × 67 colour indices, row-major, top row
// first. Made by the build from assets/logo.txt.
inline constexpr const uint8_t (&logo_image)[kLogoWidth * kLogoHeight] = default_advert.logo;

// 170 entries of red, green, blue, each a 6-bit DAC level.
extern const uint8_t palette_table[kPaletteColours * 3];

// The logo of the advert that runs: logo_width() × logo_height() colour
// indices, row-major, top row first.
const uint8_t* logo_pixels();
uint16_t logo_width();
uint16_t logo_height();
// Row k (0-6) of the advert's board list: 25 characters and a NUL.
const char* board_text(int16_t k);

const uint8_t* palette_data();

}  // namespace advert

#endif

// The pictures and text that the show carries: the logo, the board list and
// the display palette, from the advert's data block (assets/advert_data.h).
#ifndef ADVERT_ASSETS_ASSETS_H
#define ADVERT_ASSETS_ASSETS_H

#include <stdint.h>

#include "assets/advert_data.h"

namespace advert {

// The size of the project's own logo, the one compiled in.
constexpr uint16_t kLogoWidth = 158;
constexpr uint16_t kLogoHeight = 67;

// The project's own logo: 158 × 67 colour indices, row-major, top row
// first. Made by the build from assets/logo.txt.
inline constexpr const uint8_t (&logo_image)[kLogoWidth * kLogoHeight] = default_advert.logo;

// The project's own display palette, the one compiled in: 170 entries of
// red, green, blue, each a 6-bit DAC level.
inline constexpr const uint8_t (&palette_table)[kPaletteColours * 3] = default_advert.palette;

// The logo of the advert that runs: logo_width() × logo_height() colour
// indices, row-major, top row first.
const uint8_t* logo_pixels();
uint16_t logo_width();
uint16_t logo_height();
// Row k (0-6) of the advert's board list: 25 characters and a NUL.
const char* board_text(int16_t k);

// The display palette of the advert that runs: kPaletteColours entries of
// red, green, blue, each a 6-bit DAC level. Read while the program runs
// (the block is the running program's).
const uint8_t* palette_data();

}  // namespace advert

#endif

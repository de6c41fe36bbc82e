// The constant pictures that the show carries: the logo and the display
// palette.
#ifndef ADVERT_ASSETS_ASSETS_H
#define ADVERT_ASSETS_ASSETS_H

#include <stdint.h>

namespace advert {

constexpr uint16_t kLogoWidth = 158;
constexpr uint16_t kLogoHeight = 67;
constexpr uint16_t kPaletteColours = 170;

// 158 × 67 colour indices, row-major, top row first. Made by the build from
// assets/logo.txt.
extern const uint8_t logo_image[kLogoWidth * kLogoHeight];

// 170 entries of red, green, blue, each a 6-bit DAC level.
extern const uint8_t palette_table[kPaletteColours * 3];

const uint8_t* logo_pixels();
const uint8_t* palette_data();

}  // namespace advert

#endif

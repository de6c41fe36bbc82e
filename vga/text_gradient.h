// The gradient text rasteriser: draws text with the 8x16 ROM font into a
// picture in memory, each glyph row in a colour of its own.
#ifndef ADVERT_VGA_TEXT_GRADIENT_H
#define ADVERT_VGA_TEXT_GRADIENT_H

#include <stdint.h>

namespace advert {

constexpr int16_t kGlyphRows = 16;
constexpr int16_t kGlyphWidth = 8;

// Draws the NUL-terminated text with its top-left pixel at destination.
// Glyph row r is inked in colour (foreground + r) mod 256; clear pixels get
// background. stride is the distance between destination rows. Draws
// nothing while no font is loaded.
void draw_text_gradient(const char* text, uint8_t foreground, uint8_t background,
                        uint8_t* destination, int16_t stride);

}  // namespace advert

#endif

// Frame-buffer primitives: block copy, conditional pixel write and
// sampling scale maps for pictures in memory.
#ifndef ADVERT_VGA_FRAMEBUFFER_H
#define ADVERT_VGA_FRAMEBUFFER_H

#include <stdint.h>

namespace advert {

constexpr uint16_t kScreenSegment = 0xA000;
constexpr int16_t kScreenWidth = 320;
constexpr int16_t kScreenHeight = 200;

// Copies a w × h picture (stride w) onto the screen with its top-left pixel
// at (x, y). Opaque: colour 0 is copied like any other colour.
void put_block(int16_t x, int16_t y, int16_t w, int16_t h, const uint8_t* src);

// Writes colour new_colour at (x, y) only if the pixel holds old_colour.
void replace_pixel(int16_t x, int16_t y, uint16_t new_colour, uint16_t old_colour);

// Fills map with the source index that each destination index shows, for a
// source of length S sampled to length D. Shrinking writes D + 1 entries
// (entry D receives S), equal lengths write S.
void build_scale_map(int16_t S, int16_t D, int16_t* map);

// Copies the W × H picture src into the w × h picture dst through the column
// map CM and the row map RM.
void scale_copy(int16_t W, int16_t H, int16_t w, int16_t h, const int16_t* CM,
                const int16_t* RM, const uint8_t* src, uint8_t* dst);

}  // namespace advert

#endif

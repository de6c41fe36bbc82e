// The logo zoom: the logo grows at the top centre of the screen.
#ifndef ADVERT_EFFECTS_LOGO_ZOOM_H
#define ADVERT_EFFECTS_LOGO_ZOOM_H

#include <stdint.h>

namespace advert {

// A picture in memory and the buffer for its scaled copies.
struct ImageDesc {
    uint16_t height;
    uint16_t width;
    uint16_t size;     // height × width, a 16-bit product
    uint8_t* pixels;   // size bytes, row-major
    uint8_t* scaled;   // size bytes, each step's scaled picture
};

constexpr int16_t kColumnMapEntries = 320;
constexpr int16_t kRowMapEntries = 200;

extern int16_t column_map[kColumnMapEntries];
extern int16_t row_map[kRowMapEntries];

// Draws the picture at percent of its size, top centre of the screen.
// percent runs from 2 to 100; a value outside 0-100 is held to the nearest
// end, so that a step never enlarges or writes past the scaled buffer.
void zoom_logo(int16_t percent, ImageDesc* descriptor);

}  // namespace advert

#endif

#include "effects/logo_zoom.h"

#include "vga/framebuffer.h"
#include "vga/wrap16.h"

namespace advert {

int16_t column_map[kColumnMapEntries];
int16_t row_map[kRowMapEntries];

void zoom_logo(int16_t percent, ImageDesc* descriptor) {
    // Outside 0-100 a step would enlarge (or wrap) and write past the
    // scaled buffer; such a percent is held to the nearest end.
    if (percent > 100) {
        percent = 100;
    } else if (percent < 0) {
        percent = 0;
    }
    const uint16_t width = descriptor->width;
    const uint16_t height = descriptor->height;
    const int16_t sw = static_cast<int16_t>(mul16(width, static_cast<uint16_t>(percent)) / 100u);
    const int16_t sh = static_cast<int16_t>(mul16(height, static_cast<uint16_t>(percent)) / 100u);
    build_scale_map(static_cast<int16_t>(width), sw, column_map);
    build_scale_map(static_cast<int16_t>(height), sh, row_map);
    scale_copy(static_cast<int16_t>(width), static_cast<int16_t>(height), sw, sh, column_map,
               row_map, descriptor->pixels, descriptor->scaled);
    const int16_t x = static_cast<int16_t>(160 - sw / 2);
    put_block(x, 0, sw, sh, descriptor->scaled);
}

}  // namespace advert

/*
 * Rasterises text glyph by glyph from the font bitmap at font_ptr; nothing is clipped, so the
 * picture needs 8 columns per character and 16 rows.
 */
#include "vga/text_gradient.h"

#include "platform/platform.h"
#include "vga/display.h"
#include "vga/wrap16.h"

namespace advert {

void draw_text_gradient(const char* text, uint8_t foreground, uint8_t background,
                        uint8_t* destination, int16_t stride) {
    if (font_ptr.segment == 0) {
        return;
    }
    // Unsigned bytes keep codes above 127 positive: code 128 selects font offset 2048.
    const uint8_t* code = reinterpret_cast<const uint8_t*>(text);
    uint8_t* cell = destination;
    for (; *code != 0; ++code) {
        const uint16_t glyph =
            add16(font_ptr.offset, mul16(static_cast<uint16_t>(kGlyphRows), *code));
        uint8_t colour = foreground;
        uint8_t* out = cell;
        for (int16_t r = 0; r < kGlyphRows; ++r) {
            const uint8_t bits =
                platform::far_read(font_ptr.segment, add16(glyph, static_cast<uint16_t>(r)));
            for (uint8_t mask = 0x80; mask != 0; mask = static_cast<uint8_t>(mask >> 1)) {
                *out++ = (bits & mask) != 0 ? colour : background;
            }
            // The mask loop has already advanced out by 8, so a stride of 320 adds 312.
            out += stride - kGlyphWidth;
            colour = static_cast<uint8_t>(colour + 1u);  // wraps from 255 to 0
        }
        cell += kGlyphWidth;
    }
}

}  // namespace advert

/*
 * Runs the show from start to end: it checks for a VGA, takes both picture buffers while text is
 * still showing, switches to graphics, loads the palette, then plays the zoom, the board list and
 * the fireworks before returning to text mode. The ImageDesc carries the logo's size and buffers
 * to each zoom step.
 */
#include "sequence/show_main.h"

#include "assets/assets.h"
#include "effects/board_list.h"
#include "effects/fireworks.h"
#include "effects/logo_zoom.h"
#include "platform/platform.h"
#include "vga/display.h"
#include "vga/wrap16.h"

namespace advert {

namespace {

constexpr uint16_t kGraphicsMode = 0x13;
constexpr uint16_t kTextMode = 0x03;

// Both picture buffers are asked for while the display still shows text, so
// a failure is reported there and nothing else has happened yet.
[[noreturn]] void picture_buffers_failed() {
    platform::rt_print("Out of memory error #1\n");
    platform::rt_exit(1);
}

}  // namespace

int main() {
    if (vga_present() == 0) {
        platform::rt_print("Sorry, you need a VGA monitor to view the screen.\n");
        return 0;
    }

    const uint8_t* logo = logo_pixels();
    ImageDesc descriptor;
    descriptor.height = logo_height();
    descriptor.width = logo_width();
    descriptor.size = mul16(descriptor.height, descriptor.width);
    const uint8_t* palette = palette_data();

    // rt_calloc also gives null for a size of 0, so a logo without pixels ends here as well.
    descriptor.pixels = static_cast<uint8_t*>(platform::rt_calloc(descriptor.size, 1));
    if (descriptor.pixels == nullptr) {
        picture_buffers_failed();
    }
    for (uint16_t k = 0; k < descriptor.size; ++k) {
        descriptor.pixels[k] = logo[k];
    }
    descriptor.scaled = static_cast<uint8_t*>(platform::rt_calloc(descriptor.size, 1));
    if (descriptor.scaled == nullptr) {
        platform::rt_free(descriptor.pixels);
        picture_buffers_failed();
    }

    set_video_mode(kGraphicsMode);
    // The palette follows the mode switch, because the BIOS loads its default colours when it sets
    // a mode.
    for (uint16_t i = 0; i < kPaletteColours; ++i) {
        const uint8_t* entry = palette + mul16(3, i);
        set_dac_colour(i, entry[0], entry[1], entry[2]);
    }

    // Nineteen steps, from 10 to 100 by 5, so the last one draws the logo at full size.
    for (int16_t percent = 10; percent <= 100; percent = static_cast<int16_t>(percent + 5)) {
        zoom_logo(percent, &descriptor);
    }

    reveal_board_list();

    platform::rt_free(descriptor.scaled);
    for (int16_t k = 0; k < kBoardLines; ++k) {
        platform::rt_free(line_bitmaps[k]);
    }

    run_fireworks();

    set_video_mode(kTextMode);
    return 0;
}

}  // namespace advert

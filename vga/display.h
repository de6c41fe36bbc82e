// Display services: one operation per hardware service that the show needs.
#ifndef ADVERT_VGA_DISPLAY_H
#define ADVERT_VGA_DISPLAY_H

#include <stdint.h>

namespace advert {

// A real-mode pointer: segment, then offset.
struct FarPtr {
    uint16_t segment;
    uint16_t offset;
};

// The module's one piece of state: where the 8x16 ROM font lies. Null
// (segment 0) until load_rom_font runs.
extern FarPtr font_ptr;

void set_video_mode(uint16_t mode);
uint16_t vga_present();
void load_rom_font(uint16_t font);
void wait_retrace();
uint16_t in_retrace();
void set_dac_colour(uint16_t index, uint16_t red, uint16_t green, uint16_t blue);

// Puts the module back in its state at program start (font_ptr null), as a
// fresh load of the program would. Hosts that run the show more than once in
// one process call it before each run.
void reset_display_state();

}  // namespace advert

#endif

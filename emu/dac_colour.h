// What a colour of the VGA DAC looks like in 8 bits a channel. The DAC
// drives the monitor with 6-bit levels (0-63); widened as
// (v << 2) | (v >> 4), level 63 is full 255 and level 21 is 85, as the 8-bit
// screenshots of an emulator or a capture card show them.
#ifndef ADVERT_EMU_DAC_COLOUR_H
#define ADVERT_EMU_DAC_COLOUR_H

#include <cstdint>

namespace emu {

constexpr uint8_t dac_level_to_8bit(uint8_t level) {
    return static_cast<uint8_t>((level << 2) | (level >> 4));
}

// A DAC entry (red, green, blue levels) as 0xRRGGBB.
constexpr uint32_t dac_rgb(const uint8_t levels[3]) {
    return (uint32_t{dac_level_to_8bit(levels[0])} << 16) |
           (uint32_t{dac_level_to_8bit(levels[1])} << 8) | dac_level_to_8bit(levels[2]);
}

// A DAC entry as the bytes red, green, blue and an opaque alpha, in that
// order in memory (a canvas's RGBA pixels).
constexpr void dac_rgba(const uint8_t levels[3], uint8_t out[4]) {
    out[0] = dac_level_to_8bit(levels[0]);
    out[1] = dac_level_to_8bit(levels[1]);
    out[2] = dac_level_to_8bit(levels[2]);
    out[3] = 0xFF;
}

static_assert(dac_level_to_8bit(63) == 255 && dac_level_to_8bit(21) == 85 &&
              dac_level_to_8bit(0) == 0);

}  // namespace emu

#endif

// The standard DAC colours that the video BIOS loads with a mode.
#ifndef ADVERT_EMU_PALETTES_H
#define ADVERT_EMU_PALETTES_H

#include <cstdint>

namespace emu {

// Mode 13h: 256 entries of 6-bit red, green, blue.
extern const uint8_t kMode13DefaultPalette[256][3];

// Text modes: the 64 colours of the EGA-compatible set, entry i made of
// the bits rgbRGB of i (secondary at 21, primary at 42).
void text_mode_palette(uint8_t dac[256][3]);

// The attribute controller's map from the sixteen text colours to DAC
// entries in the text modes.
extern const uint8_t kTextAttributeMap[16];

}  // namespace emu

#endif

// The emulated adapter's video BIOS ROM at C000:0000 and the fonts in it.
#ifndef ADVERT_EMU_VIDEO_ROM_H
#define ADVERT_EMU_VIDEO_ROM_H

#include <cstdint>

namespace emu {

constexpr uint16_t kVideoRomSegment = 0xC000;
constexpr uint32_t kVideoRomLinear = 0xC0000;

// Where the fonts lie in the ROM (the offsets of a common VGA BIOS layout).
constexpr uint16_t kFont8x8LowOffset = 0x0100;   // characters 0-127
constexpr uint16_t kFont8x8HighOffset = 0x0500;  // characters 128-255
constexpr uint16_t kFont8x14Offset = 0x0900;
constexpr uint16_t kFont8x16Offset = 0x1700;
constexpr uint16_t kFont9x14AlternateOffset = 0x2700;  // empty table
constexpr uint16_t kFont9x16AlternateOffset = 0x2701;  // empty table

// The adapter's 8 × 16 font: glyph c at byte 16 × c, top row first, the
// leftmost pixel in bit 7. Made by the build from the text files in
// emu/font/.
extern const uint8_t kRomFont8x16[4096];

// The 8 × 14 and 8 × 8 fonts, derived from the 8 × 16 one as a BIOS of one
// font family would carry them: the 14-row cell drops the top and bottom
// rows, the 8-row cell merges each pair of rows.
void derive_font_8x14(const uint8_t* font8x16, uint8_t* out /* 3584 bytes */);
void derive_font_8x8(const uint8_t* font8x16, uint8_t* out /* 2048 bytes */);

}  // namespace emu

#endif

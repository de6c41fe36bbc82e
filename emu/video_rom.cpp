/*
 * Builds the video ROM image in the machine's memory from a single 8 × 16 font, with the smaller
 * fonts derived from its rows. Machine::font_information hands out addresses in this image,
 * directly or through the two interrupt vectors, so it must be installed before a program asks for
 * a font.
 */
#include "emu/video_rom.h"

#include <cstring>

#include "emu/machine.h"

namespace emu {

void derive_font_8x14(const uint8_t* font8x16, uint8_t* out) {
    for (int c = 0; c < 256; ++c) {
        std::memcpy(out + c * 14, font8x16 + c * 16 + 1, 14);
    }
}

void derive_font_8x8(const uint8_t* font8x16, uint8_t* out) {
    for (int c = 0; c < 256; ++c) {
        for (int row = 0; row < 8; ++row) {
            // OR keeps a stroke that is only one row high; row 3 merges source rows 6 and 7.
            out[c * 8 + row] = static_cast<uint8_t>(font8x16[c * 16 + 2 * row] |
                                                    font8x16[c * 16 + 2 * row + 1]);
        }
    }
}

namespace {

// Each vector takes four bytes, offset first and low bytes first: number 43h starts at 10Ch.
void set_vector(std::vector<uint8_t>& memory, int number, uint16_t segment, uint16_t offset) {
    const size_t at = static_cast<size_t>(number) * 4;
    memory[at] = static_cast<uint8_t>(offset);
    memory[at + 1] = static_cast<uint8_t>(offset >> 8);
    memory[at + 2] = static_cast<uint8_t>(segment);
    memory[at + 3] = static_cast<uint8_t>(segment >> 8);
}

}  // namespace

void Machine::install_video_rom() {
    uint8_t* rom = &memory_[kVideoRomLinear];
    // The ROM signature and its size in 512-byte blocks (32 KiB).
    rom[0] = 0x55;
    rom[1] = 0xAA;
    rom[2] = 0x40;
    // The fonts lie end to end, this one filling 1700h to 26FFh, so a larger font would overwrite
    // what follows.
    std::memcpy(rom + kFont8x16Offset, kRomFont8x16, sizeof kRomFont8x16);
    derive_font_8x14(kRomFont8x16, rom + kFont8x14Offset);
    uint8_t font8x8[2048];
    derive_font_8x8(kRomFont8x16, font8x8);
    std::memcpy(rom + kFont8x8LowOffset, font8x8, 1024);
    std::memcpy(rom + kFont8x8HighOffset, font8x8 + 1024, 1024);
    rom[kFont9x14AlternateOffset] = 0;  // no alternate glyphs
    rom[kFont9x16AlternateOffset] = 0;
    // Interrupt 1Fh points to the upper half of the 8 × 8 font, interrupt
    // 43h to the graphics font.
    set_vector(memory_, 0x1F, kVideoRomSegment, kFont8x8HighOffset);
    // The segment set here has to stay valid, since set_mode rewrites only the offset bytes for
    // mode 13h.
    set_vector(memory_, 0x43, kVideoRomSegment, kFont8x8LowOffset);
}

}  // namespace emu

// The advert's data block: the seven board lines, the display palette, the
// logo and when the show ends, in one run of bytes that every target fills
// in its own way. The compiled-in default
// is assets/default_advert.cpp; the emulated PC gets a block from its host;
// the DOS program carries one at the end of its file (dos/startup.S moves it
// above the stack), which `advert --write-dos` replaces.
//
// Layout, all numbers 16-bit little-endian:
//
//   offset   0  8 bytes  the mark "ADVERT" 1Ah 02h (format 2)
//   offset   8  2 bytes  the size of the whole block in bytes
//   offset  10  2 bytes  the logo's width, 1 to 320
//   offset  12  2 bytes  the logo's height, 1 to 74
//   offset  14  2 bytes  the end time: seconds from the program's start
//                        after which a key ends the fireworks (at the
//                        BIOS clock's next tick), 1 to 3600; 0 = none, the
//                        show waits for a key
//   offset  16  7 × 40   the board lines: row k at 16 + 40k, 25 code page
//                        437 characters and then NULs to the end of the slot
//   offset 296  170 × 3  the display palette: colour k's red, green and
//                        blue, each a 6-bit DAC level 0-63
//   offset 806  w × h    the logo, colour indices, row-major, top row first
//
// The show reads the block through the accessors of assets/assets.h; the
// build places the default one; the writers fill and check one with
// check_advert_block below.
#ifndef ADVERT_ASSETS_ADVERT_DATA_H
#define ADVERT_ASSETS_ADVERT_DATA_H

// For the DOS start-up, which is assembly: where the block's size and its
// end time lie.
#define ADVERT_BLOCK_SIZE_OFFSET 8
#define ADVERT_BLOCK_END_OFFSET 14

#ifndef __ASSEMBLER__

#include <stdint.h>

namespace advert {

constexpr int16_t kBoardLines = 7;
constexpr int16_t kBoardSlot = 40;
constexpr uint16_t kBoardTextLength = 25;

// The logo ends above row 75, where the first board line begins.
constexpr uint16_t kLogoMaxWidth = 320;
constexpr uint16_t kLogoMaxHeight = 74;

constexpr uint16_t kBlockMarkLength = 8;
constexpr uint8_t kBlockMark[kBlockMarkLength] = {'A', 'D', 'V', 'E', 'R', 'T', 0x1A, 0x02};
constexpr uint16_t kBlockSizeOffset = ADVERT_BLOCK_SIZE_OFFSET;
constexpr uint16_t kBlockWidthOffset = 10;
constexpr uint16_t kBlockHeightOffset = 12;
constexpr uint16_t kBlockEndOffset = ADVERT_BLOCK_END_OFFSET;
constexpr uint16_t kBlockBoardsOffset = 16;
constexpr uint16_t kPaletteColours = 170;
constexpr uint16_t kBlockPaletteOffset = kBlockBoardsOffset + kBoardLines * kBoardSlot;  // 296
constexpr uint16_t kBlockLogoOffset = kBlockPaletteOffset + kPaletteColours * 3;         // 806

// The longest end time, in seconds.
constexpr uint16_t kMaxEndSeconds = 3600;

constexpr uint32_t block_size_for(uint32_t width, uint32_t height) {
    return kBlockLogoOffset + width * height;
}
constexpr uint32_t kBlockMaxSize = block_size_for(kLogoMaxWidth, kLogoMaxHeight);

constexpr uint16_t read16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// The colours a logo may use: any but those that the fireworks draw with
// and erase wherever they still stand, the rocket's (15) and sixteen from
// each burst's base colour (64, 115, 131, 162, 50 and 72, in
// effects/particle_tables.cpp). A logo pixel of one would be drawn over or
// erased. This is the one rule about a logo's colours: the check below (the
// writers' and the web page's), the PNG reader and its nearest-colour
// matching all ask it.
#define ADVERT_LOGO_COLOURS "any colour but 15, 50-87, 115-146 and 162-177"
constexpr bool logo_colour_allowed(uint8_t colour) {
    return !(colour == 15 || (colour >= 50 && colour <= 87) || (colour >= 115 && colour <= 146) ||
             (colour >= 162 && colour <= 177));
}

// Why the bytes are not a block the show can use, or null when they are:
// the mark, a size that matches the logo and the bytes given, a logo within
// 320 × 74 in the colours a logo may use, an end time of at most an hour,
// seven board lines of exactly 25 characters, none of them NUL, each
// followed by NULs to the end of its slot, and palette levels of 6 bits.
constexpr const char* check_advert_block(const uint8_t* bytes, uint32_t length) {
    if (length < kBlockLogoOffset) {
        return "shorter than the block's header, board lines and palette";
    }
    for (uint16_t k = 0; k + 1 < kBlockMarkLength; ++k) {
        if (bytes[k] != kBlockMark[k]) {
            return "not an advert data block (its mark is missing)";
        }
    }
    if (bytes[kBlockMarkLength - 1] != kBlockMark[kBlockMarkLength - 1]) {
        return "an advert data block of another format (write it again with this advert)";
    }
    const uint16_t width = read16(bytes + kBlockWidthOffset);
    const uint16_t height = read16(bytes + kBlockHeightOffset);
    if (width < 1 || width > kLogoMaxWidth || height < 1 || height > kLogoMaxHeight) {
        return "the logo is not 1 to 320 pixels wide and 1 to 74 high";
    }
    if (read16(bytes + kBlockSizeOffset) != block_size_for(width, height) ||
        length != block_size_for(width, height)) {
        return "the block's size does not match its logo";
    }
    if (read16(bytes + kBlockEndOffset) > kMaxEndSeconds) {
        return "the end time is more than an hour";
    }
    for (uint16_t k = 0; k < kPaletteColours * 3; ++k) {
        if (bytes[kBlockPaletteOffset + k] > 63) {
            return "a palette level is more than 63";
        }
    }
    for (int16_t k = 0; k < kBoardLines; ++k) {
        const uint8_t* slot = bytes + kBlockBoardsOffset + k * kBoardSlot;
        for (int16_t c = 0; c < kBoardSlot; ++c) {
            if ((slot[c] == 0) != (c >= static_cast<int16_t>(kBoardTextLength))) {
                return "a board line is not 25 characters followed by NULs";
            }
        }
    }
    const uint32_t pixels = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    for (uint32_t k = 0; k < pixels; ++k) {
        if (!logo_colour_allowed(bytes[kBlockLogoOffset + k])) {
            return "a logo pixel has a colour that the fireworks draw with or erase; a logo may "
                   "use " ADVERT_LOGO_COLOURS;
        }
    }
    return nullptr;
}

// The default block as one object, so that it lies in one piece.
struct DefaultAdvert {
    uint8_t header[kBlockBoardsOffset];
    char boards[kBoardLines][kBoardSlot];
    uint8_t palette[kPaletteColours * 3];
    uint8_t logo[158 * 67];
};
static_assert(sizeof(DefaultAdvert) == block_size_for(158, 67));

extern const DefaultAdvert default_advert;

}  // namespace advert

#endif  // __ASSEMBLER__

#endif

#include "assets/assets.h"
#include "platform/platform.h"

namespace advert {

// The block that the program was loaded with; whoever loads it has checked
// it (check_advert_block), so the show takes it as it is.
namespace {
const uint8_t* block() {
    return platform::program_data();
}
}  // namespace

const uint8_t* logo_pixels() {
    return block() + kBlockLogoOffset;
}

uint16_t logo_width() {
    return read16(block() + kBlockWidthOffset);
}

uint16_t logo_height() {
    return read16(block() + kBlockHeightOffset);
}

const uint8_t* palette_data() {
    return block() + kBlockPaletteOffset;
}

const char* board_text(int16_t k) {
    return reinterpret_cast<const char*>(block() + kBlockBoardsOffset + k * kBoardSlot);
}

}  // namespace advert

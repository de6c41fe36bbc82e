/*
 * Computes the text modes' DAC colours and holds the table that picks sixteen of them.
 */
#include "emu/palettes.h"

namespace emu {

// Colour 6 uses entry 20, binary 010100: primary red and secondary green, so (42, 21, 0), a brown
// instead of entry 6's (42, 42, 0).
const uint8_t kTextAttributeMap[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                       56, 57, 58, 59, 60, 61, 62, 63};

void text_mode_palette(uint8_t dac[256][3]) {
    for (int i = 0; i < 256; ++i) {
        if (i >= 64) {
            dac[i][0] = dac[i][1] = dac[i][2] = 0;
            continue;
        }
        const int primary[3] = {(i >> 2) & 1, (i >> 1) & 1, i & 1};
        const int secondary[3] = {(i >> 5) & 1, (i >> 4) & 1, (i >> 3) & 1};
        for (int c = 0; c < 3; ++c) {
            dac[i][c] = static_cast<uint8_t>(42 * primary[c] + 21 * secondary[c]);
        }
    }
}

}  // namespace emu

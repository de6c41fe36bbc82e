// The show's constant tables against the values printed for them.
#include <gtest/gtest.h>

#include <cstring>

#include "assets/assets.h"
#include "assets/advert_data.h"
#include "effects/fireworks.h"
#include "reference.h"

namespace {

// Compares the show's constant tables entry by entry with the values in reference.h, and the
// failure messages carry the index of the entry or row.
TEST(Tables, DisplayPaletteHoldsThePrintedLevels) {
    const uint8_t* palette = advert::default_advert.palette;
    for (int i = 0; i < 170; ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(palette[3 * i + k], reference::kPalette[i][k]) << "colour " << i << "." << k;
        }
    }
}

TEST(Tables, ParticlePathsAndBurstColours) {
    for (int p = 0; p < 10; ++p) {
        for (int s = 0; s < 16; ++s) {
            EXPECT_EQ(advert::particle_dx[p][s], reference::kParticleDx[p][s]) << p << "," << s;
            EXPECT_EQ(advert::particle_dy[p][s], reference::kParticleDy[p][s]) << p << "," << s;
        }
    }
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(advert::burst_colours[k], reference::kBurstColours[k]) << k;
    }
}

TEST(Tables, BoardListRowsAreTheBoardsPaddedWithNuls) {
    for (int k = 0; k < 7; ++k) {
        const char* row = advert::default_advert.boards[k];
        EXPECT_STREQ(row, reference::kBoardList[k]) << k;
        // EXPECT_STREQ above stops at the first NUL, so it says nothing of the bytes behind it.
        // Columns 25 to 39 are read one by one, and a stray byte left there fails the test.
        for (int c = 25; c < 40; ++c) EXPECT_EQ(row[c], 0) << k;
    }
}

}  // namespace

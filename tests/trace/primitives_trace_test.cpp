// Empty blocks and copies, which the show never asks for, touch nothing.
#include <gtest/gtest.h>

#include <vector>

#include "recording_pc.h"
#include "vga/framebuffer.h"

namespace {

// Passes each call a zero or negative extent, then looks for an effect in the event log, the
// destination buffer and the screen. The destination starts as 0xEE, unlike the source's 7, so
// even one copied byte would show in the comparison.
TEST(PrimitivesTrace, BlocksAndCopiesOfNoWidthOrHeightDoNothing) {
    trace::RecordingPc pc;
    const std::vector<uint8_t> src(64, 7);
    std::vector<uint8_t> dst(64, 0xEE);
    const int16_t map[4] = {0, 1, 2, 3};
    pc.run([&] {
        advert::put_block(10, 10, 0, 5, src.data());
        advert::put_block(10, 10, 5, 0, src.data());
        advert::put_block(10, 10, -3, 2, src.data());
        advert::scale_copy(8, 8, 0, 4, map, map, src.data(), dst.data());
        advert::scale_copy(8, 8, 4, 0, map, map, src.data(), dst.data());
        return 0;
    });
    EXPECT_TRUE(pc.log().empty());
    EXPECT_EQ(dst, std::vector<uint8_t>(64, 0xEE));
    EXPECT_EQ(pc.screen(), std::vector<uint8_t>(64000, 0));
}

}  // namespace

// The frames of a video as the encoder takes them, so that it needs no
// filter of its own: the screen scaled by a whole number with the one
// scaler of the hosts (each VGA pixel becomes 2 × 2 samples) and turned
// into Y'CbCr 4:2:0 (BT.601 coefficients, limited range), the format every
// player and phone decodes: each VGA pixel is 2 × 2 luma samples and
// exactly one chroma sample of each kind, the chroma grid's own cell, so no
// colour bleeds into a neighbour. The 4:3
// shape of the monitor travels as the sample aspect ratio 5:6 (a VGA pixel
// is 1.2 times as tall as wide).
#ifndef ADVERT_HOST_RECORD_VIDEO_FRAMES_H
#define ADVERT_HOST_RECORD_VIDEO_FRAMES_H

#include <cstdint>
#include <vector>

#include "emu/machine.h"
#include "host/picture/picture_scaler.h"

namespace host::record {

// Even, so that the chroma grid of 4:2:0 divides each pixel's block.
constexpr int kVideoScale = 2;
static_assert(kVideoScale % 2 == 0);
constexpr int kVideoWidth = 320 * kVideoScale;
constexpr int kVideoHeight = 200 * kVideoScale;
// 320 × 200 shown at 4:3: a sample is (4 / 3) / (320 / 200) = 5/6 as wide
// as it is tall.
constexpr int kSampleAspectWidth = 5;
constexpr int kSampleAspectHeight = 6;

struct YCbCr {
    uint8_t y = 0;
    uint8_t cb = 0;
    uint8_t cr = 0;

    bool operator==(const YCbCr&) const = default;
};

// 0xRRGGBB in BT.601 Y'CbCr, limited range (Y' 16-235, Cb and Cr 16-240).
YCbCr ycbcr_of(uint32_t rgb);

class VideoFrames {
public:
    // With more than one buffer, a frame that changed goes into the next
    // buffer of the ring, so that a frame handed on stays as it was while
    // the next ones are made (until all the others have been used).
    explicit VideoFrames(size_t buffers = 1);

    // The frame for a 320 × 200 screen: the Y' plane, kVideoWidth ×
    // kVideoHeight, then the Cb and Cr planes at half that width and
    // height, as FFmpeg's yuv420p. Only what the screen changed is made
    // again.
    const std::vector<uint8_t>& frame(const emu::Screen& screen);

    static constexpr size_t kFrameBytes =
        static_cast<size_t>(kVideoWidth) * kVideoHeight * 3 / 2;

private:
    PictureScaler scaler_;
    uint8_t palette_[256][3] = {};
    ColourValues colours_{};         // packed Y'CbCr of each colour index
    bool drawn_ = false;
    std::vector<uint32_t> picture_;  // scaled
    std::vector<std::vector<uint8_t>> ring_;
    size_t current_ = 0;
};

}  // namespace host::record

#endif

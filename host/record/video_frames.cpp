/*
 * Turns a 320 × 200 indexed screen into the planes of a 4:2:0 frame, redoing only what changed.
 * Palette entries are converted to Y'CbCr first and packed like RGB, so the scaler writes
 * converted samples and no pixel needs colour arithmetic afterwards. The rows the scaler reports
 * as drawn are then split into three planes in a ring buffer, which therefore must already hold
 * the previous frame.
 */
#include "host/record/video_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "emu/dac_colour.h"

namespace host::record {

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;

uint8_t quantise(double value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// Y' in bits 16-23, Cb in 8-15, Cr in 0-7, so that the scaler blends each
// as one channel.
uint32_t packed(const YCbCr& c) {
    return 0xFF000000u | (uint32_t{c.y} << 16) | (uint32_t{c.cb} << 8) | c.cr;
}

}  // namespace

// Dividing by 1.772 = 2 × (1 - 0.114) and 1.402 = 2 × (1 - 0.299) brings both differences into
// -0.5 to 0.5. Pure blue (0x0000FF) has y = 0.114, so Y' = 41, Cb = 128 + 112 = 240 and Cr = 110;
// greys give 128 for both.
YCbCr ycbcr_of(uint32_t rgb) {
    const double r = static_cast<double>((rgb >> 16) & 0xFF) / 255.0;
    const double g = static_cast<double>((rgb >> 8) & 0xFF) / 255.0;
    const double b = static_cast<double>(rgb & 0xFF) / 255.0;
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    YCbCr c;
    c.y = quantise(16 + 219 * y);
    c.cb = quantise(128 + 224 * (b - y) / 1.772);
    c.cr = quantise(128 + 224 * (r - y) / 1.402);
    return c;
}

VideoFrames::VideoFrames(size_t buffers)
    : picture_(static_cast<size_t>(kVideoWidth) * kVideoHeight),
      ring_(std::max<size_t>(buffers, 1), std::vector<uint8_t>(kFrameBytes)) {
    scaler_.configure(kScreenWidth, kScreenHeight, kVideoScale, kVideoWidth, kVideoHeight);
}

const std::vector<uint8_t>& VideoFrames::frame(const emu::Screen& screen) {
    if (screen.width != kScreenWidth || screen.height != kScreenHeight) {
        throw std::logic_error("a video recording takes 320 x 200 frames");
    }
    // palette_ starts as zeros, so an all-black first palette would compare equal; drawn_ makes
    // the first call fill colours_ regardless.
    if (!drawn_ || std::memcmp(palette_, screen.palette, sizeof palette_) != 0) {
        std::memcpy(palette_, screen.palette, sizeof palette_);
        for (int k = 0; k < 256; ++k) {
            colours_[static_cast<size_t>(k)] = packed(ycbcr_of(emu::dac_rgb(palette_[k])));
        }
    }
    drawn_ = true;
    // Only the rows that changed are drawn, and split into the planes.
    const auto [first, last] =
        scaler_.draw(screen.pixels.data(), colours_, picture_.data(), kVideoWidth);
    if (first == last) {
        return ring_[current_];  // the same picture as the frame before
    }
    // The next buffer holds an older frame, and only rows first to last - 1 are rewritten below,
    // so the rest must be copied over. A single buffer is updated in place.
    if (ring_.size() > 1) {
        const std::vector<uint8_t>& before = ring_[current_];
        current_ = (current_ + 1) % ring_.size();
        std::memcpy(ring_[current_].data(), before.data(), kFrameBytes);
    }
    // Luma for every sample; chroma once a VGA pixel, from the first of
    // its samples (all of them hold its colour).
    constexpr size_t kLuma = static_cast<size_t>(kVideoWidth) * kVideoHeight;
    constexpr int kChromaWidth = kVideoWidth / 2;
    uint8_t* luma = ring_[current_].data();
    uint8_t* blue = luma + kLuma;
    uint8_t* red = blue + kLuma / 4;
    const size_t from = static_cast<size_t>(first) * kVideoWidth;
    const size_t to = static_cast<size_t>(last) * kVideoWidth;
    for (size_t k = from; k < to; ++k) {
        luma[k] = static_cast<uint8_t>(picture_[k] >> 16);
    }
    // Rounded outwards, so a chroma row is redone when either of its luma rows changed: first = 3,
    // last = 7 gives chroma rows 1 to 3, covering luma rows 2 to 7.
    for (int row = first / 2; row < (last + 1) / 2; ++row) {
        const uint32_t* samples = picture_.data() + static_cast<size_t>(2 * row) * kVideoWidth;
        const size_t at = static_cast<size_t>(row) * kChromaWidth;
        for (int x = 0; x < kChromaWidth; ++x) {
            const uint32_t sample = samples[2 * x];
            blue[at + static_cast<size_t>(x)] = static_cast<uint8_t>(sample >> 8);
            red[at + static_cast<size_t>(x)] = static_cast<uint8_t>(sample);
        }
    }
    return ring_[current_];
}

}  // namespace host::record

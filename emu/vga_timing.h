// Mode 13h display timing: a 25.175 MHz dot clock, 800 dots a line, 449
// lines a frame (70.086 frames a second), 400 visible lines, vertical sync on
// lines 412 and 413.
#ifndef ADVERT_EMU_VGA_TIMING_H
#define ADVERT_EMU_VGA_TIMING_H

#include <cstdint>

namespace emu {

constexpr uint64_t kDotsPerSecond = 25175000;
constexpr uint64_t kDotsPerMs = 25175;
constexpr uint32_t kDotsPerLine = 800;
constexpr uint32_t kLinesPerFrame = 449;
constexpr uint32_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;  // 359,200
constexpr uint32_t kVisibleLines = 400;
constexpr uint32_t kVisibleDots = 640;  // of each line
constexpr uint32_t kSyncFirstLine = 412;
constexpr uint32_t kSyncEndLine = 414;  // exclusive

// Input status register 1 (port 3DAh) at a moment measured in dots from the
// start of the first frame: bit 3 during vertical sync, bit 0 whenever the
// beam is outside the visible area.
inline uint8_t input_status_1(uint64_t dots) {
    const uint32_t in_frame = static_cast<uint32_t>(dots % kDotsPerFrame);
    const uint32_t line = in_frame / kDotsPerLine;
    const uint32_t dot = in_frame % kDotsPerLine;
    uint8_t status = 0;
    if (line >= kSyncFirstLine && line < kSyncEndLine) {
        status |= 0x08;
    }
    if (line >= kVisibleLines || dot >= kVisibleDots) {
        status |= 0x01;
    }
    return status;
}

// The moment frame k begins, in nanoseconds from the first: k x 359,200
// dots at 25.175 MHz is k x 14,368,000,000 / 1007 ns, with no rounding
// drift (good for months of frames in 64 bits).
constexpr uint64_t frame_start_ns(uint64_t frame) {
    static_assert(uint64_t{kDotsPerFrame} * 1000000 * 1007 ==
                  uint64_t{14368000000} * (kDotsPerSecond / 1000));
    return frame * uint64_t{14368000000} / 1007;
}

inline uint64_t seconds_to_dots(double seconds) {
    return static_cast<uint64_t>(seconds * static_cast<double>(kDotsPerSecond) + 0.5);
}

inline double dots_to_seconds(uint64_t dots) {
    return static_cast<double>(dots) / static_cast<double>(kDotsPerSecond);
}

}  // namespace emu

#endif

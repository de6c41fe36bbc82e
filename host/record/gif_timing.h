// GIF frame timing. GIF delays are whole centiseconds, and browsers show a
// delay of 0 or 1 as 10, so every picture gets at least 2. A picture is
// shown until the frame boundary where the next one appears; its delay is
// the rounded time of that boundary less the delays already given, which
// keeps the running total within half a centisecond of the true time. A
// picture that would get less than 2 is left out and the next one takes its
// place.
#ifndef ADVERT_HOST_RECORD_GIF_TIMING_H
#define ADVERT_HOST_RECORD_GIF_TIMING_H

#include <cstdint>

#include "emu/vga_timing.h"

namespace host::record {

constexpr uint32_t kMinimumDelay = 2;
constexpr uint32_t kMaximumDelay = 65535;  // a GIF delay is 16 bits

// The frame boundary n frames after the recording's start, rounded to the
// nearest centisecond.
constexpr uint64_t centiseconds_at(uint64_t frames) {
    return (frames * emu::kDotsPerFrame * 100 + emu::kDotsPerSecond / 2) / emu::kDotsPerSecond;
}

class DelayClock {
public:
    // The delay of a picture that is shown until `end` (frames from the
    // start), after the delays given so far; 0 when it would be under the
    // minimum and the picture is to be left out.
    uint64_t delay_until(uint64_t end) const {
        const uint64_t at = centiseconds_at(end);
        return at >= given_ + kMinimumDelay ? at - given_ : 0;
    }
    // What is left to give at the end of the recording (the last picture's
    // extension when it is too short to stand on its own: 0 or 1).
    uint64_t remainder_until(uint64_t end) const {
        const uint64_t at = centiseconds_at(end);
        return at > given_ ? at - given_ : 0;
    }
    void give(uint64_t delay) { given_ += delay; }
    uint64_t given() const { return given_; }

private:
    uint64_t given_ = 0;
};

}  // namespace host::record

#endif

// What the window's two threads share: the newest frame, the keys that came
// in, the request to end and the show's outcome, and the pacing clock.
#ifndef ADVERT_HOST_WINDOW_FRAME_EXCHANGE_H
#define ADVERT_HOST_WINDOW_FRAME_EXCHANGE_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emu/vga_timing.h"
#include "host/window/private/dos_keys.h"

namespace host::win {

using Clock = std::chrono::steady_clock;

inline Clock::duration frame_wall_time(uint64_t frame) {
    // k × 359,200 dots at 25.175 MHz is k × 14,368,000,000 / 1007 ns, with
    // no rounding drift (good for months of frames in 64 bits).
    static_assert(uint64_t{emu::kDotsPerFrame} * 1000000 * 1007 ==
                  uint64_t{14368000000} * (emu::kDotsPerSecond / 1000));
    const auto ns = static_cast<int64_t>(frame * uint64_t{14368000000} / 1007);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
}

inline constexpr Clock::duration kFramePeriod =
    std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(
        static_cast<int64_t>(uint64_t{emu::kDotsPerFrame} * 1000000000u / emu::kDotsPerSecond)));

// Hooks for the tests and the benchmark, read from the environment:
// ADVERT_WINDOW_HOLD_FRAME=k stops the virtual clock after frame k has been
// handed to the window, until a key comes or the show is ended (so that a
// test can look at a known frame); ADVERT_WINDOW_STATS=FILE writes the
// pacing figures there at the end, with the virtual moment the show ended
// and the keys it was given (so that a test can tell what the show did
// without timing it).
struct Hooks {
    std::optional<uint64_t> hold_frame;
    std::string stats_file;
};

inline Hooks read_hooks() {
    Hooks hooks;
    if (const char* hold = std::getenv("ADVERT_WINDOW_HOLD_FRAME"); hold != nullptr && *hold) {
        char* end = nullptr;
        const unsigned long long frame = std::strtoull(hold, &end, 10);
        if (end != nullptr && *end == 0) {
            hooks.hold_frame = frame;
        }
    }
    if (const char* stats = std::getenv("ADVERT_WINDOW_STATS"); stats != nullptr) {
        hooks.stats_file = stats;
    }
    return hooks;
}

struct Frame {
    std::vector<uint32_t> argb;
    int width = 0;
    int height = 0;
    uint64_t number = 0;
    Clock::time_point due;
};

// What the two threads share; everything under the mutex.
struct Exchange {
    std::mutex mutex;
    std::condition_variable changed;  // the show thread waits on it
    Frame newest;
    bool fresh = false;           // newest not yet taken by the window
    bool event_pending = false;   // a frame event is in SDL's queue
    std::deque<DosKey> keys;
    bool end_requested = false;
    bool show_done = false;
    int status = 0;
    std::string error;
    uint64_t frames_behind = 0;   // frames the show thread reached late
    uint64_t ended_at = 0;        // the virtual clock when the show ended, in dots
    uint64_t keys_given = 0;      // DOS keys the window handed on to the show
};

}  // namespace host::win

#endif

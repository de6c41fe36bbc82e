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

#include "emu/machine.h"
#include "emu/vga_timing.h"
#include "host/window/private/dos_keys.h"

namespace host::win {

using Clock = std::chrono::steady_clock;

inline Clock::duration frame_wall_time(uint64_t frame) {
    const auto ns = static_cast<int64_t>(emu::frame_start_ns(frame));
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
    emu::Screen screen;  // its colour indices and the DAC of its moment
    uint64_t number = 0;
    Clock::time_point due;
};

// What the two threads share; everything under the mutex.
struct Exchange {
    std::mutex mutex;
    std::condition_variable changed;  // the show thread waits on it
    std::condition_variable shown;    // the window thread waits on it
    Frame newest;
    bool fresh = false;           // newest not yet taken by the window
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

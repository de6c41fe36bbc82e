/*
 * Records the show by hooking its frame boundaries: text-mode screens before the graphics start
 * are passed over, later ones go to the sink, and the first return to text ends the run.
 */
#include "host/record/capture.h"

#include <algorithm>
#include <optional>

#include "emu/vga_timing.h"
#include "files/interrupt.h"

namespace host::record {

namespace {
constexpr uint8_t kGraphicsMode = 0x13;
}  // namespace

std::vector<double> record_key_times(const std::vector<double>& key_times, double length) {
    if (!key_times.empty()) {
        return key_times;
    }
    return {length};
}

Capture capture_show(const show_pc::Settings& show, const FrameSink& sink, bool echo) {
    Capture capture;
    bool started = false;
    show_pc::Hooks hooks;
    hooks.frame = [&](emu::Machine& m, uint64_t boundary) {
        files::check_interrupt();
        if (m.video_mode() == kGraphicsMode) {
            if (!started) {
                started = true;
                capture.first = boundary;
            }
            // The count is raised only after the call, so the sink numbers frames from 0 whatever
            // boundary they began at.
            sink(m.screen(), capture.frames);
            ++capture.frames;
        } else if (started) {
            return false;  // back in text mode: the show is over
        }
        return true;
    };
    if (!echo) {
        hooks.print = show_pc::quiet();
    }
    const show_pc::Outcome outcome = show_pc::run_show(show, hooks);
    capture.status = outcome.status;
    capture.printed = outcome.printed;
    return capture;
}

uint64_t expected_frames(const show_pc::Settings& show) {
    std::optional<uint64_t> key = show_pc::end_key_moment(show.machine.data);
    for (const double at : show.key_times) {
        // UINT64_MAX stands for no key yet, so the earliest press wins in any order.
        key = std::min(key.value_or(UINT64_MAX), emu::seconds_to_dots(at));
    }
    if (!key) {
        return 0;
    }
    // Boundary 0 counts too: a key 2.5 frames in gives 2 + 1 = 3.
    return *key / emu::kDotsPerFrame + 1;
}

}  // namespace host::record

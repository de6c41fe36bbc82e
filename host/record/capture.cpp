#include "host/record/capture.h"

#include <algorithm>

#include "emu/program.h"
#include "emu/vga_timing.h"
#include "host/record/interrupt.h"

namespace host::record {

namespace {
constexpr uint8_t kKeyCharacter = ' ';
constexpr uint8_t kGraphicsMode = 0x13;
}  // namespace

std::vector<double> record_key_times(const Options& options) {
    if (!options.key_times.empty()) {
        return options.key_times;
    }
    return {options.record.length};
}

Capture capture_show(const Options& options, const FrameSink& sink, bool echo) {
    emu::Machine machine(options.machine);
    if (!echo) {
        machine.set_print_sink([](std::string_view) {});
    }
    for (double at : record_key_times(options)) {
        machine.press_key(emu::seconds_to_dots(at), kKeyCharacter);
    }

    Capture capture;
    bool started = false;
    uint64_t boundary = 0;  // index of the frame boundary the alarm is set for
    machine.set_alarm(0, [&](emu::Machine& m) -> uint64_t {
        check_interrupt();
        if (m.video_mode() == kGraphicsMode) {
            if (!started) {
                started = true;
                capture.first = boundary;
            }
            sink(m.screen(), capture.frames);
            ++capture.frames;
        } else if (started) {
            return emu::kNever;  // back in text mode: the show is over
        }
        ++boundary;
        return boundary * emu::kDotsPerFrame;
    });
    capture.status = emu::run(machine);
    capture.printed = machine.printed();
    return capture;
}

uint64_t expected_frames(const Options& options) {
    const std::vector<double> keys = record_key_times(options);
    const uint64_t key = emu::seconds_to_dots(*std::min_element(keys.begin(), keys.end()));
    return key / emu::kDotsPerFrame + 1;
}

}  // namespace host::record

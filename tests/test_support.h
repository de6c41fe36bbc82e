// Running pieces of the show on a fresh emulated PC in tests.
#ifndef ADVERT_TESTS_TEST_SUPPORT_H
#define ADVERT_TESTS_TEST_SUPPORT_H

#include <cstdint>
#include <functional>
#include <vector>

#include "emu/machine.h"
#include "emu/program.h"
#include "show_pc/show_costs.h"
#include "show_pc/show_program.h"
#include "platform/platform.h"
#include "vga/display.h"

namespace test {

// A machine for pieces of the show run on their own: the show's program,
// data block and cost profile, but no start-up (whose move of the data
// block the profile would charge to the first operation).
inline emu::MachineConfig piece_config() {
    emu::MachineConfig config = show_pc::show_config();
    config.costs = [](const std::vector<uint8_t>&) { return show_pc::show_costs({}); };
    return config;
}

// Runs body as the program on the machine (platform calls reach it).
inline void on(emu::Machine& machine, const std::function<void()>& body) {
    emu::run_program(machine, [&] {
        body();
        return 0;
    });
}

// The mode 13h frame buffer as the machine holds it.
inline std::vector<uint8_t> frame_buffer(const emu::Machine& machine) {
    const uint8_t* start = machine.memory() + 0xA0000;
    return std::vector<uint8_t>(start, start + 64000);
}

inline uint8_t pixel(const emu::Machine& machine, int x, int y) {
    return machine.memory()[0xA0000 + y * 320 + x];
}

// Sets mode 13h on the machine, as main does before the effects.
inline void graphics_mode(emu::Machine& machine) {
    on(machine, [] { advert::set_video_mode(0x13); });
}

}  // namespace test

#endif

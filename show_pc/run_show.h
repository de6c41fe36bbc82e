// The one loop that runs the show on the emulated PC, for every host: a
// machine made from the settings, the key presses put at their virtual
// times, and the host's callbacks at every frame boundary and at moments
// of its choosing.
#ifndef ADVERT_SHOW_PC_RUN_SHOW_H
#define ADVERT_SHOW_PC_RUN_SHOW_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "emu/machine.h"
#include "show_pc/show_program.h"

namespace show_pc {

// What the show runs with: the machine (adapter, heap, speed, the program
// and its data block) and the key presses, in virtual seconds from the
// program's start. A block with an end time presses a key of its own then
// (end_key_moment).
struct Settings {
    emu::MachineConfig machine = show_config();
    std::vector<double> key_times;
};

// The key a key time presses.
inline constexpr uint8_t kKeyTimeCharacter = ' ';

// What a host does while the show runs. Every callback may be left empty.
struct Hooks {
    // At each frame boundary of the 70.086 Hz display, frame k at
    // k × kDotsPerFrame from k = 0, until it returns false.
    std::function<bool(emu::Machine&, uint64_t frame)> frame;
    // At each of these moments (virtual dots, in any order), with its index;
    // moments that fall at or after the program's end are called with the
    // screen it left, after it ended.
    std::vector<uint64_t> moments;
    std::function<void(emu::Machine&, size_t index)> moment;
    // When the show reads a key and none is coming: the host may press one.
    std::function<void(emu::Machine&)> key_wait;
    // When the program has ended (or failed), with the machine as it left it.
    std::function<void(emu::Machine&)> ended;
    // Where what the show prints goes; standard output when empty (see
    // quiet()).
    std::function<void(std::string_view)> print;
};

// A print callback that drops what the show prints.
std::function<void(std::string_view)> quiet();

struct Outcome {
    int status = 0;        // the show's exit status
    std::string printed;   // all it printed
    uint64_t ended = 0;    // the clock when it ended, in dots
};

// Runs the show to its end. Throws std::runtime_error when the program
// fails on the machine (it waits for a key that never comes).
Outcome run_show(const Settings& settings, const Hooks& hooks);

}  // namespace show_pc

#endif

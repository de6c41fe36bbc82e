// The show as a program for the emulated PC: its entry and the data block
// it runs with, ready for a machine's configuration.
#ifndef ADVERT_SHOW_PC_SHOW_PROGRAM_H
#define ADVERT_SHOW_PC_SHOW_PROGRAM_H

#include <cstdint>
#include <optional>
#include <vector>

#include "emu/machine.h"

namespace show_pc {

// The show's entry. Its program state starts afresh, as at a new load.
int show_entry();

// The advert compiled in, as a data block.
std::vector<uint8_t> default_advert_block();

// The moment, in dots from the program's start, at which the block's end
// time ends the fireworks as a key would: the BIOS clock's first tick at
// which that many seconds have passed, as the DOS program's timer hook
// finds it (dos/startup.S). Nothing when the block has no end time.
std::optional<uint64_t> end_key_moment(const std::vector<uint8_t>& block);

// A machine configuration that runs the show with the given data block
// (the default advert when none is given).
emu::MachineConfig show_config();
emu::MachineConfig show_config(std::vector<uint8_t> block);

}  // namespace show_pc

#endif
